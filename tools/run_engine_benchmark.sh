#!/usr/bin/env bash
# Builds the engine benchmark natively in Release and runs it: one build and
# release of the built-in trie beside libhyphen's load and free of the same
# patterns, the ogerman word list hyphenated by both, and the worst case of
# nested patterns (a1, aa1, ... 1,022 of them, on one word of 65,536
# letters). Prints the figures against their targets (our build and release
# at least 50 times faster than libhyphen's load; our hyphenation at least 3
# times its throughput; the nested case well under a second; the built-in
# trie's nodes at most 650,000 bytes, also in a -m32 build of
# builtin_trie_size). Exits non-zero when a target is missed or a part cannot
# be built or run.
#
#   bash tools/run_engine_benchmark.sh [repetitions]    # default 10
#
# Each figure is the fastest of the repetitions, which run interleaved, so
# that a busy machine disturbs both sides alike.
set -u -o pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/engine-benchmark"
build32="$top/build/engine-benchmark-m32"
repetitions=${1:-10}
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8

die() { printf 'run_engine_benchmark: %s\n' "$*" >&2; exit 1; }

mkdir -p "$top/build"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSYLLABIX_BENCH=ON -DSYLLABIX_TESTS=OFF \
  >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; die "cannot configure $build"; }
cmake --build "$build" -j "$jobs" --target engine_benchmark builtin_trie_size >"$build.build.log" 2>&1 \
  || { cat "$build.build.log"; die "cannot build the benchmark"; }

json="$build/engine_benchmark.json"
"$build/bench/engine_benchmark" --benchmark_repetitions="$repetitions" \
  --benchmark_report_aggregates_only=true --benchmark_enable_random_interleaving=true \
  --benchmark_out="$json" --benchmark_out_format=json || die "the benchmark failed"

# The 32-bit build has no libbenchmark or libhyphen; its trie bytes come
# from builtin_trie_size.
trie32="not built"
if cmake -S "$top" -B "$build32" -DCMAKE_BUILD_TYPE=Release -DSYLLABIX_BENCH=ON -DSYLLABIX_TESTS=OFF \
     -DCMAKE_CXX_FLAGS=-m32 -DCMAKE_EXE_LINKER_FLAGS=-m32 >"$build32.configure.log" 2>&1 \
   && cmake --build "$build32" -j "$jobs" --target builtin_trie_size >"$build32.build.log" 2>&1; then
  trie32=$("$build32/bench/builtin_trie_size") || die "builtin_trie_size -m32 failed"
else
  die "cannot build builtin_trie_size with -m32 (see $build32.*.log)"
fi
trie64=$("$build/bench/builtin_trie_size") || die "builtin_trie_size failed"

# Google Benchmark writes one field per line: "name": ..., "cpu_time": ...,
# "time_unit": ..., then the counters; the "_min" aggregates are read.
awk -v trie64="$trie64" -v trie32="$trie32" '
  function seconds(t, unit) {
    return unit == "ns" ? t / 1e9 : unit == "us" ? t / 1e6 : unit == "ms" ? t / 1e3 : t
  }
  function field() { v = $2; gsub(/[",]/, "", v); return v }
  /"name":/ { name = field(); next }
  name !~ /_min$/ { next }
  /"cpu_time":/ { cpu[name] = field() + 0; next }
  /"time_unit":/ { secs[name] = seconds(cpu[name], field()); next }
  /"(letters|breaks|nodeBytes|recordBytes|patterns)":/ { key = $1; gsub(/[":]/, "", key); counter[name, key] = field() + 0 }
  function bytes(line, key,   n, parts, i) {
    n = split(line, parts, " ")
    for (i = 1; i < n; i++) if (parts[i] == key) return parts[i + 1] + 0
    return -1
  }
  function verdict(met) { if (!met) missed = 1; return met ? "target met" : "TARGET MISSED" }
  END {
    build = secs["ours/build_and_release_trie_min"]; load = secs["libhyphen/load_and_free_min"]
    ours = secs["ours/hyphenate_word_list_min"]; theirs = secs["libhyphen/hyphenate_word_list_min"]
    letters = counter["ours/hyphenate_word_list_min", "letters"]
    if (build <= 0 || load <= 0 || ours <= 0 || theirs <= 0 || letters <= 0) {
      print "run_engine_benchmark: figures missing from the benchmark output" > "/dev/stderr"; exit 1
    }
    buildRatio = load / build; hyphenationRatio = theirs / ours
    printf "\nbuild and release of the built-in trie: %.1f us; libhyphen load and free: %.1f us (%d patterns)\n",
      build * 1e6, load * 1e6, counter["libhyphen/load_and_free_min", "patterns"]
    printf "  ratio %.1fx (target at least 50x): %s\n", buildRatio, verdict(buildRatio >= 50)
    printf "hyphenation of %d letters: ours %.1f MB/s, libhyphen %.1f MB/s; breaks %d and %d\n",
      letters, letters / ours / 1e6, letters / theirs / 1e6,
      counter["ours/hyphenate_word_list_min", "breaks"], counter["libhyphen/hyphenate_word_list_min", "breaks"]
    printf "  ratio %.2fx (target at least 3x): %s\n", hyphenationRatio, verdict(hyphenationRatio >= 3)
    n64 = bytes(trie64, "nodeBytes"); n32 = bytes(trie32, "nodeBytes")
    printf "trie of the built-in set, 64-bit: %d node bytes, %d record bytes\n", n64, bytes(trie64, "recordBytes")
    printf "trie of the built-in set, 32-bit: %d node bytes, %d record bytes\n", n32, bytes(trie32, "recordBytes")
    printf "  nodes at most 650,000 bytes on both: %s\n", verdict(n64 > 0 && n64 <= 650000 && n32 > 0 && n32 <= 650000)
    nested = secs["ours/nested_patterns_long_word/iterations:1_min"]
    if (nested <= 0) { print "run_engine_benchmark: the nested patterns figure is missing" > "/dev/stderr"; exit 1 }
    printf "one word of 65,536 letters under 1,022 nested patterns: %.1f ms\n", nested * 1e3
    printf "  at most 1 s: %s\n", verdict(nested <= 1)
    exit missed
  }' "$json"
