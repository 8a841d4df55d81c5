#!/bin/bash
# The release as a Director author uses it. Checks SHA256SUMS beside the
# zip, unpacks the zip into an empty folder, and checks what it holds: the
# files and their CR LF line ends, every file its documents name, the
# pattern sets against the tool's. Then follows the documents under wine:
# README.txt's three steps with the Xtra copied into an Xtras folder, the
# movie script of examples/ and the guide's Lingo through the Windows test
# host, the guide's cmd.exe steps in cmd.exe from the unpacked folder; then
# the unpacked tool's binary input and output, and both files' version
# resources, without symbols or debug sections. Runs under ctest with the
# Windows tests' wine prefix.
#
#   release_test.sh ZIP VERSION WORK HOST SOURCE OBJDUMP WINDRES
#
# WORK is emptied first; HOST is windows_test_host.exe, SOURCE the source
# tree. Prints every failure and exits 1 if there is one.
set -u -o pipefail
zip=$1 version=$2 work=$3 host=$4 source=$5 objdump=$6 windres=$7
here=$(cd "$(dirname "$0")" && pwd)

failures=0
fail() { printf 'FAILED: %s\n' "$*" >&2; failures=$((failures + 1)); }

# same WHAT ACTUAL-FILE EXPECTED-BYTES: the file holds exactly those bytes.
same() {
  printf '%b' "$3" >"$work/expected"
  cmp -s "$2" "$work/expected" || fail "$1: got $(od -An -c "$2" | tr -s ' ' | head -c 300)"
}

# as_crlf FILE: FILE with CR LF line ends, as the release holds a text file.
as_crlf() { LC_ALL=C sed 's/$/\r/' "$1"; }

