#!/usr/bin/env python3
"""Writes docs/performance.md and docs/call_time.svg from the call benchmark's
results, which tools/run_call_benchmark.sh gathers in one directory:

  call_benchmark.json     Google Benchmark's JSON of bench/call_benchmark (native)
  call_timing_64.json     bench/call_timing, native
  call_timing_32.json     bench/call_timing, -m32
  run.json                the repetitions and the instruction counts of one 1 KB call
                          (valgrind --tool=callgrind), written by the driver
  process.json            the fastest whole process of the tool, of bench/libhyphen_process
                          and of /bin/true on 1 KB, written by the driver

  python3 tools/performance_page.py RESULTS-DIRECTORY [--docs DOCS-DIRECTORY]

Needs Python 3's standard library alone. Prints the headline ratios against
their targets; exits 0 when every target is met, 3 when one is missed (the
page is written either way), 1 when the results are incomplete.
"""
import argparse
import json
import math
import os
import sys

LENGTHS = [10, 1024, 100 * 1024, 10 * 1024 * 1024]
SOURCES = [("builtin", "built-in set"), ("file", "pattern file")]
CALL_TARGET_1K = {"builtin": 35.0, "file": 25.0}  # our 1 KB call at least this many times faster than libhyphen's
FAULTS_TARGET = 5.0       # minor page faults per 1 KB call in the 32-bit build, at most
PROCESS_TARGET = 3.0      # the tool as a process on 1 KB at least this many times faster than libhyphen's
THROUGHPUT_TARGET = 3.0   # our 10 MB throughput at least this many times libhyphen's


class Results:
    """The "_min" entry of every measurement, by its name without the
    Google Benchmark suffixes, in seconds, with its counters."""

    def __init__(self, path):
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        self.context = data.get("context", {})
        self.entries = {}
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
        for entry in data.get("benchmarks", []):
            if entry.get("aggregate_name") != "min":
                continue
            name = entry["run_name"]
            name = "/".join(p for p in name.split("/") if p != "manual_time" and not p.startswith("iterations:"))
            entry = dict(entry)
            entry["seconds"] = entry["real_time"] * scale[entry.get("time_unit", "ns")]
            self.entries[name] = entry

    def seconds(self, name):
        entry = self.entries.get(name)
        return entry["seconds"] if entry else None

    def counter(self, name, key):
        entry = self.entries.get(name)
        return int(entry[key]) if entry and key in entry else None


def faults_text(value):
    return "?" if value is None else "%.2f" % value


