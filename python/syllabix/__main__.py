"""python -m syllabix: the syllabix tool's text filter, on the module.

Hyphenates each TEXT, each on its own output line, or each file of -f, or
standard input when neither is given, with the tool's options for it:
--hyphen, --set, --patterns, --left-min, --right-min, --encoding, --html.
Bytes pass as they are; in UTF-8 mode invalid UTF-8 is refused with its
byte offset and status 2, before anything of the piece that holds it is
written. Standard input is taken as each read gives it and cut after its
last line end, and the output is flushed whenever no more input is
waiting, so that `tail -f log | python -m syllabix` answers each line.

Exit status: 0 done, 1 a file can't be opened, read or written, 2 a usage
error or invalid input.
"""

import argparse
import os
import signal
import sys

from . import SETS, open_file, open_named

exit_ok, exit_failure, exit_usage = 0, 1, 2
block_bytes = 64 * 1024


class Failure(Exception):
    """A message for standard error, and the exit status."""

    def __init__(self, message, status):
        super().__init__(message)
        self.status = status


def minimum(value):
    number = int(value)
    if not -2**31 <= number < 2**31:
        raise argparse.ArgumentTypeError("%s is out of range (-2147483648 to 2147483647)" % value)
    return number


def parse_arguments(argv):
    parser = argparse.ArgumentParser(
        prog="python -m syllabix",
        description="Hyphenate German text: each TEXT, each file of -f, or standard input.")
    parser.add_argument("texts", nargs="*", metavar="TEXT")
    parser.add_argument("-c", "--hyphen", metavar="STRING",
                        help="the hyphen put at every break (default +; with --html, &shy;)")
    source = parser.add_mutually_exclusive_group()
    source.add_argument("--set", choices=SETS, help="a built-in set (default: builtin)")
    source.add_argument("-p", "--patterns", metavar="FILE", help="a pattern file, read as the plug-in reads it")
    parser.add_argument("-l", "--left-min", type=minimum, default=2, metavar="N",
                        help="fewest letters before a break (default 2)")
    parser.add_argument("-r", "--right-min", type=minimum, default=2, metavar="N",
                        help="fewest letters after a break (default 2)")
    parser.add_argument("-e", "--encoding", choices=("utf-8", "latin-1"), default="utf-8",
                        help="of the input, the output and the hyphen (default utf-8)")
    parser.add_argument("--html", action="store_true", help="hyphenate only the text of an HTML page")
    parser.add_argument("-f", "--file", action="append", default=[], metavar="FILE", dest="files",
                        help="hyphenate FILE (may be repeated; - is standard input)")
    arguments = parser.parse_args(argv)
    if arguments.hyphen == "":
        parser.error("--hyphen takes a string that is not empty")
    if arguments.texts and arguments.files:
        parser.error("TEXT arguments and --file exclude each other")
    return arguments


class Filter:
    """One run: the set, the hyphen and the minimums, and where output goes."""

    def __init__(self, arguments, out):
        self.latin1 = arguments.encoding == "latin-1"
        self.html = arguments.html
        hyphen = arguments.hyphen if arguments.hyphen is not None else ("&shy;" if self.html else "+")
        self.hyphen = os.fsencode(hyphen)
        self.left = arguments.left_min
        self.right = arguments.right_min
        self.out = out
        try:
            if arguments.patterns is not None:
                self.patterns = open_file(arguments.patterns, imported=False)
            else:
                self.patterns = open_named(arguments.set or "builtin")
        except OSError as error:
            raise Failure("Error: %s" % error.strerror, exit_failure)
        except MemoryError:
            raise Failure("Error: out of memory", exit_failure)
        except ValueError as error:
            raise Failure("Error: %s" % error, exit_usage)

    def hyphenated(self, piece, name, offset):
        """The piece hyphenated; offset is where it starts in its input."""
        try:
            if self.html:
                return self.patterns.hyphenate_html(piece, self.hyphen, self.left, self.right, self.latin1)
            return self.patterns.hyphenate(piece, self.hyphen, self.left, self.right, self.latin1)
        except MemoryError:
            raise Failure("Error: out of memory", exit_failure)
        except ValueError as error:
            if self.latin1:
                raise Failure("Error: %s" % error, exit_usage)
            try:
                self.hyphen.decode("utf-8")
                piece.decode("utf-8")
            except UnicodeDecodeError as bad:
                where = "the hyphen" if bad.object is self.hyphen else name
                start = bad.start + (offset if where == name else 0)
                raise Failure("Error: invalid UTF-8 at byte offset %d of %s (0x%02X)"
                              % (start, where, bad.object[bad.start]), exit_usage)
            raise Failure("Error: %s" % error, exit_usage)

    def write(self, data, flush=False):
        try:
            self.out.write(data)
            if flush:
                self.out.flush()
        except OSError as error:
            raise Failure("Error: can't write standard output: %s" % (error.strerror or error), exit_failure)

    def stream(self, descriptor, name):
        """Everything the descriptor gives: text piece by piece, a page whole."""
        pending = []
        consumed = 0
        while True:
            try:
                block = os.read(descriptor, block_bytes)
            except OSError as error:
                raise Failure("Error: can't read %s: %s" % (name, error.strerror), exit_failure)
            if self.html:
                if block:
                    pending.append(block)
                    continue
                self.write(self.hyphenated(b"".join(pending), name, 0), flush=True)
                return
            pending.append(block)
            if block and b"\n" not in block and sum(map(len, pending)) <= block_bytes:
                continue
            text = b"".join(pending)
            # Cut after the last line end; a long run without one after its
            # last space. What follows waits for the next read.
            cut = len(text) if not block else text.rfind(b"\n") + 1
            if cut == 0 and len(text) > block_bytes:
                cut = max(text.rfind(b" "), text.rfind(b"\t")) + 1
            self.write(self.hyphenated(text[:cut], name, consumed))
            consumed += cut
            pending = [text[cut:]]
            if not block:
                self.write(b"", flush=True)
                return
            if len(block) < block_bytes:
                self.write(b"", flush=True)


def run(arguments, out):
    hyphenation = Filter(arguments, out)
    if arguments.texts:
        for text in arguments.texts:
            hyphenation.write(hyphenation.hyphenated(os.fsencode(text), "a text argument", 0) + b"\n")
        hyphenation.write(b"", flush=True)
        return
    for path in arguments.files or ["-"]:
        if path == "-":
            hyphenation.stream(0, "standard input")
            continue
        try:
            descriptor = os.open(path, os.O_RDONLY)
        except OSError as error:
            raise Failure("Error: can't open %s: %s" % (path, error.strerror), exit_failure)
        try:
            hyphenation.stream(descriptor, path)
        finally:
            os.close(descriptor)


def main(argv=None):
    # A reader that stops (`| head`) ends the filter as it ends the tool,
    # without a message.
    if hasattr(signal, "SIGPIPE"):
        signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    arguments = parse_arguments(argv)
    try:
        run(arguments, sys.stdout.buffer)
    except Failure as failure:
        sys.stderr.write("syllabix: %s\n" % failure)
        return failure.status
    except KeyboardInterrupt:
        return 128 + signal.SIGINT
    return exit_ok


if __name__ == "__main__":
    sys.exit(main())
