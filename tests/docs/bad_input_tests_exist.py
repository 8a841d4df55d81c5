"""Every test that docs/bad-input.md names exists, and a GoogleTest name is
defined in the file named after it.

    python3 bad_input_tests_exist.py SOURCE_DIR CTEST BUILD_DIR

The known tests are those `ctest -N` lists in BUILD_DIR, and the Windows
list of tests/windows/CMakeLists.txt, which runs under wine only. In the
page, `Suite.Test`, `Prefix/Suite.Test/Parameter` and `.../Parameter` (the
name before it with its last part replaced) are GoogleTest names; a
lower-case name with underscores (`include_flow`) is a CTest name. A name
belongs to the first file named after it on its line ("(tests/x_test.cpp)"),
and `.../Parameter` to the name before it on its line.
"""
import fnmatch
import json
import os
import re
import subprocess
import sys

from markdown_text import prose_lines
from report import report

GOOGLE_TEST = re.compile(r"^(?:(\w+)/)?([A-Z]\w*)\.([A-Z]\w*)(?:/([\w*]+))?$")
RELATIVE = re.compile(r"^\.\.\./([\w*]+)$")
CTEST_NAME = re.compile(r"^[a-z][a-z0-9]*(?:_[a-z0-9]+)+(?:\.[a-z0-9_]+)?$")
TOKEN = re.compile(r"`([^`]+)`|\b((?:tests|fuzz)/[\w/.-]+\.(?:cpp|h|sh|py|cmake))\b")


def known_tests(ctest, build_dir, source_dir):
    """CTest's names, and each GoogleTest program's own names of its tests
    (CTest names a parameter by its value where GoogleTest gives an index)."""
    listing = subprocess.run([ctest, "--show-only=json-v1"], cwd=build_dir, capture_output=True,
                             text=True, check=True)
    tests = json.loads(listing.stdout)["tests"]
    names = {test["name"] for test in tests}
    programs = sorted({test["command"][0] for test in tests
                       if any(word.startswith("--gtest_filter=") for word in test.get("command", []))})
    for program in programs:
        listed = subprocess.run([program, "--gtest_list_tests"], capture_output=True, text=True, check=True)
        suite = ""
        for line in listed.stdout.splitlines():
            if not line.startswith(" "):
                suite = line.split("#")[0].strip()
            else:
                names.add(suite + line.split("#")[0].strip())
    with open(os.path.join(source_dir, "tests/windows/CMakeLists.txt"), encoding="utf-8") as windows:
        names |= set(re.findall(r"(?:add_test\(NAME|syllabix_wine_test\()\s*([\w.]+)", windows.read()))
    return names


def named_tests(text):
    """(line number, name, file or None) of every test name on the page."""
    named = []
    for number, line in prose_lines(text):
        pending, previous = [], None
        for span, path in TOKEN.findall(line):
            if path:
                named.extend((number, name, path) for name in pending)
                pending = []
                continue
            relative = RELATIVE.match(span)
            if relative and previous:
                prefix, suite, test, _ = GOOGLE_TEST.match(previous).groups()
                span = (f"{prefix}/" if prefix else "") + f"{suite}.{test}/{relative.group(1)}"
            elif relative:
                named.append((number, span, None))  # reported: nothing before it
                continue
            if GOOGLE_TEST.match(span):
                previous = span
                pending.append(span)
            elif CTEST_NAME.match(span):
                pending.append(span)
        named.extend((number, name, None) for name in pending)
    return named


def defined_in(name, path, source_dir):
    """What of a GoogleTest name the file lacks, or None."""
    with open(os.path.join(source_dir, path), encoding="utf-8") as source:
        text = source.read()
    prefix, suite, test, parameter = GOOGLE_TEST.match(name).groups()
    words = [suite, test] + ([prefix] if prefix else [])
    missing = [word for word in words if not re.search(r"\b" + re.escape(word) + r"\b", text)]
    # A parameter's name may be made from a value (hostValues for HostValues).
    if parameter and not parameter.isdigit() and "*" not in parameter \
            and not re.search(r"\b" + re.escape(parameter) + r"\b", text, re.I):
        missing.append(parameter)
    return ", ".join(missing) or None


def main(source_dir, ctest, build_dir):
    page = os.path.join(source_dir, "docs/bad-input.md")
    with open(page, encoding="utf-8") as file:
        named = named_tests(file.read())
    known = known_tests(ctest, build_dir, source_dir)
    problems = []
    for number, name, path in named:
        where = f"docs/bad-input.md:{number}: {name}"
        if name.startswith("..."):
            problems.append(f"{where}: no full name before it on its line")
            continue
        if not fnmatch.filter(known, name):
            problems.append(f"{where}: no such test")
        if path is None:
            continue
        if not os.path.isfile(os.path.join(source_dir, path)):
            problems.append(f"{where}: {path} does not exist")
        elif GOOGLE_TEST.match(name):
            missing = defined_in(name, path, source_dir)
            if missing:
                problems.append(f"{where}: {path} does not name {missing}")
    return report(problems, named, f"{len(named)} tests named, {len(problems)} problems",
                  "docs/bad-input.md names no test: the page was not read")


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
