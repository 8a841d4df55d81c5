#!/bin/bash
# syllabix.exe on the texts and the console of Windows, under wine: what a
# cmd window shows at code pages 437, 850 and 1252 (the tool writes to a
# console through WriteConsoleW, so every character shows; a redirected
# output keeps its bytes), the line ends of what the tool writes (pattern
# files and lists in CR LF; a filtered text keeps its own), and a text in
# UTF-16 through -f and a pipe. The console is cmd.exe in the terminal that
# script(1) gives the run.
#
#   text_forms_test.sh SYLLABIX_EXE WORK
#
# WORK is emptied first. Prints every failure and exits 1 if there is one.
set -u -o pipefail
tool=$1 work=$2

# wine writes a console's characters to the terminal in UTF-8.
export LC_ALL=C.UTF-8
failures=0
fail() { printf 'FAILED: %s\n' "$*" >&2; failures=$((failures + 1)); }
rm -rf "$work" && mkdir -p "$work" || exit 1
cd "$work" || exit 1
cp "$tool" syllabix.exe || exit 1

printf 'Fu\303\237ball \303\234bersetzung \341\272\236\n' >utf8.txt
printf 'Fu\337ball \334bersetzung\r\n' >latin1.txt
printf '\377\376F\0u\0\337\0b\0a\0l\0l\0 \0\334\0b\0e\0r\0s\0e\0t\0z\0u\0n\0g\0\r\0\n\0' >utf16.txt
printf '\303\2741b\nn1d\n' >utf8.pat

# 1. The console: each row a code page, the tool's arguments, and a line
# the window must show (in UTF-8 here, as wine writes it to the terminal).
# The screen is read without wine's cursor sequences and CRs.
shown() {
  script -qec "stty cols 1000; wine cmd /c 'chcp $1 >nul & syllabix.exe $2'" /dev/null </dev/null \
    | sed 's/\x1b\[[?0-9;]*[A-Za-z]//g' | tr -d '\r'
}
while IFS='|' read -r codepage arguments line; do
  screen=$(shown "$codepage" "$arguments")
  grep -qxF -- "$line" <<<"$screen" || fail "chcp $codepage, syllabix $arguments: the window shows $(od -An -c <<<"$screen" | head -c 400)"
done <<'EOF'
437|-f utf8.txt|Fuß+ball Über+set+zung ẞ
850|-f utf8.txt|Fuß+ball Über+set+zung ẞ
1252|-f utf8.txt|Fuß+ball Über+set+zung ẞ
850|-e latin-1 -f latin1.txt|Fuß+ball Über+set+zung
850|-f utf16.txt|Fuß+ball Über+set+zung
850|Fußball|Fuß+ball
850|--export-patterns|.ände8re
850|--check-patterns utf8.pat|utf8.pat:1: outside the alphabet: 'ü' (0xC3 0xBC) at column 1; the engine leaves the pattern "ü1b" out
850|-p utf8.pat Kinder|syllabix: WARNING: utf8.pat is saved in UTF-8, but a pattern file is Latin-1 (ä is the one byte 0xE4, not 0xC3 0xA4): lines with UTF-8 characters, which will not match: 1; convert it with: syllabix --import-patterns utf8.pat -o OUT.pat
EOF
# Redirected at the same console, the output keeps its bytes.
script -qec "wine cmd /c 'chcp 850 >nul & syllabix.exe -f utf8.txt >redirected.txt'" /dev/null </dev/null >/dev/null
printf 'Fu\303\237+ball \303\234ber+set+zung \341\272\236\n' | cmp -s - redirected.txt \
  || fail "output redirected at a console: $(od -An -c redirected.txt | head -c 300)"

# 2. Line ends: each row the arguments and whether every line the tool
# writes ends in CR LF (crlf) or as the input's did (kept).
printf 'Zu-cker\nStau-becken\n' >words.txt
printf '\\patterns{a1b .c3d}\n' >set.tex
printf 'Kinder\r\nHunde\nKatze\rMaus' >mixed.txt
while IFS='|' read -r arguments ends; do
  rm -f out.txt
  # shellcheck disable=SC2086
  wine syllabix.exe $arguments -o out.txt <mixed.txt 2>err || fail "syllabix $arguments exits $?: $(cat err)"
  case $ends in
    crlf)
      [ -s out.txt ] && ! LC_ALL=C grep -a -q -v $'\r$' out.txt && [ "$(tr -cd '\r' <out.txt | wc -c)" -eq "$(wc -l <out.txt)" ] \
        || fail "syllabix $arguments: a line ends without CR LF: $(od -An -c out.txt | head -c 200)"
      ;;
    kept)
      printf 'Kin+der\r\nHun+de\nKat+ze\rMaus' | cmp -s - out.txt \
        || fail "syllabix $arguments: the line ends changed: $(od -An -c out.txt | head -c 200)"
      ;;
  esac
done <<'EOF'
--export-patterns|crlf
--export-patterns --set de-1996|crlf
--exceptions words.txt|crlf
--import-patterns set.tex|crlf
-f mixed.txt|kept
|kept
EOF

# 3. A text in UTF-16 comes back in UTF-16 with its mark, from -f and a pipe.
expected='\377\376F\0u\0\337\0+\0b\0a\0l\0l\0 \0\334\0b\0e\0r\0+\0s\0e\0t\0+\0z\0u\0n\0g\0\r\0\n\0'
wine syllabix.exe -f utf16.txt >out.txt 2>err || fail "-f utf16.txt exits $?: $(cat err)"
printf "$expected" | cmp -s - out.txt || fail "-f utf16.txt: $(od -An -c out.txt | head -c 300)"
wine syllabix.exe <utf16.txt | cat >out.txt || fail "syllabix <utf16.txt exits $?"
printf "$expected" | cmp -s - out.txt || fail "syllabix <utf16.txt: $(od -An -c out.txt | head -c 300)"

echo "syllabix.exe's texts and console: $failures failures"
[ $failures -eq 0 ]
