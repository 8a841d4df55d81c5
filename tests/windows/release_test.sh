#!/bin/bash
# The release as a Director author uses it. Unpacks the zip of
# tools/make_release.sh into an empty folder, runs the journey through the
# unpacked syllabix.x32 with the Windows test host, runs the unpacked
# syllabix.exe from the unpacked folder, and checks both files' version
# resources and that they carry no symbols and no debug sections. Runs
# under ctest with the Windows tests' wine prefix.
#
#   release_test.sh ZIP VERSION WORK HOST SOURCE OBJDUMP WINDRES
#
# WORK is emptied first; HOST is windows_test_host.exe, SOURCE the source
# tree. Prints every failure and exits 1 if there is one.
set -u -o pipefail
zip=$1 version=$2 work=$3 host=$4 source=$5 objdump=$6 windres=$7

failures=0
fail() { printf 'FAILED: %s\n' "$*" >&2; failures=$((failures + 1)); }

# same WHAT ACTUAL-FILE EXPECTED-BYTES: the file holds exactly those bytes.
same() {
  printf '%b' "$3" >"$work/expected"
  cmp -s "$2" "$work/expected" || fail "$1: got $(od -An -c "$2" | tr -s ' ' | head -c 300)"
}

[ -f "$zip" ] || { echo "FAILED: no release at $zip; tools/make_release.sh makes it" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work/unpacked" "$work/journey" || exit 1
(cd "$work/unpacked" && cmake -E tar xf "$zip") || { echo "FAILED: cannot unpack $zip" >&2; exit 1; }
release="$work/unpacked/syllabix-$version"

# 1. What the zip holds: the two programs, the guide, the pattern sets, and
# the licence files of the source tree, unchanged.
listed=$(cd "$work/unpacked" && find . -type f | sort | tr '\n' ' ')
wanted=$(cd "$source" && { printf '%s\n' LICENSE authors-guide.html patterns/de-1901.pat patterns/de-1996.pat \
  syllabix.exe syllabix.x32; find licences -type f; } | sed "s|^|./syllabix-$version/|" | sort | tr '\n' ' ')
[ "$listed" = "$wanted" ] || fail "the zip holds [$listed], expected [$wanted]"
for file in LICENSE $(cd "$source" && find licences -type f); do
  cmp -s "$source/$file" "$release/$file" || fail "$file differs from the source tree's"
done
grep -q '<h2 id="for-director-authors">For Director authors</h2>' "$release/authors-guide.html" \
  || fail "authors-guide.html lacks the section For Director authors"

# 2. The journey through the unpacked module.
wine "$host" journey "$release/syllabix.x32" "$work/journey" || fail "the journey through the unpacked syllabix.x32"

# 3. The unpacked tool, run from its folder. Standard input and output are
# binary: CR LF, a lone LF, Ctrl-Z and Latin-1 bytes pass unchanged.
cd "$release" || exit 1
tool() { wine syllabix.exe "$@"; }
tool --version >"$work/out" || fail "syllabix --version exits $?"
same "syllabix --version" "$work/out" "syllabix $version\n"
tool "Die Silbentrennung der Donaudampfschiffahrt übersetzt Fußball." >"$work/out" || fail "syllabix TEXT exits $?"
same "syllabix TEXT" "$work/out" "Die Sil+ben+tren+nung der Do+nau+dampf+schif+fahrt über+setzt Fuß+ball.\n"
printf 'Kinder\r\nFußball\nHunde\032Katze' | tool >"$work/out" || fail "syllabix < UTF-8 exits $?"
same "syllabix < UTF-8" "$work/out" "Kin+der\r\nFuß+ball\nHun+de\032Kat+ze"
printf 'Fu\337ball\r\n\304rger' | tool -e latin-1 -c - >"$work/out" || fail "syllabix -e latin-1 exits $?"
same "syllabix -e latin-1" "$work/out" "Fu\337-ball\r\n\304r-ger"

tool --export-patterns >"$work/exported" || fail "syllabix --export-patterns exits $?"
[ "$(wc -l <"$work/exported")" -eq 5719 ] || fail "--export-patterns writes $(wc -l <"$work/exported") lines, expected 5719"
cmp -s "$work/exported" patterns/de-1901.pat || fail "--export-patterns differs from patterns/de-1901.pat"

printf '\303\2741b\nn1d\n' >"$work/utf8.pat"
tool --check-patterns "$work/utf8.pat" >"$work/out" 2>&1
grep -q "saved in UTF-8" "$work/out" || fail "--check-patterns on a file saved as UTF-8: $(cat "$work/out")"

tool --import-patterns "$source/tests/data/hyph-de-1996.tex" >"$work/imported" 2>"$work/err" \
  || fail "--import-patterns exits $?: $(cat "$work/err")"
[ "$(wc -l <"$work/imported")" -eq 35009 ] || fail "--import-patterns writes $(wc -l <"$work/imported") lines, expected 35009"
[ "$(wc -l <patterns/de-1996.pat)" -eq 35009 ] || fail "patterns/de-1996.pat has $(wc -l <patterns/de-1996.pat) lines, expected 35009"

# The two sets differ as the two spellings do.
tool Fenster Zucker >"$work/out" && tool -p patterns/de-1996.pat Fenster Zucker >>"$work/out" \
  || fail "syllabix -p patterns/de-1996.pat exits $?"
same "the sets of 1901 and 1996" "$work/out" "Fen+ster\nZucker\nFens+ter\nZu+cker\n"

# 4. Both files: the version resource, and neither symbols nor debug sections.
IFS=. read -r major minor patch <<<"$version"
for file in syllabix.x32 syllabix.exe; do
  resource=$("$windres" -J coff -i "$file" -O rc 2>&1) || fail "$file: windres cannot read its resources: $resource"
  for line in "FILEVERSION $major, $minor, $patch, 0" "PRODUCTVERSION $major, $minor, $patch, 0" \
    "VALUE \"FileVersion\", \"$version\"" "VALUE \"ProductVersion\", \"$version\"" \
    "VALUE \"ProductName\", \"Syllabix\"" "VALUE \"FileDescription\", \"Syllabix, " \
    "VALUE \"LegalCopyright\", \"Copyright (C) 2026 the Syllabix developers" "VALUE \"OriginalFilename\", \"$file\""; do
    grep -qF "$line" <<<"$resource" || fail "$file: the version resource lacks $line"
  done
  sections=$("$objdump" -h "$file" | grep -o '\.debug[a-z_]*' | tr '\n' ' ')
  [ -z "$sections" ] || fail "$file: debug sections $sections"
  "$objdump" -f "$file" | grep -q 'HAS_SYMS' && fail "$file: not stripped, it has a symbol table"
done
cmake -DOBJDUMP="$objdump" -DMODULE="$release/syllabix.x32" -DEXPORT_LIST="$source/syllabix.def" \
  -DIMPORTS=KERNEL32.dll,USER32.dll,msvcrt.dll -P "$source/tools/check_module_file.cmake" \
  || fail "the unpacked syllabix.x32 is not of the form a host loads"

echo "release $zip: $failures failures"
[ $failures -eq 0 ]
