"""Texts and pages: the Hyphenator and python -m syllabix against the tool,
fed through a pipe as users feed them."""

import subprocess
import sys
import threading

import pytest

import syllabix


def through(command, data):
    return subprocess.run(command, input=data, capture_output=True)


def module_command(*options):
    return [sys.executable, "-m", "syllabix", *options]


@pytest.mark.parametrize("options", [
    [],
    ["--set", "de-1996", "-c", "\u00ad"],
    ["--set", "de-ch-1901", "-c", "<wbr>", "-l", "3", "-r", "4"],
    ["--set", "de-1901", "-c", "-", "-l", "1", "-r", "1"],
    ["--html"],
    ["--html", "--set", "de-1996", "-c", "<wbr>"],
])
def test_the_module_filters_as_the_tool_does(tool, fortunes, pages, options):
    inputs = [fortunes.read_bytes()] + [page.read_bytes() for page in pages]
    for data in inputs:
        expected = through([tool, *options], data)
        assert expected.returncode == 0, expected.stderr
        got = through(module_command(*options), data)
        assert (got.returncode, got.stderr) == (0, b"")
        assert got.stdout == expected.stdout


def test_texts_files_and_latin1(tool, fortunes, tmp_path):
    latin1 = tmp_path / "latin1.txt"
    latin1.write_bytes(fortunes.read_text(encoding="utf-8").encode("latin-1", "replace"))
    for options in (["Silbentrennung", "Die Kinder spielen Fußball."],
                    ["-e", "latin-1", "-f", str(latin1), "-f", str(latin1)],
                    ["-f", str(fortunes), "-c", "=", "--set", "de-1996"]):
        expected = subprocess.run([tool, *options], capture_output=True, check=True).stdout
        assert subprocess.run(module_command(*options), capture_output=True, check=True).stdout == expected


@pytest.mark.parametrize("options, data, status, message", [
    ([], b"Kinder\nFu\xdfball\n", 2, b"syllabix: Error: invalid UTF-8 at byte offset 9 of standard input (0xDF)\n"),
    (["--html"], b"<p>Fu\xdfball</p>", 2, b"invalid UTF-8 at byte offset 5 of standard input"),
    (["-p", "/nonexistent.pat"], b"Kinder\n", 1, b"/nonexistent.pat: No such file or directory"),
    (["-f", "/nonexistent.txt"], b"", 1, b"can't open /nonexistent.txt"),
    (["--set", "de-2030"], b"Kinder\n", 2, b"invalid choice"),
    (["--set", "de-1996", "-p", "x.pat"], b"Kinder\n", 2, b"not allowed with"),
    (["-l", "2147483648"], b"Kinder\n", 2, b"out of range"),
])
def test_the_module_refuses(options, data, status, message):
    got = through(module_command(*options), data)
    assert got.returncode == status
    assert message in got.stderr
    assert got.stdout == b""


def test_a_line_is_answered_before_the_input_ends():
    # As `tail -f log | python -m syllabix`: each line comes back while the
    # pipe is still open.
    process = subprocess.Popen(module_command("-c", "-"), stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    try:
        for word, hyphenated in (b"Silbentrennung", b"Sil-ben-tren-nung"), (b"Kinder", b"Kin-der"):
            process.stdin.write(word + b"\n")
            process.stdin.flush()
            assert process.stdout.readline() == hyphenated + b"\n"
    finally:
        process.stdin.close()
        process.wait(timeout=30)
    assert process.returncode == 0


@pytest.mark.parametrize("name", ["builtin", "de-1996"])
def test_the_hyphenator_gives_the_tools_texts_and_pages(tool, fortunes, pages, name):
    hyphenator = syllabix.Hyphenator(name)
    text = fortunes.read_text(encoding="utf-8")
    expected = subprocess.run([tool, "--set", name, "-c", "\u00ad", "-f", str(fortunes)],
                              capture_output=True, check=True).stdout.decode("utf-8")
    assert hyphenator.hyphenate(text) == expected
    for page in pages:
        expected = subprocess.run([tool, "--set", name, "--html", "-f", str(page)],
                                  capture_output=True, check=True).stdout.decode("utf-8")
        hyphenated = hyphenator.hyphenate_html(page.read_text(encoding="utf-8"))
        assert hyphenated == expected
        assert hyphenated.replace("&shy;", "") == page.read_text(encoding="utf-8")


def test_a_reader_that_stops_ends_the_filter_as_it_ends_the_tool(tool):
    # As `python -m syllabix < big | head -1`: no message, the same end.
    data = "Silbentrennung ist schön\n".encode() * 400_000
    ends = []
    for command in ([tool], module_command()):
        process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)

        def feed(stream=process.stdin):
            try:
                stream.write(data)
                stream.close()
            except BrokenPipeError:
                pass

        feeder = threading.Thread(target=feed)
        feeder.start()
        assert process.stdout.readline() == "Sil+ben+tren+nung ist schön\n".encode()
        process.stdout.close()
        feeder.join(timeout=60)
        ends.append((process.wait(timeout=60), process.stderr.read()))
    assert ends[0] == ends[1]
    assert ends[1][1] == b""
