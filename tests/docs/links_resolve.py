"""Every relative link in the tree's Markdown files names a file or folder
that exists, and a link to a heading of a Markdown page names one that the
page has.

    python3 links_resolve.py SOURCE_DIR
"""
import os
import re
import sys
import urllib.parse

from markdown_text import anchors, prose_lines, without_code_spans
from report import report

INLINE = re.compile(r"\]\(\s*<?([^)\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE = re.compile(r"^ {0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s|$)")
HTML = re.compile(r"\b(?:href|src)=\"([^\"]*)\"")
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:|^//")


def markdown_files(top):
    for folder, subfolders, files in os.walk(top):
        # Build trees (the test command's build/ among them), virtual
        # environments, npm's packages and hidden folders (.git) hold no
        # pages of ours.
        subfolders[:] = sorted(name for name in subfolders
                               if not name.startswith(".") and name != "node_modules"
                               and not (folder == top and name == "build")
                               and not any(os.path.exists(os.path.join(folder, name, marker))
                                           for marker in ("CMakeCache.txt", "pyvenv.cfg")))
        for name in sorted(files):
            if name.endswith(".md"):
                yield os.path.join(folder, name)


def links(text):
    for number, line in prose_lines(text):
        prose = without_code_spans(line)
        for pattern in (INLINE, REFERENCE, HTML):
            for match in pattern.finditer(prose):
                yield number, match.group(1)


def main(top):
    top = os.path.abspath(top)
    problems, checked, pages = [], 0, {}

    def anchors_of(path):
        if path not in pages:
            with open(path, encoding="utf-8") as page:
                pages[path] = anchors(page.read())
        return pages[path]

    for page in markdown_files(top):
        with open(page, encoding="utf-8") as file:
            text = file.read()
        shown = os.path.relpath(page, top)
        for number, target in links(text):
            if not target or SCHEME.match(target):
                continue
            checked += 1
            path, _, anchor = target.partition("#")
            path = urllib.parse.unquote(path)
            if not path:
                resolved = page
            elif path.startswith("/"):
                resolved = os.path.join(top, path.lstrip("/"))
            else:
                resolved = os.path.normpath(os.path.join(os.path.dirname(page), path))
            if not os.path.exists(resolved):
                problems.append(f"{shown}:{number}: {target}: no such file")
            elif not os.path.realpath(resolved).startswith(top + os.sep):
                problems.append(f"{shown}:{number}: {target}: outside the tree")
            elif anchor and resolved.endswith(".md") and anchor not in anchors_of(resolved):
                problems.append(f"{shown}:{number}: {target}: {os.path.relpath(resolved, top)} "
                                f"has no heading with the anchor #{anchor}")
    return report(problems, checked, f"{checked} relative links, {len(problems)} broken",
                  "no relative link found: the pages were not read")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
