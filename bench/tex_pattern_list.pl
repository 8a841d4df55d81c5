# The patterns of a hyph-utf8 set (hyph-de-1996.tex) as a list for
# libhyphen's substrings.pl: one pattern a line, in Latin-1, in the order of
# the file. A pattern with a character past Latin-1 has no word of Latin-1
# to match and is left out; so are the file's exception words, which
# libhyphen has no place for.
#
#   perl tex_pattern_list.pl hyph-de-1996.tex de-1996.pat
use strict;
use warnings;
use Encode qw(encode decode);

my ($input, $output) = @ARGV;
die "usage: tex_pattern_list.pl SET.tex LIST\n" unless defined $output;
open(my $in, '<:raw', $input) or die "tex_pattern_list: $input: $!\n";
my $text = decode('UTF-8', do { local $/; <$in> }, Encode::FB_CROAK);
close($in);
$text =~ s/%[^\n]*//g;
$text =~ /\\patterns\s*\{([^}]*)\}/ or die "tex_pattern_list: no \\patterns in $input\n";
my @patterns = split ' ', $1;
open(my $out, '>:raw', $output) or die "tex_pattern_list: $output: $!\n";
my $kept = 0;
for my $pattern (@patterns) {
  my $latin1 = eval { encode('iso-8859-1', $pattern, Encode::FB_CROAK) };
  next unless defined $latin1;
  print $out "$latin1\n";
  ++$kept;
}
close($out) or die "tex_pattern_list: $output: $!\n";
die "tex_pattern_list: no pattern in $input\n" unless $kept;
