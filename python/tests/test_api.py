"""The module's interface as its users call it: pyphen's methods and their
return types, the languages, the Hyphenator, the errors, threads."""

import os
import pathlib
import subprocess
import sys
import threading
import time

import pytest

import syllabix

de = syllabix.Pyphen(lang="de_DE")
text_hyphenator = syllabix.Hyphenator()


def plain(hyphenated, hyphen="-"):
    return hyphenated.replace(hyphen, "")


# (call, expected): pyphen's methods on today's set; a word is written with
# its breaks and the call gets it without them.
@pytest.mark.parametrize("call, expected", [
    (lambda w: de.inserted(w), "Sil-ben-tren-nung"),
    (lambda w: de.inserted(w), "ÜBER-SET-ZUNG"),
    (lambda w: de.inserted(w), "Fens-ter"),
    (lambda w: de.inserted(w), "Fort-schritt"),
    (lambda w: de.inserted(w), "Deutsch-land"),
    (lambda w: de.inserted(w), "Kin-der€Hun-de"),
    (lambda w: de.inserted(w), ""),
    (lambda w: de.inserted(w, hyphen="\u00ad"), "Sil\u00adben\u00adtren\u00adnung"),
    (lambda w: de.inserted(w, "<->"), "Sil<->ben<->tren<->nung"),
    (lambda w: syllabix.Pyphen(lang="de", left=4, right=4).inserted(w), "Silben-tren-nung"),
    (lambda w: syllabix.Pyphen(lang="de", left=1, right=1).inserted(w), "A-der"),
    (lambda w: syllabix.Pyphen(lang="de", left=0, right=0).inserted(w), "A-der"),
    (lambda w: text_hyphenator.hyphenate(w), "Die Kin\u00adder spie\u00adlen Fuß\u00adball."),
    (lambda w: syllabix.Hyphenator("builtin", 4, 4).hyphenate(w, "+"), "Kinder spielen Fußball Silben+tren+nung"),
    # One word rule for texts and pages: ẞ counts as ß, and é is a letter
    # where the set has it (de-1996) and ends a word where it has not.
    (lambda w: syllabix.Hyphenator("de-1996").hyphenate(w, "-"), "STRA-ẞEN-BAHN Ca-fé-be-sit-zer"),
    (lambda w: syllabix.Hyphenator("de-1996").hyphenate_html(w, "-"), "<p>STRA-ẞEN-BAHN Ca-fé-be-sit-zer</p>"),
    (lambda w: syllabix.Hyphenator("builtin").hyphenate_html(w, "-"), "<p>Cafébe-sit-zer</p>"),
    (lambda w: text_hyphenator.hyphenate_html(w),
     "<p title='Silbentrennung'>&Uuml;ber&shy;set&shy;zung <b>Sil&shy;ben</b> www.silbentrennung.de"
     "<script>Silbentrennung</script>"),
], ids=lambda case: case if isinstance(case, str) else "")
def test_hyphenated_words(call, expected):
    hyphen = "-"
    for candidate in ("\u00ad", "<->", "+", "&shy;"):
        if candidate in expected:
            hyphen = candidate
    assert call(plain(expected, hyphen)) == expected


def test_pyphen_methods_and_types():
    word = "Silbentrennung"
    positions = de.positions(word)
    # pyphen's DataInt: an int with a data attribute, None for a standard break.
    assert positions == [3, 6, 10] and all(isinstance(p, int) and p.data is None for p in positions)
    assert [p + 1 for p in positions] == [4, 7, 11] and positions[0] < 4
    assert de.positions("Übersetzung") == [4, 7]  # code points, not bytes
    iterated = de.iterate(word)
    assert iter(iterated) is iterated
    assert list(iterated) == [("Silbentren", "nung"), ("Silben", "trennung"), ("Sil", "bentrennung")]
    assert list(de(word)) == list(de.iterate(word))
    assert de.wrap(word, 8) == ("Silben-", "trennung")
    assert de.wrap(word, 7, hyphen="--") == ("Sil--", "bentrennung")
    assert de.wrap(word, 3) is None
    assert de.wrap("Haus", 10) is None
    assert text_hyphenator.breaks("Die Kinder") == [7]
    # The minimums are read at each call, as pyphen's attributes are.
    changed = syllabix.Pyphen(lang="de_DE")
    changed.left = 4
    assert changed.inserted(word) == "Silben-tren-nung"


def test_bytes_in_bytes_out():
    patterns = syllabix.open_named("de-1996")
    assert patterns.hyphenate("Über".encode() + b"setzung", b"-") == "Über-set-zung".encode()
    assert patterns.hyphenate(b"\xdcbersetzung", b"-", latin1=True) == b"\xdcber-set-zung"
    assert patterns.breaks("Übersetzung".encode()) == [5, 8]
    assert text_hyphenator.hyphenate_html(b"<i>Silbentrennung</i>", b"&shy;") == b"<i>Sil&shy;ben&shy;tren&shy;nung</i>"