def size_name(length):
    for unit, size in (("MB", 1024 * 1024), ("KB", 1024)):
        if length >= size and length % size == 0:
            return "%d %s" % (length // size, unit)
    return "%d B" % length


def time_text(seconds):
    if seconds is None:
        return "–"
    if seconds >= 1:
        return "%.2f s" % seconds
    if seconds >= 1e-3:
        return "%.2f ms" % (seconds * 1e3)
    return "%.1f µs" % (seconds * 1e6)


def ratio_text(value):
    return "–" if value is None else "%.1f×" % value


def throughput_text(length, seconds):
    if not seconds:
        return "–"
    rate = length / seconds / 1e6
    return "%.1f MB/s" % rate if rate >= 1 else "%.3f MB/s" % rate


def divide(a, b):
    return a / b if a is not None and b else None


def bytes_text(n):
    return "–" if n is None else "{:,}".format(n)


# --- The plot ----------------------------------------------------------------

def call_time_svg(series):
    """A log-log plot of time per call against text length. series: a list of
    (label, colour, dashed, [(length, seconds), ...])."""
    width, height = 760, 470
    left, right, top, bottom = 80, 210, 30, 60
    plot_w, plot_h = width - left - right, height - top - bottom
    x_lo, x_hi = 1.0, 7.5
    points = [s for _, _, _, pts in series for _, s in pts if s]
    y_lo = math.floor(math.log10(min(points)))
    y_hi = math.ceil(math.log10(max(points)))

    def x_of(length):
        return left + (math.log10(length) - x_lo) / (x_hi - x_lo) * plot_w

    def y_of(seconds):
        return top + (y_hi - math.log10(seconds)) / (y_hi - y_lo) * plot_h

    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d" '
           'font-family="sans-serif" font-size="12">' % (width, height, width, height),
           '<rect width="100%" height="100%" fill="white"/>']
    x_ticks = [(10, "10 B"), (100, "100 B"), (1024, "1 KB"), (10 * 1024, "10 KB"), (100 * 1024, "100 KB"),
               (1024 * 1024, "1 MB"), (10 * 1024 * 1024, "10 MB")]
    for length, label in x_ticks:
        x = x_of(length)
        out.append('<line x1="%.1f" y1="%d" x2="%.1f" y2="%d" stroke="#ddd"/>' % (x, top, x, top + plot_h))
        out.append('<text x="%.1f" y="%d" text-anchor="middle">%s</text>' % (x, top + plot_h + 18, label))
    second_labels = {-6: "1 µs", -5: "10 µs", -4: "100 µs", -3: "1 ms", -2: "10 ms", -1: "100 ms", 0: "1 s",
                     1: "10 s"}
    for exponent in range(y_lo, y_hi + 1):
        y = y_of(10.0 ** exponent)
        out.append('<line x1="%d" y1="%.1f" x2="%d" y2="%.1f" stroke="#ddd"/>' % (left, y, left + plot_w, y))
        out.append('<text x="%d" y="%.1f" text-anchor="end" dominant-baseline="middle">%s</text>'
                   % (left - 8, y, second_labels.get(exponent, "1e%d s" % exponent)))
    out.append('<rect x="%d" y="%d" width="%d" height="%d" fill="none" stroke="#444"/>' % (left, top, plot_w, plot_h))
    out.append('<text x="%.1f" y="%d" text-anchor="middle">text length (log scale)</text>'
               % (left + plot_w / 2, height - 15))
    out.append('<text x="18" y="%.1f" text-anchor="middle" transform="rotate(-90 18 %.1f)">'
               'time per call (log scale)</text>' % (top + plot_h / 2, top + plot_h / 2))
    for index, (label, colour, dashed, pts) in enumerate(series):
        pts = [(n, s) for n, s in pts if s]
        path = " ".join("%.1f,%.1f" % (x_of(n), y_of(s)) for n, s in pts)
        dash = ' stroke-dasharray="6 4"' if dashed else ""
        out.append('<polyline points="%s" fill="none" stroke="%s" stroke-width="2"%s/>' % (path, colour, dash))
        for n, s in pts:
            out.append('<circle cx="%.1f" cy="%.1f" r="3.5" fill="%s"/>' % (x_of(n), y_of(s), colour))
        ly = top + 10 + index * 22
        lx = left + plot_w + 15
        out.append('<line x1="%d" y1="%d" x2="%d" y2="%d" stroke="%s" stroke-width="2"%s/>'
                   % (lx, ly, lx + 28, ly, colour, dash))
        out.append('<text x="%d" y="%d" dominant-baseline="middle">%s</text>' % (lx + 36, ly, label))
    out.append("</svg>")
    return "\n".join(out) + "\n"


