#!/usr/bin/env bash
# Builds and tests every configuration of Syllabix on a Debian 12 machine:
# native, native with AddressSanitizer and UndefinedBehaviorSanitizer
# (LeakSanitizer on), 32-bit (-m32, whose engine tests also run under
# valgrind memcheck), and the Windows module syllabix.x32 (mingw-w64, tested
# under wine); then the fuzz stage builds the libFuzzer targets with clang and
# runs each for a bounded time; the python stage installs the Python module
# with pip into a virtual environment and runs its pytest tests; the
# linux-release stage makes the Linux packages and tests them as their
# users take them (installing and removing the .debs with apt-get as root);
# the web stage builds the npm package with emscripten and tests it in Node
# and headless Chromium.
# Run as root, it first installs with apt-get what the stages it runs need
# and lack (the i386 architecture only for m32 and windows). Exits non-zero
# when any part cannot be built or fails; nothing is skipped.
#
#   bash tools/run_checks.sh            # everything
#   bash tools/run_checks.sh native     # only the named stages
#   FUZZ_SECONDS=10 bash tools/run_checks.sh fuzz   # shorter fuzz runs
#   bash tools/run_checks.sh python     # the Python module
#   bash tools/run_checks.sh web        # the npm package (WebAssembly, Node, Chromium)
set -u -o pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build"
jobs=$(nproc 2>/dev/null || echo 2)

say() { printf '\n== %s\n' "$*"; }
die() { printf 'run_checks: %s\n' "$*" >&2; exit 1; }

# What each stage installs. Every stage builds with cmake, g++ and make; the
# stages with tests read Debian data (the TeX sets are in tests/data), load
# the --html test pages in headless Chromium, build the library's consumers
# through pkg-config (and clang++ at its default standard), and run the
# documentation checks with python3; the
# native ones build --epub with libzip (SYLLABIX_EPUB=ON: a missing zip.h
# fails the stage rather than leave --epub out) and test it on books that
# pandoc makes and epubcheck (a Java program) checks; strace counts the
# opens of a pattern file.
base_packages=(cmake g++ make)
test_packages=(googletest hyphen-de wngerman wogerman fortunes-de chromium pkgconf python3 strace clang)
stage_packages() {
  case "$1" in
    native | sanitizers)
      echo "${test_packages[*]} libbenchmark-dev libhyphen-dev libzip-dev pandoc epubcheck default-jre-headless"
      ;;
    m32) echo "${test_packages[*]} g++-multilib valgrind libc6-dbg:i386" ;;
    windows) echo "g++-mingw-w64-i686 wine wine32:i386 python3" ;;
    fuzz) echo "clang libclang-rt-14-dev" ;;
    python) echo "python3-dev python3-venv python3-setuptools python3-wheel python3-pytest python3-pyphen hyphen-de hyphen-en-us wngerman wogerman libhyphen-dev fortunes-de python3-dask python3-distributed weasyprint fonts-dejavu-core" ;;
    linux-release) echo "file dpkg-dev lintian gzip man-db pkgconf python3-dev python3-pip python3-setuptools python3-wheel python3-venv" ;;
    # npm only where no npm is installed: a nodejs that brings its own
    # (NodeSource's) conflicts with Debian's npm.
    web) echo "emscripten binaryen nodejs wngerman wogerman fortunes-de chromium gzip$(command -v npm >/dev/null || echo ' npm')" ;;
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
  bash "$top/tools/make_release.sh" windows || return 1
  (cd "$dir" && ctest --output-on-failure -j "$jobs") || return 1
}

