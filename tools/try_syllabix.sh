#!/usr/bin/env bash
# Builds the command-line tool syllabix and hyphenates a sample German
# sentence (or the sentence given as the first argument) with the built-in
# pattern set. On a fresh Debian 12 machine, run as root, it first installs
# cmake, g++ and make with apt-get if they are missing. The tool is left in
# build/try/cli/syllabix. It has --epub when libzip's headers are there
# (Debian package libzip-dev); without them it says so in one line. Of
# configure and the build it shows only a failure: the end of the step's
# log, and where the log is.
#
#   SYLLABIX_TRY_BUILD=DIR      the build folder in place of build/try
#   SYLLABIX_TRY_CMAKE_ARGS=... more arguments for cmake, split at spaces
set -eu -o pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${SYLLABIX_TRY_BUILD:-"$top/build/try"}
read -r -a cmake_arguments <<<"${SYLLABIX_TRY_CMAKE_ARGS:-}"

missing=()
for tool in cmake g++ make; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if [ ${#missing[@]} -ne 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "try_syllabix: missing ${missing[*]}; run as root to install them" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  { apt-get update -q >/dev/null && apt-get install -y -q "${missing[@]}" >/dev/null; } \
    || { echo "try_syllabix: apt-get could not install ${missing[*]}" >&2; exit 1; }
fi

mkdir -p "$build"
if ! cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSYLLABIX_TESTS=OFF ${cmake_arguments[@]+"${cmake_arguments[@]}"} \
  >"$build/configure.log" 2>&1; then
  tail -n 30 "$build/configure.log" >&2
  echo "try_syllabix: configuring failed; the whole log is $build/configure.log" >&2
  exit 1
fi
# What configure says of --epub when the tool is built without it.
sed -n 's/^-- \(syllabix --epub not built: .*\)/try_syllabix: \1/p' "$build/configure.log" >&2
if ! cmake --build "$build" --target syllabix_cli -j 4 >"$build/build.log" 2>&1; then
  tail -n 30 "$build/build.log" >&2
  echo "try_syllabix: building failed; the whole log is $build/build.log" >&2
  exit 1
fi

sentence=${1:-"Die Silbentrennung der Donaudampfschiffahrtsgesellschaft übersetzt Fußballergebnisse."}
"$build/cli/syllabix" -- "$sentence"
echo "(the tool: $build/cli/syllabix; see $build/cli/syllabix --help)" >&2
