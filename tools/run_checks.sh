#!/usr/bin/env bash
# Builds and tests every configuration of Syllabix on a Debian 12 machine:
# native, native with AddressSanitizer and UndefinedBehaviorSanitizer, and
# 32-bit (-m32). Run as root, it first installs what it lacks with apt-get.
# Exits non-zero when any part cannot be built or fails; nothing is skipped.
#
#   bash tools/run_checks.sh            # everything
#   bash tools/run_checks.sh native     # only the named configurations
set -u -o pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build"
jobs=$(nproc 2>/dev/null || echo 2)

say() { printf '\n== %s\n' "$*"; }
die() { printf 'run_checks: %s\n' "$*" >&2; exit 1; }

packages=(
  cmake g++ g++-multilib make googletest libbenchmark-dev valgrind
  libhyphen-dev hyphen-de wogerman fortunes-de
)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    die "missing packages (${missing[*]}); run as root to install them"
  fi
  say "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q || die "apt-get update failed"
  apt-get install -y -q "${missing[@]}" || die "apt-get install failed"
}

# dehypht.tex comes from texlive-lang-german, unpacked under the build tree
# rather than installed with all of TeX.
fetch_texlive_german() {
  local dir="$build/debian-data"
  dehypht="$dir/root/usr/share/texlive/texmf-dist/tex/generic/dehyph/dehypht.tex"
  [ -f "$dehypht" ] && return 0
  mkdir -p "$dir" && cd "$dir" || die "cannot make $dir"
  rm -f texlive-lang-german_*.deb
  apt-get download texlive-lang-german >/dev/null 2>&1 || die "apt-get download texlive-lang-german failed"
  dpkg-deb -x texlive-lang-german_*.deb root || die "cannot unpack texlive-lang-german"
  cd "$top" || exit 1
  [ -f "$dehypht" ] || die "dehypht.tex not found in texlive-lang-german"
}

# configure_and_test NAME CXXFLAGS LINKFLAGS
configure_and_test() {
  local name=$1 flags=$2 link=$3 dir="$build/$1"
  say "configuration $name"
  cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSYLLABIX_WERROR=ON \
    -DSYLLABIX_BENCH=ON \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$link" -DCMAKE_SHARED_LINKER_FLAGS="$link" \
    -DSYLLABIX_DEHYPHT_TEX="$dehypht" >"$dir.configure.log" 2>&1 \
    || { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j "$jobs" || return 1
  (cd "$dir" && ctest --output-on-failure -j "$jobs") || return 1
}

install_missing
fetch_texlive_german
mkdir -p "$build"

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
wanted=("$@")
[ ${#wanted[@]} -eq 0 ] && wanted=(native sanitizers m32)

failed=()
for config in "${wanted[@]}"; do
  case "$config" in
    native) configure_and_test native "" "" || failed+=(native) ;;
    sanitizers) configure_and_test sanitizers "$sanitizers" "$sanitizers" || failed+=(sanitizers) ;;
    m32) configure_and_test m32 "-m32" "-m32" || failed+=(m32) ;;
    *) die "unknown configuration $config" ;;
  esac
done

if [ ${#failed[@]} -ne 0 ]; then
  say "FAILED: ${failed[*]}"
  exit 1
fi
say "all configurations passed: ${wanted[*]}"
