#!/bin/bash
# syllabix.exe -o as a Windows user meets it, under wine: the devices NUL,
# nul.txt and CON written through as > writes them, a regular file
# replaced, a failed action that leaves FILE as it was and says so, a
# read-only file refused, a run stopped by Ctrl-C, and a pipe closed early,
# which ends the run quietly. CON needs a console: the
# run gets a terminal from script(1).
#
#   tool_output_test.sh SYLLABIX_EXE WORK
#
# WORK is emptied first. Prints every failure and exits 1 if there is one.
set -u -o pipefail
tool=$1 work=$2

failures=0
fail() { printf 'FAILED: %s\n' "$*" >&2; failures=$((failures + 1)); }

rm -rf "$work" && mkdir -p "$work" || exit 1
cd "$work" || exit 1

# The devices: status 0, nothing on standard error, no file made.
for device in NUL nul.txt; do
  printf Kinder | wine "$tool" -o "$device" 2>err || fail "-o $device exits $?: $(cat err)"
  [ -s err ] && fail "-o $device: $(cat err)"
done
script -qec "wine '$tool' -o CON Kinder" /dev/null >console 2>&1 || fail "-o CON exits $?: $(cat console)"
grep -q 'K.*i.*n.*+.*d.*e.*r' console || fail "-o CON: the console shows $(od -An -c console | head -c 300)"
leftover=$(ls -A | grep -v -x -e err -e console)
[ -z "$leftover" ] && [ ! -e nul.txt ] || fail "the devices left files: $leftover"

# A regular file is replaced; a failed action leaves it and says so.
printf old >out.txt
printf Kinder | wine "$tool" -o out.txt 2>err || fail "-o out.txt exits $?: $(cat err)"
[ "$(cat out.txt)" = "Kin+der" ] || fail "-o out.txt holds $(cat out.txt)"
printf '\\patterns{a1b\n' >unclosed.tex
wine "$tool" --import-patterns unclosed.tex -o out.txt 2>err
[ $? -eq 2 ] || fail "a failed import exits other than 2"
[ "$(cat out.txt)" = "Kin+der" ] || fail "a failed import changed out.txt"
tr -d '\r' <err | grep -qx 'syllabix: out.txt was left as it was' || fail "a failed import says $(cat err)"
[ -z "$(ls -A | grep '^\.')" ] || fail "temporary files left: $(ls -A)"

# A read-only file is refused, and stays as it was.
printf old >read-only.txt && chmod 444 read-only.txt
printf Kinder | wine "$tool" -o read-only.txt 2>err
[ $? -eq 1 ] || fail "-o onto a read-only file exits other than 1"
[ "$(cat read-only.txt)" = old ] || fail "-o replaced a read-only file"
tr -d '\r' <err | grep -qx "syllabix: Error: can't write read-only.txt: Permission denied" \
  || fail "-o onto a read-only file says $(cat err)"

# Ctrl-C (wine gives the process one for SIGINT) while the run waits for
# input: the temporary file goes, FILE stays as it was.
mkdir stopped && printf old >stopped/out.txt && mkfifo stopped/in || exit 1
exec 3<>stopped/in
wine "$tool" -o stopped/out.txt <stopped/in &
run=$!
for _ in $(seq 400); do [ -n "$(ls -A stopped | grep '^\.')" ] && break; sleep 0.05; done
[ -n "$(ls -A stopped | grep '^\.')" ] || fail "no temporary file beside stopped/out.txt"
kill -INT $run
wait $run
exec 3>&-
[ -z "$(ls -A stopped | grep '^\.')" ] || fail "Ctrl-C left the temporary file: $(ls -A stopped)"
[ "$(cat stopped/out.txt)" = old ] || fail "Ctrl-C changed stopped/out.txt"

# A pipe closed early: status 1 and no message.
wine "$tool" --set de-1996 --export-patterns 2>err | head -c 1 >/dev/null
status=${PIPESTATUS[0]}
[ "$status" -eq 1 ] || fail "a pipe closed early: status $status"
[ -s err ] && fail "a pipe closed early: $(cat err)"

echo "syllabix.exe -o: $failures failures"
[ $failures -eq 0 ]