# The Linux packages (tools/make_release.sh linux, in build/release), then
# tests/linux/release_test.sh in build/linux-release: each artefact
# unpacked or installed as a user has it.
linux_release_stage() {
  local version
  say "linux release"
  bash "$top/tools/make_release.sh" linux || return 1
  version=$("$build/release/native/cli/syllabix" --version) || return 1
  bash "$top/tests/linux/release_test.sh" "$build/release" "${version#syllabix }" "$build/linux-release" "$top" || return 1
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

# The python stage: the module installed as users install it, offline (pip
# install --no-index --no-build-isolation ./python, with setuptools and
# wheel from Debian), into a virtual environment in build/python/venv that
# sees Debian's pytest, pyphen, Dask and WeasyPrint; then its tests, which
# compare it with the tool of the same CMake build, with pyphen, and with
# WeasyPrint on stock pyphen. Debian's own python3, not whichever one PATH
# finds first.
python_stage() {
  local dir="$build/python" venv="$build/python/venv" python=/usr/bin/python3
  say "python stage"
  rm -rf "$venv" "$dir/pytest" && mkdir -p "$dir" || return 1
  "$python" -m venv --system-site-packages "$venv" || return 1
  "$venv/bin/pip" install --no-index --no-build-isolation "$top/python" >"$dir/pip.log" 2>&1 \
    || { cat "$dir/pip.log"; return 1; }
  cmake --build "$dir/cmake" -j "$jobs" --target syllabix_cli || return 1
  (cd "$dir" && SYLLABIX_TOOL="$dir/cmake/cli/syllabix" "$venv/bin/python" -m pytest -p no:cacheprovider \
    --basetemp="$dir/pytest" "$top/python/tests") || return 1
}

# The web stage: the npm package of web/ (web/README.md). Its development
# packages from the npm registry into web/node_modules (npm ci, by
# web/package-lock.json; offline from then on); the WebAssembly modules,
# plain and with SIMD, built with emcmake in build/web/wasm-simd-OFF and
# build/web/wasm-simd-ON, written to web/dist with the sets;
# the native tool the tests compare with, built in build/web/tool; the
# package's tests in Node, then the browser tests (web/test/browser/run.sh)
# when the tree has them; the download of module and de-1996 set, gzip; and
# the package as a user takes it: npm pack, the tarball installed into an
# empty folder, and the README's example run there with the output the
# README shows.
web_stage() {
  local dir="$build/web" web="$top/web"
  say "web stage"
  mkdir -p "$dir" || return 1
  (cd "$web" && npm ci --no-audit --no-fund >"$dir/npm-ci.log" 2>&1) || { cat "$dir/npm-ci.log"; return 1; }
  export npm_config_offline=true
  cmake -S "$top" -B "$dir/tool" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSYLLABIX_WERROR=ON -DSYLLABIX_TESTS=OFF \
    >"$dir/tool.configure.log" 2>&1 || { cat "$dir/tool.configure.log"; return 1; }
  cmake --build "$dir/tool" -j "$jobs" --target syllabix_cli || return 1
  local simd
  for simd in OFF ON; do
    NODE_PATH=/usr/share/nodejs emcmake cmake -S "$top" -B "$dir/wasm-simd-$simd" -DEMSCRIPTEN_SYSTEM_PROCESSOR=wasm32 \
      -DCMAKE_BUILD_TYPE=MinSizeRel -DSYLLABIX_WERROR=ON -DSYLLABIX_WEB_SIMD=$simd >"$dir/wasm.configure.log" 2>&1 \
      || { cat "$dir/wasm.configure.log"; return 1; }
    NODE_PATH=/usr/share/nodejs cmake --build "$dir/wasm-simd-$simd" -j "$jobs" || return 1
  done
  local tool="$dir/tool/cli/syllabix"
  # Node has SIMD, so the tests run once with each module.
  (cd "$web" && SYLLABIX_TOOL="$tool" node --test test/*.test.mjs) || return 1
  (cd "$web" && SYLLABIX_TOOL="$tool" SYLLABIX_SIMD=0 node --test test/*.test.mjs) || return 1
  if [ -f "$web/test/browser/run.sh" ]; then
    SYLLABIX_TOOL="$tool" bash "$web/test/browser/run.sh" || return 1
  fi
  local module set
  local module simdModule set
  module=$(gzip -9 <"$web/dist/syllabix_wasm.wasm" | wc -c)
  simdModule=$(gzip -9 <"$web/dist/syllabix_wasm_simd.wasm" | wc -c)
  set=$(gzip -9 <"$web/dist/sets/de-1996.pack" | wc -c)
  echo "download, gzip -9: module $module bytes (with SIMD $simdModule), de-1996 set $set bytes," \
    "together $((module + set)) (with SIMD $((simdModule + set)))"
  local user="$dir/user" tarball
  rm -rf "$dir/pack" "$user" && mkdir -p "$dir/pack" "$user" || return 1
  tarball=$(cd "$web" && npm pack --pack-destination "$dir/pack" 2>"$dir/pack.log" | tail -1) \
    || { cat "$dir/pack.log"; return 1; }
  (cd "$user" && npm init -y >/dev/null && npm install --no-audit --no-fund "$dir/pack/$tarball" >"$dir/install.log" 2>&1) \
    || { cat "$dir/install.log"; return 1; }
  node "$web/tools/readme_example.mjs" "$web/README.md" "$user" || return 1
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
[ ${#wanted[@]} -eq 0 ] && wanted=(native sanitizers m32 windows fuzz python web linux-release)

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
    native) configure_and_test native "" "" -DSYLLABIX_EPUB=ON || failed+=(native) ;;
    sanitizers)
      { configure_and_test sanitizers "$sanitizers" "$sanitizers" -DSYLLABIX_EPUB=ON && tsan_check; } \
        || failed+=(sanitizers) ;;
    m32) configure_and_test m32 "-m32" "-m32" -DSYLLABIX_MEMCHECK=ON || failed+=(m32) ;;
    windows) configure_and_test_windows || failed+=(windows) ;;
    fuzz) fuzz_stage || failed+=(fuzz) ;;
    python) python_stage || failed+=(python) ;;
    linux-release) linux_release_stage || failed+=(linux-release) ;;
    web) web_stage || failed+=(web) ;;
    *) die "unknown stage $config" ;;
  esac
  say "$config took $((SECONDS - started))s"
done

if [ ${#failed[@]} -ne 0 ]; then
  say "FAILED: ${failed[*]}"
  exit 1
fi
say "all stages passed: ${wanted[*]}"