# The languages and the set each takes, told apart by "Fenster Strasse".
@pytest.mark.parametrize("lang, expected", [
    ("de", "Fens-ter Stras-se"),
    ("de_DE", "Fens-ter Stras-se"),
    ("de-de", "Fens-ter Stras-se"),
    ("DE_AT", "Fens-ter Stras-se"),
    ("de_DE_x_private", "Fens-ter Stras-se"),
    ("de_1996", "Fens-ter Stras-se"),
    ("de_1901", "Fen-ster Stra-sse"),
    ("de-AT-1901", "Fen-ster Stra-sse"),
    ("de_CH", "Fen-ster Stras-se"),
    ("gsw", "Fen-ster Stras-se"),
])
def test_languages(lang, expected):
    assert syllabix.Pyphen(lang=lang).inserted(plain(expected)) == expected
    assert syllabix.language_fallback(lang) in syllabix.LANGUAGES


def test_languages_name_sets():
    assert set(syllabix.GERMAN_LANGUAGES.values()) <= set(syllabix.SETS)
    for code, name in syllabix.GERMAN_LANGUAGES.items():
        assert syllabix.LANGUAGES[code] == name
        assert syllabix.Pyphen(lang=code).patterns is syllabix.Hyphenator(name).patterns
        # A value of LANGUAGES is a filename, as pyphen's are.
        assert syllabix.Pyphen(filename=syllabix.LANGUAGES[code]).patterns is syllabix.Hyphenator(name).patterns
    assert syllabix.language_fallback("fr_FR") is None


def test_cache():
    assert syllabix.Pyphen(lang="de").patterns is syllabix.Pyphen(lang="de_AT").patterns
    assert syllabix.Pyphen(lang="de", cache=False).patterns is not syllabix.Pyphen(lang="de").patterns


def test_pattern_files_through_the_importer(tmp_path):
    tex = pathlib.Path(__file__).resolve().parents[2] / "tests" / "data"
    from_tex = syllabix.Pyphen(filename=tex / "hyph-de-1996.tex")
    listed = tmp_path / "list.txt"
    listed.write_text("1ba\nn1n\n", encoding="utf-8")
    from_list = syllabix.Pyphen(filename=str(listed), left=1, right=1)
    assert from_tex.inserted("Fenster") == "Fens-ter"
    assert from_list.positions("Abbau") == [2]
    assert from_list.positions("Sonne") == [3]


# What goes wrong, and the exception it gives.
@pytest.mark.parametrize("call, exception, message", [
    (lambda tmp: syllabix.Pyphen(filename=tmp / "missing.dic"), FileNotFoundError, "missing.dic"),
    (lambda tmp: syllabix.Pyphen(filename=tmp), IsADirectoryError, "not a regular file"),
    (lambda tmp: syllabix.Pyphen(filename="/dev/null"), OSError, "not a regular file"),
    (lambda tmp: syllabix.Pyphen(filename=write(tmp / "empty.txt", b"")), ValueError, "empty.txt"),
    (lambda tmp: syllabix.Pyphen(filename=write(tmp / "nothing.txt", b"abc\nde\n")), ValueError, "nothing.txt"),
    (lambda tmp: syllabix.Pyphen(filename=sys.executable), ValueError, "is not a text file (a control character"),
    (lambda tmp: syllabix.Pyphen(filename=write(tmp / "german.pat", powershell_capture(b"\xe41b\n\xf61c\n\xdf1d\n"))),
     ValueError, "looks mis-decoded: its \xf7 \u2580 were \xf6 \xdf, read in code page 850"),
    (lambda tmp: syllabix.Pyphen(lang="fr"), KeyError, "no German set for the language 'fr', and pyphen has none"),
    (lambda tmp: syllabix.Pyphen(lang="fr"), ValueError, "fr"),
    (lambda tmp: syllabix.Pyphen(lang=None), syllabix.UnknownLanguage, "None"),
    (lambda tmp: syllabix.Hyphenator(set="de-2030"), ValueError, 'no pattern set is named "de-2030"'),
    (lambda tmp: text_hyphenator.hyphenate(b"Fu\xdfball", b"-"), ValueError, "invalid UTF-8 at byte offset 2"),
    (lambda tmp: text_hyphenator.hyphenate(b"Fussball", b"\xad"), ValueError, "of the hyphen"),
    (lambda tmp: text_hyphenator.hyphenate_html(b"<p>\xff</p>", b"-"), ValueError, "byte offset 3 of the page"),
    (lambda tmp: text_hyphenator.hyphenate("Fu\udcdfball"), UnicodeEncodeError, "surrogates"),
    (lambda tmp: syllabix.open_named("de-1996").breaks("Kinder", latin1=True), TypeError, "latin1=True takes bytes"),
    (lambda tmp: text_hyphenator.patterns.hyphenate("Kinder", "-", latin1=True), TypeError, "not str"),
    (lambda tmp: text_hyphenator.patterns.hyphenate_html("Kinder", "-", latin1=True), TypeError, "not str"),
    (lambda tmp: de.inserted(b"Fussball"), TypeError, "both be str or both be bytes"),
    (lambda tmp: de.positions(17), TypeError, "must be str or bytes"),
    (lambda tmp: syllabix.Hyphenator(left=2**31).hyphenate("Haus"), OverflowError, ""),
], ids=lambda case: case.__name__ if isinstance(case, type) else "")
def test_errors(tmp_path, call, exception, message):
    with pytest.raises(exception) as raised:
        call(tmp_path)
    assert message in str(raised.value)


