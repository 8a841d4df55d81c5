#!/usr/bin/env bash
# Builds the command-line tool syllabix and hyphenates a sample German
# sentence (or the sentence given as the first argument) with the built-in
# pattern set. On a fresh Debian 12 machine, run as root, it first installs
# cmake, g++ and make with apt-get if they are missing. The tool is left in
# build/try/cli/syllabix.
set -eu -o pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/try"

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
  apt-get update -q >/dev/null
  apt-get install -y -q "${missing[@]}" >/dev/null
fi

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSYLLABIX_TESTS=OFF >/dev/null
cmake --build "$build" --target syllabix_cli -j 4 >/dev/null

sentence=${1:-"Die Silbentrennung der Donaudampfschiffahrtsgesellschaft übersetzt Fußballergebnisse."}
"$build/cli/syllabix" -- "$sentence"
echo "(the tool: $build/cli/syllabix; see $build/cli/syllabix --help)" >&2