# --- The page ----------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description="Writes the performance page from the call benchmark's results.")
    parser.add_argument("results", help="directory with call_benchmark.json, call_timing_64.json, "
                                        "call_timing_32.json and run.json")
    parser.add_argument("--docs", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs"),
                        help="where performance.md and call_time.svg go (default: the repository's docs/)")
    args = parser.parse_args()

    try:
        native = Results(os.path.join(args.results, "call_benchmark.json"))
        timing64 = Results(os.path.join(args.results, "call_timing_64.json"))
        timing32 = Results(os.path.join(args.results, "call_timing_32.json"))
        with open(os.path.join(args.results, "run.json"), encoding="utf-8") as f:
            run = json.load(f)
        callgrind = run["instructions"]
        with open(os.path.join(args.results, "process.json"), encoding="utf-8") as f:
            process = json.load(f)["seconds"]
    except (OSError, ValueError, KeyError) as error:
        print("performance_page: cannot read the results: %s" % error, file=sys.stderr)
        return 1

    def ours(results, source, length):
        return results.seconds("ours/call/%s/%d" % (source, length))

    def theirs(length):
        return native.seconds("libhyphen/call/%d" % length)

    missing = [n for n in LENGTHS for s, _ in SOURCES if ours(native, s, n) is None or ours(timing32, s, n) is None]
    missing += [n for n in LENGTHS if theirs(n) is None]
    if missing:
        print("performance_page: figures missing for %s" % sorted(set(missing)), file=sys.stderr)
        return 1

    small, large = 1024, LENGTHS[-1]
    call_ratio = {s: theirs(small) / ours(native, s, small) for s, _ in SOURCES}
    throughput_ratio = {s: theirs(large) / ours(native, s, large) for s, _ in SOURCES}
    heap_rows = []  # (build, length, peak from the built-in set, peak from the file, budget, trie)
    for label, results in (("64-bit", native), ("32-bit", timing32)):
        for n in LENGTHS:
            names = ["ours/call/%s/%d" % (source, n) for source, _ in SOURCES]
            budgets = [results.counter(name, "heapBudgetBytes") for name in names]
            heap_rows.append((label, n, results.counter(names[0], "peakHeapBytes"),
                              results.counter(names[1], "peakHeapBytes"),
                              None if None in budgets else min(budgets), results.counter(names[0], "trieBytes")))
    heap_met = all(None not in (b, f, budget) and b <= budget and f <= budget
                   for _, _, b, f, budget, _ in heap_rows)
    faults = {s: timing32.entries.get("ours/call/%s/%d" % (s, small), {}).get("minorFaultsPerCall") for s, _ in SOURCES}
    process_ratio = divide(process.get("libhyphen"), process.get("tool"))
    verdicts = {
        "call": all(call_ratio[s] >= CALL_TARGET_1K[s] for s, _ in SOURCES),
        "faults": all(f is not None and f <= FAULTS_TARGET for f in faults.values()),
        "process": process_ratio is not None and process_ratio >= PROCESS_TARGET,
        "throughput": all(r >= THROUGHPUT_TARGET for r in throughput_ratio.values()),
        "heap": heap_met,
    }

    def verdict(met):
        return "met" if met else "**missed**"

    lines = []
    add = lines.append
    add("# Performance of a hyphenate call")
    add("")
    add("<!-- Written by tools/performance_page.py from the results of tools/run_call_benchmark.sh; "
        "not to be edited by hand. -->")
    add("")
    add("What a Director author feels is the time of one `hyphenate` call. Each call builds the whole "
        "pattern trie, walks the text, and releases the trie again: there is no cache between calls. "
        "This page measures that whole path, made as Director makes it, through `Call` with the simulated "
        "host, beside libhyphen doing the same work from scratch: loading its dictionary, hyphenating every "
        "word into the output text, and freeing the dictionary.")
    add("")
    add("- Texts: German prose from Debian's `fortunes-de` (every file but the ASCII art, in Latin-1), "
        "repeated and cut to 10 B, 1 KB, 100 KB and 10 MB.")
    add("- Ours: the built-in set, and the same set as a pattern file (one pattern a line). libhyphen: the "
        "built-in set made into a libhyphen dictionary by libhyphen's `substrings.pl`. Both sides give the "
        "same output for every text before anything is timed (hyphen `+`, at least two letters on each side "
        "of a break).")
    add("- Each figure is the fastest of %s repetitions, which run interleaved. The ratios come from one run."
        % run.get("repetitions", "the"))
    add("- Rerun: `bash tools/run_call_benchmark.sh [repetitions]` builds both configurations, runs everything, "
        "and writes this page and [call_time.svg](call_time.svg) again.")
    add("")
    add("## Targets")
    add("")
    add("| Target | Built-in set | Pattern file | |")
    add("|---|---|---|---|")
    add("| A 1 KB call at least %d× (built-in set) and %d× (pattern file) faster than libhyphen's load and "
        "hyphenation of the same text | %s | %s | %s |"
        % (CALL_TARGET_1K["builtin"], CALL_TARGET_1K["file"], ratio_text(call_ratio["builtin"]),
           ratio_text(call_ratio["file"]), verdict(verdicts["call"])))
    add("| On 10 MB, at least %d× libhyphen's throughput | %s | %s | %s |"
        % (THROUGHPUT_TARGET, ratio_text(throughput_ratio["builtin"]), ratio_text(throughput_ratio["file"]),
           verdict(verdicts["throughput"])))
    add("| No call's heap above its text's needs (2 × length + 1 for the output, length + 1 for the text copy, "
        "length + 3 for the word frame) plus the trie | every call, 64- and 32-bit | every call, 64- and 32-bit "
        "| %s |" % verdict(verdicts["heap"]))
    add("| In the 32-bit build, at most %d minor page faults per 1 KB call (average over 1,000 calls, "
        "`getrusage`) | %s | %s | %s |"
        % (FAULTS_TARGET, faults_text(faults["builtin"]), faults_text(faults["file"]), verdict(verdicts["faults"])))
    add("| The tool as a whole process on 1 KB of prose at least %d× faster than a process of libhyphen doing "
        "the same | %s | | %s |" % (PROCESS_TARGET, ratio_text(process_ratio), verdict(verdicts["process"])))
    add("")

    add("## Time per call (native, 64-bit)")
    add("")
    add("![Time per call against text length, log axes](call_time.svg)")
    add("")
    add("| Text | Ours, built-in set | Ours, pattern file | libhyphen | Ratio, built-in | Ratio, file | "
        "Throughput, ours built-in | Throughput, libhyphen |")
    add("|---|---|---|---|---|---|---|---|")
    for n in LENGTHS:
        b, f, t = ours(native, "builtin", n), ours(native, "file", n), theirs(n)
        add("| %s | %s | %s | %s | %s | %s | %s | %s |"
            % (size_name(n), time_text(b), time_text(f), time_text(t), ratio_text(divide(t, b)),
               ratio_text(divide(t, f)), throughput_text(n, b), throughput_text(n, t)))
    add("")
    add("A ratio is libhyphen's time over ours: how many times faster our call is.")
    add("")

    add("## Where the time of a call goes")
    add("")
    add("Each part timed alone on the engine functions that the call runs, natively. \"Host and copies\" is "
        "what the whole call takes beyond the three parts: the host's conversions of the text in and out, "
        "the module heap's blocks for the text, the output and the word frame, and the call context.")
    add("")
    build = {s: native.seconds("ours/parts/trie_build/%s" % s) for s, _ in SOURCES}
    release = {s: native.seconds("ours/parts/trie_release/%s" % s) for s, _ in SOURCES}
    add("| Text | Trie build (built-in / file) | Text walk | Trie release (built-in / file) | "
        "Host and copies (built-in) | libhyphen load | libhyphen hyphenation | libhyphen free |")
    add("|---|---|---|---|---|---|---|---|")
    load, free = native.seconds("libhyphen/parts/load"), native.seconds("libhyphen/parts/free")
    for n in LENGTHS:
        walk = native.seconds("ours/parts/text_walk/%d" % n)
        rest = None
        if None not in (walk, build["builtin"], release["builtin"]):
            rest = max(ours(native, "builtin", n) - build["builtin"] - walk - release["builtin"], 0.0)
        add("| %s | %s / %s | %s | %s / %s | %s | %s | %s | %s |"
            % (size_name(n), time_text(build["builtin"]), time_text(build["file"]), time_text(walk),
               time_text(release["builtin"]), time_text(release["file"]), time_text(rest), time_text(load),
               time_text(native.seconds("libhyphen/parts/hyphenate/%d" % n)), time_text(free)))
    add("")
    if None not in build.values():
        needed = {s: theirs(small) / CALL_TARGET_1K[s] for s, _ in SOURCES}
        left = {s: max(needed[s] - (ours(native, s, small) - build[s]), 0.0) for s, _ in SOURCES}
        add("On a 1 KB text the trie build is %.0f%% of the call (%.0f%% from the pattern file). For %d× the "
            "whole 1 KB call from the built-in set may take at most %s, and for %d× from the pattern file %s "
            "(libhyphen's %s over each). Beside the walk, the release and the host, that leaves the trie build "
            "%s from the built-in set (now %s) and %s from the pattern file (now %s)."
            % (build["builtin"] / ours(native, "builtin", small) * 100, build["file"] / ours(native, "file", small) * 100,
               CALL_TARGET_1K["builtin"], time_text(needed["builtin"]), CALL_TARGET_1K["file"],
               time_text(needed["file"]), time_text(theirs(small)), time_text(left["builtin"]),
               time_text(build["builtin"]), time_text(left["file"]), time_text(build["file"])))
        add("")

    add("## 32-bit")
    add("")
    add("The plug-in itself is 32-bit. Debian ships neither libbenchmark nor libhyphen for i386, so the "
        "32-bit figures come from `bench/call_timing`, the same calls timed by a small loop with "
        "`std::chrono::steady_clock` (fastest of the repetitions), built with `-m32`. **They stand next to "
        "the native 64-bit libhyphen's figures, from the Google Benchmark run of the same session: the "
        "ratios in this table compare a 32-bit build with a 64-bit one.** The same program built natively "
        "gives the middle columns, so that the two builds compare by one method.")
    add("")
    add("| Text | Ours 32-bit, built-in | Ours 32-bit, file | Ours 64-bit (same program), built-in | "
        "libhyphen (64-bit) | Ratio, 32-bit built-in to 64-bit libhyphen |")
    add("|---|---|---|---|---|---|")
    for n in LENGTHS:
        b32 = ours(timing32, "builtin", n)
        add("| %s | %s | %s | %s | %s | %s |"
            % (size_name(n), time_text(b32), time_text(ours(timing32, "file", n)),
               time_text(ours(timing64, "builtin", n)), time_text(theirs(n)), ratio_text(divide(theirs(n), b32))))
    add("")

    add("Minor page faults per 1 KB call, averaged over 1,000 calls after a first one (`getrusage`): %s "
        "from the built-in set and %s from the pattern file in the 32-bit build, %s and %s natively. Node "
        "storage comes in chunks of 32 KiB, below every threshold at which an allocator maps a block fresh, "
        "so the heap keeps its pages from call to call."
        % (faults_text(faults["builtin"]), faults_text(faults["file"]),
           faults_text(timing64.entries.get("ours/call/builtin/%d" % small, {}).get("minorFaultsPerCall")),
           faults_text(timing64.entries.get("ours/call/file/%d" % small, {}).get("minorFaultsPerCall"))))
    add("")

    add("## The tool as a whole process")
    add("")
    add("`syllabix -e latin-1` on the 1 KB text from standard input, beside `bench/libhyphen_process`, which "
        "loads the same dictionary, hyphenates standard input the same way and writes the same bytes (checked "
        "before the timing). Each started by Python's `subprocess.run` with the text on a pipe, interleaved; "
        "the fastest of the runs. `/bin/true`, started the same way, shows what starting a process costs here. "
        "The tool links its C++ runtime statically.")
    add("")
    add("| Process | Time | libhyphen's over it |")
    add("|---|---|---|")
    for key, label in (("tool", "`syllabix -e latin-1`"), ("libhyphen", "`libhyphen_process`"),
                       ("true", "`/bin/true`")):
        add("| %s | %s | %s |" % (label, time_text(process.get(key)),
                                  "" if key == "libhyphen" else ratio_text(divide(process.get("libhyphen"), process.get(key)))))
    add("")

    # Figures of bench/set_open_benchmark, which this page's run does not make.
    add('## Opening a named set')
    add('')
    add("The library opens its named sets from set images (`library/sets/images/*.set`, the format in `engine/set_image.h`): the trie's nodes depth first, so that the build appends each node and never searches, after the whole image is checked. `bench/set_open_benchmark` measures it, side by side in one run (rounds interleaved, medians); these figures are from a machine with a load average of 35 on 15 CPUs, so the ratios mean more than the times:")
    add('')
    add('| Set | Patterns | Image, gzip -9 | From the image | From a table of patterns |')
    add('|---|---|---|---|---|')
    add('| builtin | 5,719 | 26,086 B, 14,561 B | 159 us (27.9 ns a pattern) | 155 us (27.1 ns) |')
    add('| de-1996 | 35,056 | 148,396 B, 79,869 B | 3,312 us (94.5 ns) | 4,677 us (133.4 ns) |')
    add('| de-1996, heap pages kept | | | 597 us (17.0 ns) | 1,850 us (52.8 ns) |')
    add('')
    add("The de-1996 table of 35,057 `const char*` slots was 392,907 bytes of source; its image is 148,396 bytes (79,869 gzipped, where the plain pattern list is about 116 KB). Most of a first open is the kernel giving the trie's 7 MB of fresh pages (55,065 nodes of 128 bytes): with the pages kept, the build itself costs 0.63x the built-in table's time a pattern; with fresh pages it costs 3.4x. The tool with `--set de-1996` on 1 KB of prose as a whole process takes 5.2 ms against 29.1 ms for `libhyphen_process` with a dictionary of the same patterns (5.6x; `/bin/true` takes 0.8 ms). A more compact node for wide alphabets would take the rest; it changes the word walk and the automaton.")
    add("")
    add("For download, the web package fetches each set packed (`library/sets/images/NAME.pack`, the format in `engine/set_image_pack.h`): the image's sections coded by an adaptive binary range coder, each value under its node's context (its depth, its symbol, its parent's symbol, its previous sibling), which `syllabix_open_memory` unpacks byte for byte and then opens as above. de-1996 packs to 53,342 bytes, 53,383 gzipped (gzip finds nothing more; the image gzipped is 79,869). By stream, coded against the image's sections gzipped: node shapes 13,553 B (17,849), child symbols 19,822 B (32,084), record lists 19,065 B (26,311), priority lists 828 B (925). `bench/set_open_benchmark` unpacks de-1996 in 4.4 ms and unpacks and opens it in 4.9 ms, against 0.58 ms to open its .set (8.6x; medians of 201 interleaved rounds, pages kept, load average 46 on 15 CPUs; 4.0 ms to unpack on a quieter run). The unpacking is one chain of about 750,000 binary decisions, each waiting on the one before; WebAssembly should take about twice as long.")
    add("")

    add("## Instructions of one 1 KB call")
    add("")
    add("Counted by `valgrind --tool=callgrind`, which is stable on a noisy machine: a program makes exactly "
        "one 1 KB call and `--toggle-collect` counts that call alone (with `LD_BIND_NOW=1`, so that no lazy "
        "symbol binding is counted). Ours: `Call` and everything below it, the host's conversions included. "
        "libhyphen: the load, the hyphenation of every word and the free.")
    add("")
    add("| Call | Instructions | libhyphen's over ours |")
    add("|---|---|---|")
    peer = callgrind.get("libhyphen_64")
    for key, label in (("ours_builtin_64", "ours, built-in set, 64-bit"), ("ours_file_64", "ours, pattern file, 64-bit"),
                       ("ours_builtin_32", "ours, built-in set, 32-bit"), ("ours_file_32", "ours, pattern file, 32-bit"),
                       ("libhyphen_64", "libhyphen, 64-bit")):
        count = callgrind.get(key)
        add("| %s | %s | %s |" % (label, bytes_text(count), "" if key == "libhyphen_64" else ratio_text(divide(peer, count))))
    add("")
    add("Instructions are not time: libhyphen's load spends much of its time in the allocator and in cache "
        "misses, which the count does not weigh.")
    add("")

    add("## Module heap of one call")
    add("")
    add("The peak of the module heap during one call (`moduleHeapStats().peakBytes` after `resetHeapPeak`), "
        "against its budget: 4 × length + 5 bytes for the output, the text copy and the word frame, plus the "
        "trie (every block the built trie holds).")
    add("")
    add("| Build | Text | Peak, built-in set | Peak, pattern file | Budget | Of which the trie |")
    add("|---|---|---|---|---|---|")
    for label, n, builtin_peak, file_peak, budget, trie in heap_rows:
        add("| %s | %s | %s | %s | %s | %s |"
            % (label, size_name(n), bytes_text(builtin_peak), bytes_text(file_peak), bytes_text(budget),
               bytes_text(trie)))
    add("")
    add("The budget is the smaller of the two sources' budgets; both sources build the same trie.")
    add("")

    ctx = native.context
    add("## The machine")
    add("")
    add("%s CPUs at %s MHz, load average %s at the start of the native run (%s). The machine was shared with "
        "other work; the fastest of the repetitions is the least disturbed figure."
        % (ctx.get("num_cpus", "?"), ctx.get("mhz_per_cpu", "?"),
           " ".join("%.1f" % v for v in ctx.get("load_avg", [])) or "?", ctx.get("date", "?")))
    add("")

    os.makedirs(args.docs, exist_ok=True)
    with open(os.path.join(args.docs, "performance.md"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    series = [
        ("ours 64-bit, built-in", "#1f77b4", False, [(n, ours(native, "builtin", n)) for n in LENGTHS]),
        ("ours 64-bit, file", "#2ca02c", False, [(n, ours(native, "file", n)) for n in LENGTHS]),
        ("libhyphen (64-bit)", "#d62728", False, [(n, theirs(n)) for n in LENGTHS]),
        ("ours 32-bit, built-in", "#1f77b4", True, [(n, ours(timing32, "builtin", n)) for n in LENGTHS]),
        ("ours 32-bit, file", "#2ca02c", True, [(n, ours(timing32, "file", n)) for n in LENGTHS]),
    ]
    with open(os.path.join(args.docs, "call_time.svg"), "w", encoding="utf-8") as f:
        f.write(call_time_svg(series))

    print("1 KB call: %.1fx (built-in), %.1fx (file) faster than libhyphen; target at least %dx and %dx: %s"
          % (call_ratio["builtin"], call_ratio["file"], CALL_TARGET_1K["builtin"], CALL_TARGET_1K["file"],
             "target met" if verdicts["call"] else "TARGET MISSED"))
    print("32-bit minor page faults per 1 KB call: %s (built-in), %s (file); target at most %d: %s"
          % (faults_text(faults["builtin"]), faults_text(faults["file"]), FAULTS_TARGET,
             "target met" if verdicts["faults"] else "TARGET MISSED"))
    print("whole process on 1 KB: %.2fx libhyphen's; target at least %dx: %s"
          % (process_ratio or 0, PROCESS_TARGET, "target met" if verdicts["process"] else "TARGET MISSED"))
    print("10 MB throughput: %.2fx (built-in), %.2fx (file) libhyphen's; target at least %dx: %s"
          % (throughput_ratio["builtin"], throughput_ratio["file"], THROUGHPUT_TARGET,
             "target met" if verdicts["throughput"] else "TARGET MISSED"))
    print("heap of every call within its budget: %s" % ("target met" if verdicts["heap"] else "TARGET MISSED"))
    print("1 KB call instructions: ours %s (built-in, 64-bit), libhyphen %s"
          % (bytes_text(callgrind.get("ours_builtin_64")), bytes_text(peer)))
    print("wrote %s and %s" % (os.path.join(args.docs, "performance.md"), os.path.join(args.docs, "call_time.svg")))
    return 0 if all(verdicts.values()) else 3


if __name__ == "__main__":
    sys.exit(main())
