#!/usr/bin/env bash
# Builds and tests every configuration of Syllabix on a Debian 12 machine:
# native, native with AddressSanitizer and UndefinedBehaviorSanitizer
# (LeakSanitizer on), 32-bit (-m32, whose engine tests also run under
# valgrind memcheck), and the Windows module syllabix.x32 (mingw-w64, tested
# under wine); then the fuzz stage builds the libFuzzer targets with clang and
# runs each for a bounded time. Run as root, it first installs with apt-get
# what the stages it runs need and lack (the i386 architecture only for m32
# and windows). Exits non-zero when any part cannot be built or fails;
# nothing is skipped.
#
#   bash tools/run_checks.sh            # everything
#   bash tools/run_checks.sh native     # only the named stages
#   FUZZ_SECONDS=10 bash tools/run_checks.sh fuzz   # shorter fuzz runs
set -u -o pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build"
jobs=$(nproc 2>/dev/null || echo 2)

say() { printf '\n== %s\n' "$*"; }
die() { printf 'run_checks: %s\n' "$*" >&2; exit 1; }

# What each stage installs. Every stage builds with cmake, g++ and make; the
# stages with tests read Debian data (the TeX sets are in tests/data), load
# the --html test pages in headless Chromium, and build the library's
# consumers through pkg-config.
base_packages=(cmake g++ make)
test_packages=(googletest hyphen-de wngerman wogerman fortunes-de chromium pkgconf)
stage_packages() {
  case "$1" in
    native | sanitizers) echo "${test_packages[*]} libbenchmark-dev libhyphen-dev" ;;
    m32) echo "${test_packages[*]} g++-multilib valgrind libc6-dbg:i386" ;;
    windows) echo "g++-mingw-w64-i686 wine wine32:i386 python3" ;;
    fuzz) echo "clang libclang-rt-14-dev" ;;
    *) return 1 ;;
  esac
}

# install_missing PACKAGE... (tools/install_missing.sh).
source "$top/tools/install_missing.sh"

# configure_and_test NAME CXXFLAGS LINKFLAGS [CMAKE-ARGUMENTS...]
configure_and_test() {
  local name=$1 flags=$2 link=$3 dir="$build/$1"
  shift 3
  say "configuration $name"
  cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSYLLABIX_WERROR=ON \
    -DSYLLABIX_BENCH=ON \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$link" -DCMAKE_SHARED_LINKER_FLAGS="$link" \
    "$@" >"$dir.configure.log" 2>&1 \
    || { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j "$jobs" || return 1
  (cd "$dir" && ctest --output-on-failure -j "$jobs") || return 1
}

# The Windows module and tool: cross-built with the toolchain file, then the
# release zip (tools/make_release.sh, in build/release); the tests, the
# release's among them, run under wine in the prefix build/windows/wineprefix.
configure_and_test_windows() {
  local dir="$build/windows"
  say "configuration windows"
  cmake -S "$top" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$top/tools/mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSYLLABIX_WERROR=ON -DSYLLABIX_RELEASE_DIR="$build/release" \
    >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j "$jobs" || return 1
  bash "$top/tools/make_release.sh" || return 1
  (cd "$dir" && ctest --output-on-failure -j "$jobs") || return 1
}

# The fuzz stage: the libFuzzer targets built with clang (AddressSanitizer,
# UndefinedBehaviorSanitizer) in build/fuzz, each run side by side for
# FUZZ_SECONDS (60) from its committed corpus, with its dictionary of tokens
# when it has one. New inputs collect in build/fuzz/runs/NAME/corpus, emptied
# at the start of every run so that each run starts from the committed seeds
# alone; a crash leaves its input in
# build/fuzz/runs/NAME as crash-* and fails the stage. Each crash found
# becomes a fixed bug and a corpus entry.
fuzz_stage() {
  local dir="$build/fuzz" seconds=${FUZZ_SECONDS:-60}
  local flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
  local link="-fsanitize=address,undefined"
  say "fuzz stage (${seconds}s each)"
  CC=clang CXX=clang++ cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSYLLABIX_WERROR=ON \
    -DSYLLABIX_TESTS=OFF -DSYLLABIX_FUZZ=ON \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$link" -DCMAKE_SHARED_LINKER_FLAGS="$link" \
    >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j "$jobs" --target fuzzers || return 1
  local described=("$dir"/fuzz_targets/*.txt) pids=() names=() status=0
  [ -f "${described[0]}" ] || { echo "no fuzz targets described in $dir/fuzz_targets"; return 1; }
  for target in "${described[@]}"; do
    local name program corpus longest dictionary run
    name=$(basename "$target" .txt)
    { read -r program; read -r corpus; read -r longest; read -r dictionary; } <"$target"
    run="$dir/runs/$name"
    rm -rf "$run" && mkdir -p "$run/corpus" || return 1
    "$program" -max_total_time="$seconds" -max_len="$longest" -timeout=20 -print_final_stats=1 \
      ${dictionary:+-dict="$dictionary"} \
      -artifact_prefix="$run/" "$run/corpus" "$corpus" >"$run/log" 2>&1 &
    pids+=($!)
    names+=("$name")
  done
  for i in "${!pids[@]}"; do
    local run="$dir/runs/${names[$i]}"
    if wait "${pids[$i]}"; then
      printf '%s: %s, %s\n' "${names[$i]}" \
        "$(grep -o 'number_of_executed_units: *[0-9]*' "$run/log" | grep -o '[0-9]*$') inputs" \
        "$(grep -o 'cov: [0-9]* ft: [0-9]*' "$run/log" | tail -1)"
    else
      echo "${names[$i]}: FAILED, see $run/log and $run/crash-*"
      tail -40 "$run/log"
      status=1
    fi
  done
  return $status
}

# The library's threads test once more under ThreadSanitizer: only that
# program and what it links, built in build/tsan.
tsan_check() {
  local dir="$build/tsan" flags="-fsanitize=thread -fno-omit-frame-pointer"
  say "configuration tsan (library_threads)"
  cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSYLLABIX_WERROR=ON \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" \
    >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j "$jobs" --target library_threads_test || return 1
  (cd "$dir" && TSAN_OPTIONS="halt_on_error=1" ctest --output-on-failure -R '^library_threads$') || return 1
}

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# LeakSanitizer is on by default with AddressSanitizer on Linux x86_64; say
# so anyway, so that no inherited setting turns it off.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1"
wanted=("$@")
[ ${#wanted[@]} -eq 0 ] && wanted=(native sanitizers m32 windows fuzz)

needed=("${base_packages[@]}")
for config in "${wanted[@]}"; do
  listed=$(stage_packages "$config") || die "unknown stage $config"
  read -r -a more <<<"$listed"
  needed+=("${more[@]}")
done
install_missing "${needed[@]}"
mkdir -p "$build"

failed=()
for config in "${wanted[@]}"; do
  started=$SECONDS
  case "$config" in
    native) configure_and_test native "" "" || failed+=(native) ;;
    sanitizers) { configure_and_test sanitizers "$sanitizers" "$sanitizers" && tsan_check; } || failed+=(sanitizers) ;;
    m32) configure_and_test m32 "-m32" "-m32" -DSYLLABIX_MEMCHECK=ON || failed+=(m32) ;;
    windows) configure_and_test_windows || failed+=(windows) ;;
    fuzz) fuzz_stage || failed+=(fuzz) ;;
    *) die "unknown stage $config" ;;
  esac
  say "$config took $((SECONDS - started))s"
done

if [ ${#failed[@]} -ne 0 ]; then
  say "FAILED: ${failed[*]}"
  exit 1
fi
say "all stages passed: ${wanted[*]}"