[ -f "$zip" ] || { echo "FAILED: no release at $zip; tools/make_release.sh makes it" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work/unpacked" "$work/journey" "$work/documents" || exit 1

# 1. SHA256SUMS beside the zip names it and matches.
sums="$(dirname "$zip")/SHA256SUMS"
if [ -f "$sums" ]; then
  grep -q "  $(basename "$zip")\$" "$sums" || fail "SHA256SUMS does not name $(basename "$zip"): $(cat "$sums")"
  (cd "$(dirname "$zip")" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match $zip"
else
  fail "no SHA256SUMS beside $zip"
fi

(cd "$work/unpacked" && cmake -E tar xf "$zip") || { echo "FAILED: cannot unpack $zip" >&2; exit 1; }
release="$work/unpacked/syllabix-$version"

# 2. What the zip holds: the programs and their documents, the four sets,
# the examples, and the licence files of the source tree with CR LF.
listed=$(cd "$work/unpacked" && find . -type f | LC_ALL=C sort | tr '\n' ' ')
wanted=$(cd "$source" && { printf '%s\n' README.txt CHANGES.txt LICENSE.txt authors-guide.html syllabix.html \
  syllabix.exe syllabix.x32 examples/hyphenation.ls patterns/builtin.pat patterns/de-1901.pat \
  patterns/de-1996.pat patterns/de-ch-1901.pat; find licences examples -type f; } \
  | sed "s|^|./syllabix-$version/|" | LC_ALL=C sort | tr '\n' ' ')
[ "$listed" = "$wanted" ] || fail "the zip holds [$listed], expected [$wanted]"
for file in $(cd "$source" && find licences examples -type f); do
  as_crlf "$source/$file" | cmp -s - "$release/$file" || fail "$file differs from the source tree's with CR LF"
done
as_crlf "$source/LICENSE" | cmp -s - "$release/LICENSE.txt" || fail "LICENSE.txt differs from LICENSE with CR LF"
while IFS= read -r -d '' file; do
  [ "$(tail -c 1 "$file" | od -An -c | tr -d ' ')" = '\n' ] || fail "${file#"$release/"}: the last line has no line end"
  LC_ALL=C grep -a -q -v $'\r$' "$file" && fail "${file#"$release/"}: a line ends without CR LF"
done < <(find "$release" -type f ! -name '*.x32' ! -name '*.exe' -print0)
for file in README.txt CHANGES.txt authors-guide.html syllabix.html; do
  grep -q "VERSION" "$release/$file" && fail "$file holds the word VERSION, not the version"
  grep -q "$version" "$release/$file" || fail "$file does not name the version $version"
done
grep -q '<nav id="TOC"' "$release/authors-guide.html" || fail "authors-guide.html has no table of contents"

# 3. Every file the guide and README.txt name is in the folder.
python3 "$here/release_documents.py" names "$release" || fail "the documents name files the release lacks"
python3 "$here/release_documents.py" steps "$release" "$work/documents" || fail "the documents' steps can't be read"

# 4. The Xtra as README.txt's three steps use it (copied into an Xtras
# folder), the movie script of examples/ beside its pattern file, and the
# guide's Lingo with the pattern files it names beside the movie.
mkdir -p "$work/Director/Xtras" "$work/movie" || exit 1
cp "$release/syllabix.x32" "$work/Director/Xtras/" && cp "$release/examples/n1d.pat" "$release/patterns/de-1996.pat" \
  "$work/movie/" || exit 1
wine "$host" script "$work/Director/Xtras/syllabix.x32" "$work/documents/readme.ls" "$work/movie" \
  || fail "README.txt's steps"
wine "$host" script "$release/syllabix.x32" "$release/examples/hyphenation.ls" "$release/examples" \
  || fail "examples/hyphenation.ls"
for script in "$work"/documents/guide-*.ls; do
  wine "$host" script "$release/syllabix.x32" "$script" "$work/movie" || fail "the guide's Lingo, $(basename "$script")"
done
wine "$host" journey "$release/syllabix.x32" "$work/journey" || fail "the journey through the unpacked syllabix.x32"

# 4b. The preview is the movie: for each file of patterns\, the unpacked
# tool's -p on a table of words, accented ones among them, is what the Xtra
# gives with that file. The movie script is made from the tool's output, in
# Latin-1 as a movie holds its text, and run through the test host.
preview_words=(Cafébesitzer Châteaus Séancen Crème Silbentrennung Donaudampfschiffahrt Fußball Übersetzung
  Zucker Fenster "Häuschen über Bäume" "Die Kinder spielen im Café.")
printf '%s\n' "${preview_words[@]}" | iconv -f utf-8 -t latin1 >"$work/preview-words" || exit 1
for file in "$release"/patterns/*.pat; do
  name=$(basename "$file" .pat)
  (cd "$release" && wine syllabix.exe -e latin-1 -p "patterns\\$name.pat" "${preview_words[@]}") | tr -d '\r' \
    >"$work/preview-tool" || fail "syllabix -p patterns\\$name.pat exits $?"
  [ "$(wc -l <"$work/preview-tool")" -eq ${#preview_words[@]} ] \
    || fail "syllabix -p patterns\\$name.pat gives $(wc -l <"$work/preview-tool") lines for ${#preview_words[@]} words"
  LC_ALL=C paste -d '\t' "$work/preview-words" "$work/preview-tool" | while IFS=$'\t' read -r word shown; do
    printf 'put hyphenate(gSyllabix, "%s", "+", the moviePath & "%s.pat")\n-- "%s"\n' "$word" "$name" "$shown"
  done >"$work/preview-$name.ls"
  wine "$host" script "$release/syllabix.x32" "$work/preview-$name.ls" "$release/patterns" >"$work/out" 2>&1 \
    || fail "the Xtra with patterns\\$name.pat differs from the tool's preview: $(grep -v '^script ' "$work/out" | head -5)"
  grep '^script ' "$work/out"
done
# The named set is what breaks accented words otherwise, as the guide says.
[ "$(cd "$release" && wine syllabix.exe --set de-1996 Cafébesitzer | tr -d '\r')" = "Ca+fé+be+sit+zer" ] \
  && [ "$(cd "$release" && wine syllabix.exe -p 'patterns\de-1996.pat' Cafébesitzer | tr -d '\r')" = "Cafébe+sit+zer" ] \
  || fail "--set de-1996 and -p patterns\\de-1996.pat no longer differ on Cafébesitzer as the guide says"

# 5. The guide's cmd.exe steps, in cmd.exe in a copy of the unpacked
# folder, each step's output (standard output and error) as the guide
# shows it. Each step is run as written: a redirection added to an echo
# would change the line it writes.
cp -r "$release" "$work/steps" || exit 1
(cd "$work/steps" && wine cmd /c "$work/documents/steps.bat") 2>&1 | tr -d '\r' >"$work/documents/got"
if ! cmp -s "$work/documents/expected" "$work/documents/got"; then
  fail "the guide's cmd.exe steps differ (expected, got):
$(diff "$work/documents/expected" "$work/documents/got" | head -40)"
fi
# The file of its -f step: the story with its line end, in its encoding.
printf 'Die Sil+ben+tren+nung der Do+nau+dampf+schif+fahrt \303\274ber+setzt Fu\303\237+ball.\r\n' \
  | cmp -s - "$work/steps/story-hyphenated.txt" || fail "story-hyphenated.txt: $(od -c "$work/steps/story-hyphenated.txt" | head -5)"
grep -q 'story-hyphenated.txt</code> then holds' "$release/authors-guide.html" \
  && grep -q 'Die Sil+ben+tren+nung der Do+nau+dampf+schif+fahrt über+setzt Fuß+ball.' "$release/authors-guide.html" \
  || fail "authors-guide.html does not show story-hyphenated.txt as the test holds it"

# 6. The unpacked tool, run from its folder. Standard input and output are
# binary: CR LF, a lone LF, Ctrl-Z and Latin-1 bytes pass unchanged.
cd "$release" || exit 1
tool() { wine syllabix.exe "$@"; }
tool "Die Silbentrennung der Donaudampfschiffahrt übersetzt Fußball." >"$work/out" || fail "syllabix TEXT exits $?"
same "syllabix TEXT" "$work/out" "Die Sil+ben+tren+nung der Do+nau+dampf+schif+fahrt über+setzt Fuß+ball.\n"
printf 'Kinder\r\nFußball\nHunde\032Katze' | tool >"$work/out" || fail "syllabix < UTF-8 exits $?"
same "syllabix < UTF-8" "$work/out" "Kin+der\r\nFuß+ball\nHun+de\032Kat+ze"
printf 'Fu\337ball\r\n\304rger' | tool -e latin-1 -c - >"$work/out" || fail "syllabix -e latin-1 exits $?"
same "syllabix -e latin-1" "$work/out" "Fu\337-ball\r\n\304r-ger"
tool --help >"$work/out" || fail "syllabix --help exits $?"
grep -q "See syllabix.html beside syllabix.exe." "$work/out" || fail "--help does not name syllabix.html: $(tail -2 "$work/out")"
grep -q -e "--epub" "$work/out" && fail "--help offers --epub, which this build lacks: $(grep -e "--epub" "$work/out")"
grep -q -e "--set NAME .*-p patterns\\\\NAME.pat" "$work/out" || fail "--help's --set does not send a preview to -p patterns\\NAME.pat"

# Each set's file is, byte for byte, what --export-patterns --set NAME
# writes on Windows (CR LF).
for set in builtin:5719 de-1901:34713 de-1996:35009 de-ch-1901; do
  name=${set%%:*} lines=${set#*:}
  tool --export-patterns --set "$name" -o "$work/exported.pat" || fail "--export-patterns --set $name exits $?"
  cmp -s "$work/exported.pat" "patterns/$name.pat" || fail "patterns/$name.pat is not --set $name's export"
  [ "$lines" = "$set" ] || [ "$(wc -l <"patterns/$name.pat")" -eq "$lines" ] \
    || fail "patterns/$name.pat has $(wc -l <"patterns/$name.pat") lines, expected $lines"
done

printf '\303\2741b\nn1d\n' >"$work/utf8.pat"
tool --check-patterns "$work/utf8.pat" >"$work/out" 2>&1
grep -q "saved in UTF-8" "$work/out" || fail "--check-patterns on a file saved as UTF-8: $(cat "$work/out")"

tool --import-patterns "$source/tests/data/hyph-de-1996.tex" -o "$work/imported" 2>"$work/err" \
  || fail "--import-patterns exits $?: $(cat "$work/err")"
# The same patterns, lines ending in CR LF: the set's file has them in its image's order.
LC_ALL=C sort "$work/imported" | cmp -s - <(LC_ALL=C sort patterns/de-1996.pat) \
  || fail "--import-patterns hyph-de-1996.tex differs from patterns/de-1996.pat"

# 7. Both files: the version resource, and neither symbols nor debug sections.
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
