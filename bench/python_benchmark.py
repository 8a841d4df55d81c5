"""The Python module beside pyphen, in one run.

1. inserted() on every word of the ngerman list: syllabix.Pyphen(lang="de_DE")
   (the de-1996 set) against pyphen with the same patterns, the libhyphen
   dictionary that libhyphen's substrings.pl makes of hyph-de-1996.tex's
   (bench/tex_pattern_list.pl), as library_benchmark's. Each side starts
   with an empty word cache; the best of the rounds counts; the target is
   at least 60 times pyphen's speed.
2. Importing the module and opening its set, syllabix.Pyphen(lang="de_DE"),
   against importing pyphen and its first Pyphen(lang="de_DE") (Debian's
   hyph_de_DE.dic), each in fresh interpreters; the median counts.

Run with the interpreter that has both modules, after the python stage:

    build/python/venv/bin/python bench/python_benchmark.py
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

import pyphen

import syllabix

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def de_1996_dictionary(substrings, folder):
    """libhyphen's dictionary of hyph-de-1996.tex's patterns, as bench/ prepares it for library_benchmark."""
    patterns, dictionary = os.path.join(folder, "de-1996.pat"), os.path.join(folder, "hyph_de_1996.dic")
    subprocess.run(["perl", os.path.join(top, "bench", "tex_pattern_list.pl"),
                    os.path.join(top, "tests", "data", "hyph-de-1996.tex"), patterns], check=True)
    subprocess.run(["perl", substrings, patterns, dictionary, "ISO8859-1", "2", "2"], check=True,
                   stdout=subprocess.DEVNULL)
    return dictionary


def best_pass(make, words, rounds):
    """The fastest of rounds passes of inserted() over the words, each with a fresh object."""
    best, results = None, None
    for _ in range(rounds):
        hyphenator = make()
        inserted = hyphenator.inserted
        started = time.perf_counter()
        results = [inserted(word) for word in words]
        took = time.perf_counter() - started
        best = took if best is None else min(best, took)
    return best, results


def median_start(statement, runs):
    """The median time of statement in a fresh interpreter, by its own clock."""
    program = "import time\nstarted = time.perf_counter()\n%s\nprint(time.perf_counter() - started)" % statement
    times = [float(subprocess.run([sys.executable, "-c", program], capture_output=True, check=True, text=True).stdout)
             for _ in range(runs)]
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--substrings", default="/usr/share/libhyphen/substrings.pl")
    parser.add_argument("--words", default="/usr/share/dict/ngerman")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--starts", type=int, default=15)
    arguments = parser.parse_args()

    with open(arguments.words, encoding="utf-8") as stream:
        words = stream.read().splitlines()
    with tempfile.TemporaryDirectory() as folder:
        dictionary = de_1996_dictionary(arguments.substrings, folder)
        ours, our_words = best_pass(lambda: syllabix.Pyphen(lang="de_DE", cache=False), words, arguments.rounds)
        theirs, their_words = best_pass(lambda: pyphen.Pyphen(filename=dictionary, cache=False), words,
                                        arguments.rounds)
    differing = sum(1 for a, b in zip(our_words, their_words) if a != b)
    print("inserted() on %d ngerman words, de-1996 (best of %d):" % (len(words), arguments.rounds))
    print("  syllabix  %8.1f ms  %6.2f us a word" % (ours * 1e3, ours * 1e6 / len(words)))
    print("  pyphen    %8.1f ms  %6.2f us a word" % (theirs * 1e3, theirs * 1e6 / len(words)))
    print("  syllabix is %.1fx faster (target at least 60); %d words differ" % (theirs / ours, differing))

    our_start = median_start("import syllabix\nsyllabix.Pyphen(lang='de_DE')", arguments.starts)
    their_start = median_start("import pyphen\npyphen.Pyphen(lang='de_DE')", arguments.starts)
    print("import and the first Pyphen(lang='de_DE') (median of %d fresh interpreters):" % arguments.starts)
    print("  syllabix  %8.2f ms" % (our_start * 1e3))
    print("  pyphen    %8.2f ms" % (their_start * 1e3))
    print("  syllabix is %.1fx faster" % (their_start / our_start))


if __name__ == "__main__":
    main()
