"""What the release test reads out of the unpacked release's documents.

  release_documents.py names FOLDER        every file authors-guide.html and
                                           README.txt name is in FOLDER, and
                                           syllabix.html names nothing of Unix
  release_documents.py steps FOLDER OUT    the guide's cmd.exe steps as
                                           OUT/steps.bat and OUT/expected,
                                           its Lingo with results as
                                           OUT/guide-N.ls, README.txt's
                                           steps as OUT/readme.ls

Prints each problem and exits 1 if there is one.
"""
import html
import os
import re
import sys

PROMPT = "C:\\Syllabix>"
FILE_NAME = re.compile(r"^(?:[\w.-]+[\\/])*[\w-]+(?:\.[\w-]+)*\.(?:x32|exe|dll|html|md|txt|pat|ls|tex|dic|zip|sh|cpp|h|1|py|cmake)$")
FOLDER_NAME = re.compile(r"^[\w-]+\\$")
# Named by the guide as found elsewhere: Windows' own libraries, TeX's and
# LibreOffice's pattern files, and what is published beside the zip.
ELSEWHERE = {"cmd.exe", "KERNEL32.dll", "USER32.dll", "msvcrt.dll", "hyph-de-1996.tex", "hyph_de_DE.dic", "dehypht.tex",
             "tex/generic/hyph-utf8/patterns/tex/hyph-de-1996.tex"}
# Named by the guide as the author's own files, for an example.
YOURS = {"brief.txt"}
# The word the guide writes for any set's name, as in patterns\NAME.pat.
PLACEHOLDER = re.compile(r"(?:^|[\\/])NAME\.\w+$")
# What the guide must not send a Windows author to.
FORBIDDEN = ["bash", "/proc", "tail -f", "tests/data", "/usr/", "build/", "cmake", "man syllabix", "printf"]
# What syllabix.html, the tool's manual in the zip, must not name: a Unix
# shell's prompt and commands, Unix paths, signals and file kinds, Unix
# keys, the source tree, and the options this build lacks.
MANUAL_FORBIDDEN = [r"^\$ ", r"\bprintf\b", r"\bcat\b", r"\bman\b", r"/proc\b", r"/dev/", r"/usr/", r"~/",
                    r"SIGPIPE", r"\bsignal\b", r"symlink", r"hard link", r"\bFIFO\b", r"\bowner\b", r"Ctrl-D",
                    r"\bdocs/", r"source tree", r"hyphen\(3\)", r"--epub", r"\bEPUB\b"]


def read(path):
    """The text of a file, its CR LF line ends read as LF."""
    with open(path, encoding="utf-8", newline="") as file:
        return file.read().replace("\r\n", "\n")


def blocks(page, kind):
    pattern = r'<pre class="%s"><code>(.*?)</code></pre>' % kind
    return [html.unescape(block) for block in re.findall(pattern, page, re.S)]


def guide_steps(page):
    """[(command, [expected output lines])] of every cmd block, in order."""
    steps = []
    for block in blocks(page, "cmd"):
        for line in block.rstrip("\n").split("\n"):
            if line.startswith(PROMPT):
                steps.append((line[len(PROMPT):], []))
            elif steps:
                steps[-1][1].append(line)
            else:
                raise SystemExit("a cmd block does not start with the prompt %s: %r" % (PROMPT, line))
    return steps


def made_by(command):
    """The files a command line writes: -o FILE, >FILE, >>FILE, copy's target."""
    words = command.split()
    made = {words[i + 1] for i, word in enumerate(words[:-1]) if word == "-o"}
    made |= {m.group(1) for m in re.finditer(r">>?\s*([^\s>]+)", command)}
    if words[:2] == ["copy", "/b"]:
        made.add([w for w in words if not w.startswith(">")][-1])
    return made - {"nul"}


