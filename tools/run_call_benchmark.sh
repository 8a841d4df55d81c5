#!/usr/bin/env bash
# Measures whole hyphenate calls beside libhyphen and writes the performance
# page. Builds natively and with -m32 in Release; runs the call benchmark
# (Google Benchmark, ours and libhyphen in one run), call_timing natively and
# in the 32-bit build, and callgrind on one 1 KB call of each side; then
# tools/performance_page.py writes docs/performance.md and docs/call_time.svg
# and prints the ratios against their targets:
#   a 1 KB call at least 45 times faster than libhyphen's load and
#   hyphenation with the built-in set, at least 28 times from a pattern file;
#   a 100 KB call at least 10 times faster; on 10 MB, at least 8 times
#   libhyphen's throughput;
#   no call's heap above what its text needs plus the trie (and the
#   automaton's build, for a text long enough for it);
#   in the 32-bit build, at most 5 minor page faults per 1 KB call;
#   the tool as a whole process on 1 KB of prose at least 3 times faster
#   than a process of libhyphen doing the same (bench/libhyphen_process).
# Exits 3 when a target is missed (the page is written all the same), 1 when
# a part cannot be built or run.
#
#   bash tools/run_call_benchmark.sh [repetitions]    # default 10
#
# Needs what tools/run_checks.sh installs, and python3 for the page.
set -u -o pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/call-benchmark"
build32="$top/build/call-benchmark-m32"
results="$top/build/call-benchmark-results"
repetitions=${1:-10}
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8

die() { printf 'run_call_benchmark: %s\n' "$*" >&2; exit 1; }

command -v python3 >/dev/null || die "python3 not found (apt-get install python3)"
command -v valgrind >/dev/null || die "valgrind not found (apt-get install valgrind)"
mkdir -p "$results" || die "cannot make $results"

# configure_and_build DIR FLAGS TARGET...
configure_and_build() {
  local dir=$1 flags=$2
  shift 2
  cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DSYLLABIX_BENCH=ON -DSYLLABIX_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" \
    >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j "$jobs" --target "$@" >"$dir.build.log" 2>&1 || { cat "$dir.build.log"; return 1; }
}

mkdir -p "$top/build"
configure_and_build "$build" "" call_benchmark call_timing syllabix_cli libhyphen_process \
  || die "cannot build the native benchmark"
configure_and_build "$build32" "-m32" call_timing || die "cannot build call_timing with -m32"

printf '== call benchmark, native (%s repetitions)\n' "$repetitions"
"$build/bench/call_benchmark" --benchmark_repetitions="$repetitions" \
  --benchmark_report_aggregates_only=true --benchmark_enable_random_interleaving=true \
  --benchmark_out="$results/call_benchmark.json" --benchmark_out_format=json || die "the call benchmark failed"

printf '\n== call_timing, native and -m32\n'
"$build/bench/call_timing" --repetitions "$repetitions" --json "$results/call_timing_64.json" \
  || die "call_timing failed"
"$build32/bench/call_timing" --repetitions "$repetitions" --json "$results/call_timing_32.json" \
  || die "call_timing -m32 failed"

# instructions PATTERN PROGRAM ARGUMENT...: what callgrind counts inside the
# functions matching PATTERN, with every symbol bound before main.
instructions() {
  local pattern=$1 out="$results/callgrind.out"
  shift
  rm -f "$out"
  LD_BIND_NOW=1 valgrind --tool=callgrind --toggle-collect="$pattern" --callgrind-out-file="$out" "$@" \
    >"$results/callgrind.log" 2>&1 || { cat "$results/callgrind.log" >&2; return 1; }
  awk '/^totals:/ { print $2; found = 1 } END { exit !found }' "$out"
}

printf '\n== callgrind, one 1 KB call\n'
ours64=$(instructions 'syllabix::Call(*' "$build/bench/call_timing" --one-call 1024 builtin) || die "callgrind failed"
file64=$(instructions 'syllabix::Call(*' "$build/bench/call_timing" --one-call 1024 file) || die "callgrind failed"
ours32=$(instructions 'syllabix::Call(*' "$build32/bench/call_timing" --one-call 1024 builtin) || die "callgrind failed"
file32=$(instructions 'syllabix::Call(*' "$build32/bench/call_timing" --one-call 1024 file) || die "callgrind failed"
peer64=$(instructions '*libhyphenCall*' "$build/bench/call_benchmark" --one-call libhyphen 1024) \
  || die "callgrind failed"
printf 'ours %s (built-in, 64-bit), %s (file), %s (built-in, 32-bit), %s (file); libhyphen %s\n' \
  "$ours64" "$file64" "$ours32" "$file32" "$peer64"
# Whole processes on 1 KB of prose: the tool and the peer, started the same
# way, interleaved; the fastest of 20 times the repetitions each.
printf '\n== whole processes, 1 KB\n'
"$build/bench/call_timing" --write-text 1024 "$results/prose_1k.txt" || die "cannot write the 1 KB text"
python3 - "$results" "$build/cli/syllabix" "$build/bench/libhyphen_process" "$build/bench/hyph_de_builtin.dic" \
  "$repetitions" <<'PY' || die "the process timing failed"
import json, subprocess, sys, time
results, tool, peer, dictionary, repetitions = sys.argv[1:6]
text = open(results + "/prose_1k.txt", "rb").read()
commands = {"tool": [tool, "-e", "latin-1"], "libhyphen": [peer, dictionary], "true": ["/bin/true"]}
outputs = {name: subprocess.run(c, input=text, capture_output=True, check=True).stdout for name, c in commands.items()}
if outputs["tool"] != outputs["libhyphen"]:
    sys.exit("the tool and libhyphen_process give different output")
best = {name: float("inf") for name in commands}
for _ in range(20 * int(repetitions)):
    for name, command in commands.items():
        start = time.perf_counter()
        subprocess.run(command, input=text, stdout=subprocess.DEVNULL, check=True)
        best[name] = min(best[name], time.perf_counter() - start)
print("tool %.0f us, libhyphen %.0f us, /bin/true %.0f us" % tuple(best[n] * 1e6 for n in ("tool", "libhyphen", "true")))
json.dump({"seconds": best}, open(results + "/process.json", "w"))
PY

cat >"$results/run.json" <<EOF
{"repetitions": $repetitions,
 "instructions": {"ours_builtin_64": $ours64, "ours_file_64": $file64, "ours_builtin_32": $ours32,
                  "ours_file_32": $file32, "libhyphen_64": $peer64}}
EOF

printf '\n== the page\n'
python3 "$top/tools/performance_page.py" "$results"
status=$?
[ $status -eq 1 ] && die "the page script found the results incomplete"
exit $status
