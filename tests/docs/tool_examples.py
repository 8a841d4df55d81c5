"""Every example session of the pages runs and prints what the page shows.

    python3 tool_examples.py TOOL_DIR PAGE...

In a fenced block, a line that starts with "$ " is a command (a line that
ends with a backslash goes on on the next), and the lines up to the next
command are what it prints, standard output and standard error together.
Each block runs in an empty folder of its own, its commands one after the
other in bash, with TOOL_DIR first on PATH.
"""
import os
import subprocess
import sys
import tempfile

from markdown_text import fenced_blocks
from report import report


def sessions(lines):
    """(command, the lines it prints) of each command of a block."""
    found, index = [], 0
    while index < len(lines):
        if not lines[index].startswith("$ "):
            index += 1
            continue
        command = lines[index][2:]
        while command.endswith("\\") and index + 1 < len(lines):
            index += 1
            command = command[:-1] + "\n" + lines[index]
        index += 1
        shown = []
        while index < len(lines) and not lines[index].startswith("$ "):
            shown.append(lines[index])
            index += 1
        found.append((command, shown))
    return found


def main(tool_dir, pages):
    environment = dict(os.environ, PATH=os.path.abspath(tool_dir) + os.pathsep + os.environ.get("PATH", ""),
                       LC_ALL="C.UTF-8")
    problems, run = [], 0
    for page in pages:
        with open(page, encoding="utf-8") as file:
            blocks = fenced_blocks(file.read())
        for number, _, lines in blocks:
            commands = sessions(lines)
            if not commands:
                continue
            with tempfile.TemporaryDirectory() as folder:
                for command, shown in commands:
                    run += 1
                    done = subprocess.run(["bash", "-c", command], cwd=folder, env=environment,
                                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                          stderr=subprocess.STDOUT, timeout=60)
                    printed = done.stdout.decode("utf-8", "backslashreplace").split("\n")
                    if printed[-1] == "":
                        printed.pop()
                    if printed != shown:
                        problems.append(f"{os.path.basename(page)}, the block of line {number}: $ {command}\n"
                                        + "  shown:\n" + "".join(f"    {line}\n" for line in shown)
                                        + "  printed:\n" + "".join(f"    {line}\n" for line in printed))
    return report(problems, run, f"{run} commands, {len(problems)} printed other than shown",
                  "no example found: the pages were not read")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]))