def test_memory_that_runs_out_is_a_memory_error():
    # In a process whose address space has little room left, the set does
    # not fit.
    program = (
        "import resource, syllabix\n"
        "size = int(open('/proc/self/statm').read().split()[0]) * resource.getpagesize()\n"
        "resource.setrlimit(resource.RLIMIT_AS, (size + (4 << 20), resource.RLIM_INFINITY))\n"
        "try:\n"
        "    syllabix.Pyphen(lang='de_DE')\n"
        "except MemoryError as error:\n"
        "    print(error)\n")
    run = subprocess.run([sys.executable, "-c", program], capture_output=True, text=True, timeout=60)
    assert (run.returncode, run.stdout, run.stderr) == (0, "out of memory while building the patterns of de-1996\n", "")


def write(path, content):
    path.write_bytes(content)
    return path


def powershell_capture(pattern_file):
    """A pattern file as PowerShell 5's > captures it: read in code page 850, written in UTF-16 with CR LF."""
    return ("\ufeff" + pattern_file.decode("cp850").replace("\n", "\r\n")).encode("utf-16-le")


def test_a_long_text_releases_the_gil():
    # While one thread hyphenates a long text, another keeps running; with
    # the GIL held it would stop for the whole call.
    text = "Donaudampfschifffahrtsgesellschaft Silbentrennung " * 200_000
    gaps, done = [], threading.Event()
    took = []

    def hyphenate():
        started = time.perf_counter()
        text_hyphenator.hyphenate(text)
        took.append(time.perf_counter() - started)
        done.set()

    worker = threading.Thread(target=hyphenate)
    last = time.perf_counter()
    worker.start()
    while not done.is_set():
        now = time.perf_counter()
        gaps.append(now - last)
        last = now
    worker.join()
    assert took[0] > 0.05, "the text is too short to tell"
    assert max(gaps) < took[0] / 2


def test_one_object_from_many_threads(ngerman):
    words = ngerman.read_text(encoding="utf-8").split("\n")[:40_000]
    expected = [de.inserted(word) for word in words]
    text = "\n".join(words)
    page = "<p>" + "</p>\n<p>".join(words) + "</p>"
    expected_page = "<p>" + "</p>\n<p>".join(expected) + "</p>"
    results, failures = {}, []

    def work(number):
        try:
            # Word by word, and whole texts and pages long enough to run
            # without the GIL.
            results[number] = ([de.inserted(word) for word in words],
                               text_hyphenator.hyphenate(text, "-"),
                               text_hyphenator.hyphenate_html(page, "-"))
        except Exception as error:  # reported below
            failures.append(error)

    threads = [threading.Thread(target=work, args=(n,)) for n in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert not failures
    assert len(results) == 8
    for by_word, whole, whole_page in results.values():
        assert by_word == expected
        assert whole == "\n".join(expected)
        assert whole_page == expected_page


def test_one_build_for_every_python():
    assert os.path.basename(syllabix._syllabix.__file__).endswith(".abi3.so")
    assert syllabix.library_version() == syllabix.__version__
    from importlib.metadata import version
    assert version("syllabix") == syllabix.__version__


def test_the_examples_of_the_page(capsys):
    # docs/python.md: the first example prints what its comment says, and
    # each line of the Hyphenator's example gives its comment's value.
    page = (pathlib.Path(__file__).resolve().parents[2] / "docs" / "python.md").read_text(encoding="utf-8")
    blocks = [block.split("```")[0] for block in page.split("```python\n")[1:]]
    first, switching, texts = blocks[:3]
    exec(first, {})
    assert capsys.readouterr().out == first.rsplit("# ", 1)[1]
    exec(switching, {})
    names = {"syllabix": syllabix}
    checked = 0
    for line in texts.splitlines():
        code, _, comment = line.partition("#")
        if "=" in code.split("(")[0]:
            exec(code, names)
        elif comment.strip().startswith(("'", "[")):
            assert repr(eval(code, names)) == comment.strip()
            checked += 1
    assert checked == 3
