#!/bin/bash
# syllabix.exe's command line under wine, as a Windows author meets it: the
# tool with its manifest (a UTF-8 command line, as from Windows 10 version
# 1903 on), the same tool without it (the ANSI code page, Windows-1252 in
# the test prefix, as on an older Windows), /? and the note at a console.
# Runs under ctest with the Windows tests' wine prefix.
#
#   command_line_test.sh TOOL ANSI-TOOL WORK
#
# Prints every failure and exits 1 if there is one.
set -u -o pipefail
tool=$1 ansi=$2 work=$3

# wine hands the test's UTF-8 arguments to the program as Unicode.
export LC_ALL=C.UTF-8
failures=0
fail() { printf 'FAILED: %s\n' "$*" >&2; failures=$((failures + 1)); }
rm -rf "$work" && mkdir -p "$work" || exit 1

# check NAME STATUS EXPECTED-OUT ERR-PART PROGRAM ARGUMENT...: the run's
# status, its output byte for byte (printf %b) and a part of its messages
# (empty: none at all). Standard input is empty.
check() {
  local name=$1 status=$2 out=$3 err=$4 got
  shift 4
  wine "$@" </dev/null >"$work/out" 2>"$work/err"
  got=$?
  [ "$got" -eq "$status" ] || fail "$name: status $got, expected $status: $(cat "$work/err")"
  printf '%b' "$out" >"$work/expected"
  cmp -s "$work/out" "$work/expected" || fail "$name: got $(od -An -tx1 "$work/out" | head -c 200)"
  if [ -z "$err" ]; then
    [ ! -s "$work/err" ] || fail "$name: says $(cat "$work/err")"
  else
    grep -qF -- "$err" "$work/err" || fail "$name: says $(cat "$work/err"), expected $err"
  fi
}

cannot_show="which the Latin-1 (Windows-1252) output can't show"
check "UTF-8 command line, -e latin-1 -c U+00AD" 0 'Fu\337\255ball\n' "" "$tool" -e latin-1 -c $'\u00ad' Fußball
check "UTF-8 command line, -e cp1252" 0 '\204Kin\226der\223\n' "" "$tool" -e cp1252 -c – „Kinder“
check "UTF-8 command line, UTF-8 output" 0 'Fu\303\237\302\255ball\n' "" "$tool" -c $'\u00ad' Fußball
check "UTF-8 command line, a hyphen Latin-1 can't show" 2 "" "U+2010 at byte offset 0, $cannot_show" \
  "$tool" -e latin-1 -c ‐ Kinder
check "ANSI command line, -e latin-1" 0 'Fu\337+ball Stra+\337e\n' "" "$ansi" -e latin-1 "Fußball Straße"
check "ANSI command line, UTF-8 output" 0 'Fu\303\237-ball\n' "" "$ansi" -c - Fußball
check "ANSI command line, a Windows-1252 dash" 0 'Kin\342\200\223der\n' "" "$ansi" -c – Kinder
check "ANSI command line, -e windows-1252" 0 'Kin\226der\n' "" "$ansi" -e windows-1252 -c – Kinder

wine "$tool" '/?' >"$work/out" 2>&1 || fail "syllabix /? exits $?"
head -1 "$work/out" | grep -q '^Usage: syllabix ' || fail "syllabix /?: $(head -3 "$work/out")"

printf 'Kinder\nFu\337ball\n' | wine "$tool" >"$work/out" 2>"$work/err"
status=$?
[ $status -eq 2 ] || fail "Latin-1 input without -e: status $status"
grep -qF "invalid UTF-8 at byte offset 9 of standard input (0xDF); use -e latin-1 for a Latin-1 (Windows-1252) text" \
  "$work/err" || fail "Latin-1 input without -e: $(cat "$work/err")"

# Without arguments: from a pipe nothing is said; at a console (wine makes
# one of a pseudo-terminal) the note names the keys that end the text. The
# console run ends with Ctrl-C, which the terminal turns into SIGINT.
printf 'Kinder\n' | wine "$tool" >"$work/out" 2>"$work/err" || fail "syllabix < pipe exits $?"
[ "$(cat "$work/out")" = "Kin+der" ] || fail "syllabix < pipe: $(cat "$work/out")"
[ ! -s "$work/err" ] || fail "syllabix < pipe says $(cat "$work/err")"
# --check-patterns - copies standard input to a file in the temporary folder
# (the drive's root, where tmpfile() makes one, may not be writable), while
# the pipe is still open; the copy goes with the run.
temp=$(winepath -u "$(wine cmd /c 'echo %TEMP%' | tr -d '\r')")
copies() { ls -A "$temp" | grep '^syl.*\.tmp$'; }
rm -f "$work/patterns" && mkfifo "$work/patterns" || exit 1
wine "$tool" --check-patterns - <"$work/patterns" >"$work/out" 2>"$work/err" &
run=$!
exec 4>"$work/patterns"
for _ in $(seq 400); do [ -n "$(copies)" ] && break; sleep 0.05; done
[ -n "$(copies)" ] || fail "--check-patterns - from a pipe: no copy in the temporary folder $temp"
printf '1ba\n' >&4
exec 4>&-
wait $run || fail "--check-patterns - from a pipe exits $?: $(cat "$work/err")"
tr -d '\r' <"$work/out" | grep -qx 'standard input: 1 pattern kept, no line needs attention' \
  || fail "--check-patterns - from a pipe: $(cat "$work/out" "$work/err")"
[ -z "$(copies)" ] || fail "--check-patterns - left $(copies) in $temp"

at_console() { (sleep 3; printf '\003'; sleep 1) | timeout 30 script -qec "$*" /dev/null; }
# The console draws its text with escape sequences and breaks long lines.
shown=$(at_console wine "$tool" | sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' | tr -d ' \r\n')
grep -qF "syllabix:readingtextfromthekeyboard,eachlinehyphenatedasitistyped;enditwithCtrl-Z,thenEnter" <<<"$shown" \
  || fail "at a console: $shown"
shown=$(at_console wine "$tool" -l 2 | sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' | tr -d ' \r\n')
grep -qF "keyboard" <<<"$shown" && fail "at a console with arguments: $shown"

echo "command line: $failures failures"
[ $failures -eq 0 ]
