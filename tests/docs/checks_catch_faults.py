"""The documentation checks catch what they are for: a broken link or
anchor, a test name read with the wrong file, an option the manual page
lacks or names with another value.

    python3 checks_catch_faults.py SYLLABIX MANUAL_PAGE
"""
import contextlib
import io
import os
import re
import sys
import tempfile

import bad_input_tests_exist
import links_resolve
import manual_lists_every_option

failures = []


def expect(what, condition):
    if not condition:
        failures.append(what)


def run(check, *arguments):
    printed = io.StringIO()
    with contextlib.redirect_stdout(printed):
        status = check(*arguments)
    return status, printed.getvalue()


def broken_links_are_named():
    with tempfile.TemporaryDirectory() as top:
        os.makedirs(os.path.join(top, "docs"))
        with open(os.path.join(top, "docs", "page.md"), "w", encoding="utf-8") as page:
            page.write("# A page\n\n## Über `die` Sache\n\n## Über die Sache\n")
        with open(os.path.join(top, "README.md"), "w", encoding="utf-8") as readme:
            readme.write("[good](docs/page.md#über-die-sache-1) [also](docs/page.md#a-page) [web](https://x.org/y)\n"
                         "[missing](docs/none.md) [no heading](docs/page.md#nothing) [self](#also-missing)\n"
                         "`[in code](docs/none.md)`\n\n```\n[in a block](docs/none.md)\n```\n"
                         "[ref]: docs/gone.md\n<img src=\"docs/page.md\">\n")
        status, printed = run(links_resolve.main, top)
        named = sorted(re.findall(r"README\.md:\d+: (\S+):", printed))
        expect("links: the broken ones are named, and only they",
               status == 1 and named == ["#also-missing", "docs/gone.md", "docs/none.md", "docs/page.md#nothing"])


def test_names_take_their_files():
    page = ("- Tests: `Cases/Suite.Test/One`, `.../Two` (tests/a_test.cpp); `Other.Name` and\n"
            "`docs_check` (tests/b_test.cpp), `/dev/zero`, `Lone.Test`\n"
            "```\n`Not.Read`\n```\n- `.../Orphan`\n")
    named = bad_input_tests_exist.named_tests(page)
    expect("bad input: names with their files", named == [
        (1, "Cases/Suite.Test/One", "tests/a_test.cpp"),
        (1, "Cases/Suite.Test/Two", "tests/a_test.cpp"),
        (1, "Other.Name", None),
        (2, "docs_check", "tests/b_test.cpp"),
        (2, "Lone.Test", None),
        (6, ".../Orphan", None),
    ])


def manual_without_an_option_fails(syllabix, manual_page):
    with open(manual_page, encoding="utf-8") as page:
        text = page.read()
    # --html's entry gone, and -p's value named otherwise.
    doctored = re.sub(r"\.TP\n\.B \\-\\-html\n.*?(?=\.TP)", "", text, flags=re.S)
    doctored = doctored.replace('\\-\\-patterns " \\fIFILE\\fR"', '\\-\\-patterns " \\fIPATH\\fR"')
    expect("manual: the doctored page differs", doctored.count(".TP") < text.count(".TP") and "PATH" in doctored)
    with tempfile.NamedTemporaryFile("w", suffix=".1", encoding="utf-8", delete=False) as copy:
        copy.write(doctored)
    try:
        status, printed = run(manual_lists_every_option.main, syllabix, copy.name)
    finally:
        os.unlink(copy.name)
    expect("manual: a missing option and another value name are named",
           status == 1 and "--help lists --html, the manual page does not" in printed
           and "the manual page describes -p, --patterns PATH, --help does not" in printed)


if __name__ == "__main__":
    broken_links_are_named()
    test_names_take_their_files()
    manual_without_an_option_fails(sys.argv[1], sys.argv[2])
    for failure in failures:
        print("FAILED:", failure)
    sys.exit(1 if failures else 0)
