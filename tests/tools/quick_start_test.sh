#!/usr/bin/env bash
# The README's quick start on a machine without libzip's headers:
# tools/try_syllabix.sh configures and builds the tool in WORK, says in one
# line that --epub is not built (naming libzip-dev) and nothing of the
# build, prints the README's sentence hyphenated, and the tool it leaves
# says in one line, status 1, that it reads no EPUB, and its help and
# manual page offer no book option; with SYLLABIX_EPUB=ON
# it stops at configure with CMake's reason and the log's name.
#
#   quick_start_test.sh SOURCE WORK [ZIP_INCLUDE]
#
# ZIP_INCLUDE is the folder of zip.h, if the machine has one. As root the
# test hides zip.h and zipconf.h there in a mount namespace of its own, so
# that neither CMake nor the compiler sees them; otherwise it tells CMake
# to ignore that folder.
set -u -o pipefail
source=$(cd "$1" && pwd) || exit 1
work=$2
include=${3:-}
rm -rf "$work" && mkdir -p "$work" && work=$(cd "$work" && pwd) || exit 1

failures=0
fail() { printf 'FAILED: %s\n' "$*" >&2; failures=$((failures + 1)); }

# The sentence and its hyphenation, as the README shows them.
expected=$(sed -n '/^bash tools\/try_syllabix.sh$/,/^Die /{/^Die /p}' "$source/README.md")
[ -n "$expected" ] || { echo "FAILED: README.md shows no output of tools/try_syllabix.sh" >&2; exit 1; }

# How the headers are hidden: nothing to hide, a mount namespace, or
# CMAKE_IGNORE_PATH.
if [ -z "$include" ] || [ ! -e "$include/zip.h" ]; then
  hiding=none
  echo "-- no zip.h to hide"
elif [ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null; then
  hiding=namespace
  echo "-- hiding $include/zip.h and zipconf.h in a mount namespace"
else
  hiding=ignore
  echo "-- not root: CMake ignores $include"
fi

# hidden_run COMMAND...: COMMAND with zip.h and zipconf.h hidden in
# $include. The namespace's /usr/include (say) is a folder of links to each
# entry of the real one, seen through a second mount, but those two.
hidden_run() {
  if [ $hiding = none ]; then
    "$@"
  elif [ $hiding = namespace ]; then
    local mounts
    mounts=$(mktemp -d "$work/mounts.XXXXXX") && mkdir "$mounts/real" "$mounts/view" || return 1
    unshare -m bash -c '
      include=$1 work=$2
      shift 2
      shopt -s dotglob nullglob
      mount --bind "$include" "$work/real" || exit 1
      for entry in "$work/real"/*; do
        case "${entry##*/}" in zip.h | zipconf.h) ;; *) ln -s "$entry" "$work/view/${entry##*/}" || exit 1 ;; esac
      done
      mount --bind "$work/view" "$include" || exit 1
      if [ -e "$include/zip.h" ] || echo "#include <zip.h>" | c++ -fsyntax-only -x c++ - 2>/dev/null; then
        echo "FAILED: zip.h is still seen" >&2
        exit 1
      fi
      "$@"' hidden "$include" "$mounts" "$@"
  else
    SYLLABIX_TRY_CMAKE_ARGS="${SYLLABIX_TRY_CMAKE_ARGS:-} -DCMAKE_IGNORE_PATH=$include" "$@"
  fi
}

export SYLLABIX_TRY_BUILD="$work/try"
hidden_run bash "$source/tools/try_syllabix.sh" >"$work/out" 2>"$work/err"
status=$?
[ $status -eq 0 ] || fail "tools/try_syllabix.sh ended with status $status: $(cat "$work/err")"
[ "$(cat "$work/out")" = "$expected" ] || fail "tools/try_syllabix.sh printed [$(cat "$work/out")], expected [$expected]"
# Standard error holds that line and the one naming the tool, and nothing
# of the build (no compiler's warnings).
said=$(grep -c -- '--epub' "$work/err")
noted=$(grep -- '--epub not built' "$work/err")
[ "$said" -eq 1 ] && [[ "$noted" == *"(Debian package libzip-dev)"* ]] \
  || fail "configure should say in one line that --epub is not built, naming libzip-dev; said: $(cat "$work/err")"
[ "$(wc -l <"$work/err")" -eq 2 ] && [ "$(tail -n 1 "$work/err")" = "(the tool: $work/try/cli/syllabix; see $work/try/cli/syllabix --help)" ] \
  || fail "tools/try_syllabix.sh should say two lines on standard error, the --epub one and the tool's; said: $(cat "$work/err")"

# Asked for --epub without libzip's headers, configure fails: the script
# shows CMake's reason and where the log is, and builds nothing.
SYLLABIX_TRY_BUILD="$work/try-epub" SYLLABIX_TRY_CMAKE_ARGS=-DSYLLABIX_EPUB=ON \
  hidden_run bash "$source/tools/try_syllabix.sh" >"$work/epub-on.out" 2>"$work/epub-on.err"
status=$?
[ $status -eq 1 ] || fail "tools/try_syllabix.sh with SYLLABIX_EPUB=ON and no zip.h ended with status $status"
# (CMake wraps its message: the lines are joined first.)
tr -s '\n ' ' ' <"$work/epub-on.err" \
  | grep -q "SYLLABIX_EPUB is ON, but libzip's zip.h or libzip.so is not found (Debian package libzip-dev)" \
  && [ "$(tail -n 1 "$work/epub-on.err")" = "try_syllabix: configuring failed; the whole log is $work/try-epub/configure.log" ] \
  && [ ! -s "$work/epub-on.out" ] \
  || fail "tools/try_syllabix.sh with SYLLABIX_EPUB=ON and no zip.h said [$(cat "$work/epub-on.err")], printed [$(cat "$work/epub-on.out")]"

tool="$work/try/cli/syllabix"
if [ -x "$tool" ]; then
  (cd "$work" && "$tool" --epub book.epub -o out.epub >"$work/epub.out" 2>"$work/epub.err")
  status=$?
  [ $status -eq 1 ] || fail "--epub of the tool without it ended with status $status"
  [ "$(cat "$work/epub.err")" = "syllabix: Error: this build of syllabix reads no EPUB (built without libzip)" ] \
    || fail "--epub of the tool without it said [$(cat "$work/epub.err")]"
  [ -s "$work/epub.out" ] && fail "--epub of the tool without it wrote [$(cat "$work/epub.out")]"
  readelf -d "$tool" | grep -q 'NEEDED.*libzip' && fail "the tool without --epub needs libzip"
  # Its help and the manual page its build made offer no book option.
  offered=$("$tool" --help | grep -i -e epub -e book)
  [ -z "$offered" ] || fail "the help of the tool without --epub offers: $offered"
  offered=$(grep -v '^\.\\"' "$work/try/cli/syllabix.1" | grep -i -e epub -e book)
  [ -z "$offered" ] || fail "the manual page of the tool without --epub offers: $offered"
fi

if [ $failures -ne 0 ]; then
  printf '%d failures\n' $failures >&2
  exit 1
fi
echo "the quick start without libzip's headers: passed"