def check_names(folder):
    problems = []
    present = set()
    for root, _, files in os.walk(folder):
        for name in files:
            present.add(os.path.relpath(os.path.join(root, name), folder).replace(os.sep, "/"))
    basenames = {path.rsplit("/", 1)[-1] for path in present}
    folders = {path.rsplit("/", 1)[0] + "/" for path in present if "/" in path}

    page = read(os.path.join(folder, "authors-guide.html"))
    text = html.unescape(re.sub(r"<[^>]*>", " ", re.sub(r"<(style|head)\b.*?</\1>", "", page, flags=re.S)))
    for phrase in FORBIDDEN:
        if phrase in text:
            problems.append("authors-guide.html mentions %r" % phrase)
    made = set()
    for block in blocks(page, "cmd") + blocks(page, "text"):
        for line in block.split("\n"):
            made |= made_by(line[len(PROMPT):] if line.startswith(PROMPT) else line)
    spans = [html.unescape(span) for span in re.findall(r"<code>(.*?)</code>", page, re.S)]
    for span in spans:
        made |= made_by(span)
    readme = read(os.path.join(folder, "README.txt"))
    documents = [("authors-guide.html", word) for span in spans for word in span.split()]
    documents += [("README.txt", word.strip(".,:;()\"")) for word in readme.split()]
    zip_name = os.path.basename(os.path.normpath(folder)) + "-win32.zip"
    for document, word in documents:
        word = word.strip("\"")
        if FOLDER_NAME.match(word):
            if word[:-1] + "/" not in folders:
                problems.append("%s names the folder %s, which the release lacks" % (document, word))
            continue
        if not FILE_NAME.match(word) or word in made or word in ELSEWHERE or word in YOURS or word == zip_name \
                or PLACEHOLDER.search(word):
            continue
        path = word.replace("\\", "/")
        if path not in present and ("/" in path or path not in basenames):
            problems.append("%s names %s, which the release lacks" % (document, word))

    manual = read(os.path.join(folder, "syllabix.html"))
    manual_text = html.unescape(re.sub(r"<[^>]*>", "", re.sub(r"<(style|head)\b.*?</\1>", "", manual, flags=re.S)))
    for term in MANUAL_FORBIDDEN:
        for found in re.finditer(term, manual_text, re.M):
            line = manual_text.count("\n", 0, found.start()) + 1
            problems.append("syllabix.html names %r (%r, line %d of its text)" % (found.group(0), term, line))
    if PROMPT not in manual_text:
        problems.append("syllabix.html shows no command at the prompt %s" % PROMPT)
    return problems


def write_steps(folder, out):
    page = read(os.path.join(folder, "authors-guide.html"))
    steps = guide_steps(page)
    # cmd.exe reads a batch file in the console's code page, 437 or 850,
    # which hold the guide's letters at the same bytes.
    with open(os.path.join(out, "steps.bat"), "w", encoding="cp437", newline="\r\n") as batch:
        batch.write("@echo off\n")
        for number, (command, _) in enumerate(steps):
            batch.write("echo @@ %d\n%s\n" % (number, command))
    with open(os.path.join(out, "expected"), "w", encoding="utf-8", newline="\n") as expected:
        for number, (command, lines) in enumerate(steps):
            expected.write("@@ %d\n" % number + "".join(line + "\n" for line in lines))
    with open(os.path.join(out, "commands"), "w", encoding="utf-8", newline="\n") as commands:
        commands.write("".join(command + "\n" for command, _ in steps))
    scripts = [block for block in blocks(page, "lingo") if re.search(r'^\s*-- ".*"$', block, re.M)]
    for number, script in enumerate(scripts):
        with open(os.path.join(out, "guide-%d.ls" % number), "w", encoding="latin-1", newline="\r\n") as file:
            file.write(script)

    readme = read(os.path.join(folder, "README.txt"))
    calls = re.findall(r"^ +(put hyphenate\(.*\))$", readme, re.M)
    results = re.findall(r'^ +gives (".*")\.$', readme, re.M)
    problems = []
    if not re.search(r'^ +gSyllabix = new\(xtra "Syllabix"\)$', readme, re.M):
        problems.append("README.txt's steps make no instance")
    if not calls or len(calls) != len(results):
        problems.append("README.txt's steps: %d calls, %d results" % (len(calls), len(results)))
    with open(os.path.join(out, "readme.ls"), "w", encoding="latin-1", newline="\r\n") as file:
        file.write("".join("%s\n-- %s\n" % pair for pair in zip(calls, results)))
    print("%d cmd.exe steps, %d Lingo blocks with results, %d README.txt calls" % (len(steps), len(scripts), len(calls)))
    return problems


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "names":
        problems = check_names(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "steps":
        problems = write_steps(sys.argv[2], sys.argv[3])
    else:
        raise SystemExit(__doc__)
    for problem in problems:
        print("FAILED: " + problem, file=sys.stderr)
    sys.exit(1 if problems else 0)


main()
