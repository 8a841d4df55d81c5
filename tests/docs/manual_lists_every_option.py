"""The manual page describes the options that `syllabix --help` lists, with
the same value names, and no others; its --set names every set that --help
lists, and its EXIT STATUS the same statuses.

    python3 manual_lists_every_option.py SYLLABIX MANUAL_PAGE [RUNNER]

RUNNER runs SYLLABIX where it is not native (wine for syllabix.exe).
"""
import re
import shlex
import subprocess
import sys

from report import report

HELP_OPTION = re.compile(r"^  (?:-(\w), |    )--([\w-]+)(?: ([A-Z]+))?(?:\s|$)")
OPTION = re.compile(r"(?:-(\w), )?--([\w-]+)(?: ([A-Z]+))?")
FONT_MACROS = {".B", ".I", ".BR", ".BI", ".IR", ".IB", ".RB", ".RI"}


def plain(roff):
    """A line of the page as it reads: font changes and escapes undone."""
    roff = re.sub(r"\\f[BIRP]", "", roff)
    return (roff.replace("\\-", "-").replace("\\e", "\\").replace("\\(ss", "ß")
            .replace("\\(:a", "ä").replace("\\(:o", "ö").replace("\\(:u", "ü"))


def macro_text(line):
    """The text of a font macro line (.BR a b joins a and b), or of a text line."""
    words = line.split(None, 1)
    if words and words[0] in FONT_MACROS:
        arguments = shlex.split(words[1].replace("\\", "\\\\")) if len(words) > 1 else []
        joiner = " " if words[0] in (".B", ".I") else ""
        return plain(joiner.join(arguments))
    return plain(line)


def sections(page):
    """Each section's name and its lines."""
    found, name = {}, None
    for line in page.split("\n"):
        if line.startswith(".SH "):
            name = line[4:].strip().strip('"')
            found[name] = []
        elif name is not None:
            found[name].append(line)
    return found


def manual_options(lines):
    """(short, long, value) of each option tagged in OPTIONS, and each
    entry's text by its long names."""
    options, texts, index = set(), {}, 0
    while index < len(lines):
        if lines[index].strip() == ".TP" and index + 1 < len(lines):
            tag = macro_text(lines[index + 1])
            body = []
            index += 2
            while index < len(lines) and not lines[index].startswith((".TP", ".PP", ".SH")):
                body.append(macro_text(lines[index]))
                index += 1
            found = OPTION.findall(tag)
            options |= {(short or None, name, value or None) for short, name, value in found}
            for _, name, _ in found:
                texts[name] = " ".join(body)
        else:
            index += 1
    return options, texts


def main(syllabix, manual_page, *runner):
    help_text = subprocess.run([*runner, syllabix, "--help"], capture_output=True, text=True, check=True).stdout
    helped = {(short or None, name, value or None)
              for short, name, value in (HELP_OPTION.match(line).groups()
                                         for line in help_text.splitlines() if HELP_OPTION.match(line))}
    sets = re.findall(r"^  (\S+)  ", help_text.split("Pattern sets", 1)[1], re.M) if "Pattern sets" in help_text else []
    with open(manual_page, encoding="utf-8") as page:
        parts = sections(page.read())
    described, texts = manual_options(parts.get("OPTIONS", []))

    def shown(option):
        short, name, value = option
        return (f"-{short}, " if short else "") + f"--{name}" + (f" {value}" if value else "")

    problems = [f"--help lists {shown(option)}, the manual page does not" for option in sorted(helped - described, key=str)]
    problems += [f"the manual page describes {shown(option)}, --help does not"
                 for option in sorted(described - helped, key=str)]
    for name in sets:
        if not re.search(r"(?<![\w-])" + re.escape(name) + r"(?![\w-])", texts.get("set", "")):
            problems.append(f"--help lists the set {name}, the manual page's --set does not")
    statuses = set(re.findall(r"(?:Exit status:|;)\s*(\d)\s", " ".join(help_text.split())))
    exit_lines = parts.get("EXIT STATUS", [])
    manual_statuses = {macro_text(exit_lines[i + 1]).strip() for i, line in enumerate(exit_lines[:-1])
                       if line.strip() == ".TP"}
    if statuses != manual_statuses:
        problems.append(f"--help gives the exit statuses {sorted(statuses)}, the manual page {sorted(manual_statuses)}")
    return report(problems, helped and sets,
                  f"{len(helped)} options, {len(sets)} sets, statuses {sorted(statuses)}: {len(problems)} problems",
                  "no option or set found in --help: the help was not read")


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
