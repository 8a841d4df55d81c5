"""German hyphenation with Liang's method (TeX's), on the Syllabix library.

Two faces on one engine:

- ``Pyphen``: pyphen's interface, so that a program switches with one line
  (``import syllabix as pyphen``, or ``from syllabix import Pyphen``);
- ``Hyphenator``: whole texts and HTML pages, as the ``syllabix`` tool
  hyphenates them.

Both take the named sets of the library (``SETS``); a pattern set is opened
once, is immutable, and one object may be used from many threads. What has
no set here, another language or a libhyphen dictionary, goes to the real
pyphen when it is installed (found on sys.path, never through the name
``pyphen``, which a program may have given to this module), so that a
program that puts this module in pyphen's place loses nothing.
"""

import math
import os
import sys
from _thread import RLock, allocate_lock

from ._syllabix import PatternSet, library_version, open_file, open_memory, open_named

# The module's version is its library's: one build of both.
__version__ = VERSION = library_version()

__all__ = ("Pyphen", "Hyphenator", "LANGUAGES", "SETS", "UnknownLanguage", "language_fallback", "DataInt")

#: The library's named sets.
SETS = ("builtin", "de-1901", "de-1996", "de-ch-1901")

# Language codes, as pyphen names them, and the named set of each. Today's
# spelling (1996, revised 2006) for German, Austrian and the other German
# of Germany's neighbours; Swiss German (de_CH, and de_LI, which writes as
# Switzerland does) takes the Swiss set, which writes ss for ß; the
# spelling of 1901 by its own codes. LANGUAGES is these and pyphen's.
GERMAN_LANGUAGES = {
    "de": "de-1996",
    "de_DE": "de-1996",
    "de_AT": "de-1996",
    "de_BE": "de-1996",
    "de_LU": "de-1996",
    "de_1996": "de-1996",
    "de_DE_1996": "de-1996",
    "de_AT_1996": "de-1996",
    "de_1901": "de-1901",
    "de_DE_1901": "de-1901",
    "de_AT_1901": "de-1901",
    "de_CH": "de-ch-1901",
    "de_LI": "de-ch-1901",
    "de_CH_1901": "de-ch-1901",
    "gsw": "de-ch-1901",
}

_GERMAN_LOWERCASE = {name.lower(): name for name in GERMAN_LANGUAGES}

# pyphen's names that only pyphen's own objects serve: taken from the real
# pyphen when it is installed.
_PYPHEN_ONLY = ("HyphDict", "AlternativeParser", "hdcache", "parse", "parse_hex", "dictionaries_root")


class UnknownLanguage(KeyError, ValueError):
    """No set for the language: a KeyError as pyphen's, and a ValueError."""

    def __str__(self):
        return Exception.__str__(self)


class DataInt(int):
    """An int with the ``data`` of pyphen's positions: None for a standard
    break, as every break of a set here is; pyphen's own positions carry
    libhyphen's non-standard breaks (``ck`` to ``k-k``) in it."""

    def __new__(cls, value, data=None, reference=None):
        number = int.__new__(cls, value)
        number.data = reference.data if isinstance(reference, DataInt) else data
        return number


# --- The real pyphen -------------------------------------------------------

# The real pyphen: None until looked for, then the module or False. Found
# once, under the lock, which is reentrant: a pyphen on sys.path that is
# this module again asks for it while it is looked for, and gets None.
_real_pyphen = None
_real_pyphen_lock = RLock()
_searching = False


def _load_real_pyphen():
    """pyphen as installed, loaded under a name of its own; None when there is none.

    A module named pyphen in sys.modules that is not this one is taken as it
    is. Otherwise each entry of sys.path is searched, skipping this package
    and anything that turns out to be it again under another name.
    """
    loaded = sys.modules.get("pyphen")
    if loaded is not None and getattr(loaded, "Pyphen", Pyphen) is not Pyphen:
        return loaded
    from importlib.machinery import PathFinder
    from importlib.util import module_from_spec, spec_from_file_location

    ours = os.path.realpath(os.path.dirname(os.path.abspath(__file__)))
    private = __name__ + "._pyphen"
    for entry in sys.path:
        found = PathFinder.find_spec("pyphen", [entry or os.curdir])
        if found is None or found.origin is None or not found.origin.endswith(".py"):
            continue
        if os.path.realpath(os.path.dirname(found.origin)) == ours:
            continue
        renamed = spec_from_file_location(private, found.origin,
                                          submodule_search_locations=found.submodule_search_locations)
        module = module_from_spec(renamed)
        sys.modules[private] = module
        try:
            renamed.loader.exec_module(module)
        except Exception:  # a pyphen that can't start (no dictionaries): look on
            module = None
        if module is not None and getattr(module, "Pyphen", Pyphen) is not Pyphen:
            return module
        del sys.modules[private]
    return None


def _pyphen():
    """The real pyphen, or None."""
    global _real_pyphen, _searching
    if _real_pyphen is None:
        with _real_pyphen_lock:
            if _real_pyphen is None:
                if _searching:
                    return None
                _searching = True
                try:
                    _real_pyphen = _load_real_pyphen() or False
                finally:
                    _searching = False
    return _real_pyphen or None


def __getattr__(name):
    # LANGUAGES is made when first asked for: it needs the real pyphen, whose
    # start costs more than this module's.
    if name in ("LANGUAGES", "LANGUAGES_LOWERCASE"):
        real = _pyphen()
        languages = dict(real.LANGUAGES) if real is not None else {}
        languages.update(GERMAN_LANGUAGES)
        made = {"LANGUAGES": languages, "LANGUAGES_LOWERCASE": {code.lower(): code for code in languages}}
        if _real_pyphen is not None:  # kept once the search is over
            globals().update(made)
        return made[name]
    if name in _PYPHEN_ONLY and _pyphen() is not None:
        return getattr(_pyphen(), name)
    raise AttributeError("module %r has no attribute %r" % (__name__, name))


# --- Languages ----------------------------------------------------------------

def _german_fallback(language):
    """The code of GERMAN_LANGUAGES that serves language, or None."""
    parts = language.replace("-", "_").lower().split("_")
    while parts:
        code = "_".join(parts)
        if code in _GERMAN_LOWERCASE:
            return _GERMAN_LOWERCASE[code]
        parts.pop()
    return None


def language_fallback(language):
    """The code of LANGUAGES that serves language, or None.

    As pyphen's: "-" and "_" alike, any case, and the code shortened from
    its end until it is known ("de-DE-x-foo" gives "de_DE"). German codes
    are served by the sets here, the others by the real pyphen when it is
    installed; None when neither has the language.
    """
    code = _german_fallback(language)
    if code is None and _pyphen() is not None:
        code = _pyphen().language_fallback(language)
    return code


# --- Opening sets ---------------------------------------------------------------

# Sets opened by Pyphen with cache=True, by name or by file, as pyphen keeps
# its dictionaries; the lock makes one open of each when threads race. (The
# lock of _thread: importing threading would cost more than the module's
# own start.)
_opened = {}
_opened_lock = allocate_lock()


def _open(key, opener, argument, cache):
    if not cache:
        return opener(argument)
    with _opened_lock:
        patterns = _opened.get(key)
        if patterns is None:
            patterns = _opened[key] = opener(argument)
        return patterns


def dictionary_patterns(path):
    """The patterns of a libhyphen dictionary as pyphen reads them, one a line.

    Every level in one (the compound level of hyph_de_DE.dic with the
    rest), a later pattern of the same letters in place of an earlier one,
    ^^hh as its character, the digits where pyphen puts them; a
    non-standard break keeps its place and loses its change. In UTF-8, for
    open_memory.
    """
    import re  # here: the module's start needs no re

    hex_character, pattern_part = re.compile(r"\^{2}([0-9a-f]{2})"), re.compile(r"(\d?)(\D?)")
    patterns = {}
    with open(path, "rb") as stream:
        charset = stream.readline().strip().decode("ascii")
        if charset.lower() == "microsoft-cp1251":
            charset = "cp1251"
        for line in stream:
            line = line.decode(charset).strip()
            if not line or line.startswith(("%", "#", "LEFTHYPHENMIN", "RIGHTHYPHENMIN",
                                            "COMPOUNDLEFTHYPHENMIN", "COMPOUNDRIGHTHYPHENMIN")):
                continue
            line = hex_character.sub(lambda found: chr(int(found.group(1), 16)), line)
            if "/" in line and "=" in line:
                line = line.split("/", 1)[0]
            # pyphen's reading: the k-th digit goes before the k-th letter
            # of the pattern's letters joined, so that "ab61la" (two digits
            # in a row) is a6b1la; a digit past the end is left out.
            parts = pattern_part.findall(line)
            letters = "".join(letter for _, letter in parts)
            values = [digit if digit != "0" else "" for digit, _ in parts][:len(letters) + 1]
            if any(values):
                patterns[letters] = "".join(value + letter for value, letter in zip(values, letters)) + \
                    (values[len(letters)] if len(values) > len(letters) else "")
    return ("\n".join(patterns.values()) + "\n").encode("utf-8")


def _open_dictionary(path):
    return open_memory(dictionary_patterns(path))


def _is_dictionary(path):
    return os.fsdecode(path).endswith(".dic")


_LOWEST_MINIMUM, _HIGHEST_MINIMUM = -2**31, 2**31 - 1


def _minimums(left, right):
    """Both minimums as the library takes them; ints in range as they are,
    without _minimum's calls, for the word calls (bench/python_benchmark.py)."""
    if (left.__class__ is int and right.__class__ is int and _LOWEST_MINIMUM <= left <= _HIGHEST_MINIMUM
            and _LOWEST_MINIMUM <= right <= _HIGHEST_MINIMUM):
        return left, right
    return _minimum(left), _minimum(right)


def _minimum(value):
    """pyphen's minimum as the library takes it: pyphen compares each break
    with it, so that 2.5 works as 3, and a huge one leaves no break."""
    try:
        value = math.ceil(value)
    except (OverflowError, ValueError):  # infinite, or not a number: no break
        value = -2**31 if value < 0 else 2**31 - 1
    return min(max(value, -2**31), 2**31 - 1)


def _without_surrogates(word):
    """The word with each lone surrogate as U+FFFD, which is no letter either."""
    return "".join("\ufffd" if "\ud800" <= character <= "\udfff" else character for character in word)


class Pyphen:
    """Hyphenation of words with pyphen's interface.

    ``Pyphen(lang="de_DE")`` takes the named set of a German language
    (GERMAN_LANGUAGES), and any other language of the real pyphen from it;
    ``Pyphen(filename=...)`` a libhyphen dictionary (``*.dic``) through the
    real pyphen, a named set by its name (a value of LANGUAGES), or a TeX
    file or list of patterns through the importer. left and right are the
    fewest letters before and after a break, read at every call. With cache
    (the default), each set is opened once and shared. Pyphen objects
    pickle: they open their set again, by name or file.
    """

    def __init__(self, filename=None, lang="de_DE", left=2, right=2, cache=True):
        self.left = left
        self.right = right
        self._cache = cache
        self._pyphen = None
        self.patterns = None
        if filename:
            path = os.fspath(filename)
            if isinstance(path, str) and path in SETS and not os.path.exists(path):
                self._source = (path, None)
                self.patterns = _open(("set", path), open_named, path, cache)
                return
            path = os.path.abspath(path)
            self._source = (path, None)
            if not _is_dictionary(path):
                self.patterns = _open(("file", path), open_file, path, cache)
            elif _pyphen() is not None:
                self._pyphen = _pyphen().Pyphen(filename=path, left=left, right=right, cache=cache)
            else:
                self.patterns = _open(("dictionary", path), _open_dictionary, path, cache)
            return
        self._source = (None, lang)
        code = _german_fallback(lang) if isinstance(lang, str) else None
        if code is not None:
            name = GERMAN_LANGUAGES[code]
            self.patterns = _open(("set", name), open_named, name, cache)
            return
        code = language_fallback(lang) if isinstance(lang, str) else None
        if code is None:
            raise UnknownLanguage(
                "no German set for the language %r, and %s" %
                (lang, "pyphen has none" if _pyphen() is not None else "pyphen is not installed"))
        self._pyphen = _pyphen().Pyphen(lang=code, left=left, right=right, cache=cache)

    # left and right as given; the library's limits of both are worked out
    # at the first word call after either changes, and kept, so that a word
    # call reads one attribute for them (bench/python_benchmark.py).
    @property
    def left(self):
        return self._left

    @left.setter
    def left(self, value):
        self._left = value
        self._limits = None

    @property
    def right(self):
        return self._right

    @right.setter
    def right(self, value):
        self._right = value
        self._limits = None

    def _minimum_limits(self):
        limits = self._limits = _minimums(self._left, self._right)
        return limits

    def __reduce__(self):
        filename, lang = self._source
        return type(self), (filename, lang, self.left, self.right, self._cache)

    @property
    def hd(self):
        """pyphen's dictionary, for a language or file that pyphen serves."""
        if self._pyphen is None:
            raise AttributeError("a set of the library has no pyphen dictionary (hd)")
        return self._pyphen.hd

    def _delegate(self):
        """The real pyphen's object, with this one's minimums."""
        self._pyphen.left, self._pyphen.right = self.left, self.right
        return self._pyphen

    def _breaks(self, word):
        left, right = self._limits or self._minimum_limits()
        try:
            return self.patterns.breaks(word, left, right)
        except UnicodeEncodeError:
            if not isinstance(word, str):
                raise
            # A lone surrogate, which pyphen lets through: it ends a word,
            # as any character that is no letter does.
            return self.patterns.breaks(_without_surrogates(word), left, right)

    def positions(self, word):
        """The positions where the word can be hyphenated, as pyphen's DataInt.

        For "Silbentrennung" that is [3, 6, 10].
        """
        if self._pyphen is not None:
            return self._delegate().positions(word)
        return [DataInt(position) for position in self._breaks(word)]

    def iterate(self, word):
        """Every way to hyphenate the word in two, the longest first part first."""
        if self._pyphen is not None:
            return self._delegate().iterate(word)
        return ((word[:position], word[position:]) for position in reversed(self._breaks(word)))

    def wrap(self, word, width, hyphen="-"):
        """The longest first part (with the hyphen) of at most width characters, and the rest.

        None when no break leaves a first part short enough.
        """
        width -= len(hyphen)
        for w1, w2 in self.iterate(word):
            if len(w1) <= width:
                return w1 + hyphen, w2
        return None

    def inserted(self, word, hyphen="-"):
        """The word with the hyphen at every break: "Sil-ben-tren-nung"."""
        if self._pyphen is not None:
            return self._delegate().inserted(word, hyphen)
        try:
            left, right = self._limits or self._minimum_limits()
            return self.patterns.hyphenate(word, hyphen, left, right)
        except UnicodeEncodeError:
            if not isinstance(word, str) or not isinstance(hyphen, str):
                raise
            ends = [0, *self._breaks(word), len(word)]
            return hyphen.join(word[start:end] for start, end in zip(ends, ends[1:]))

    __call__ = iterate


class Hyphenator:
    """Hyphenation of texts and HTML pages with a named set, as the tool does.

    set is one of SETS (``de-1996`` by default); left and right are the
    fewest letters before and after a break. A text may be as long as
    memory allows; a long one is hyphenated without the GIL. Hyphenators
    pickle: they open their set again by its name.
    """

    def __init__(self, set="de-1996", left=2, right=2):
        self.set = set
        self.patterns = _open(("set", set), open_named, set, True)
        self.left = left
        self.right = right

    def __reduce__(self):
        return type(self), (self.set, self.left, self.right)

    def breaks(self, word):
        """The offsets where a break goes in the word (or text), as a list of int."""
        return self.patterns.breaks(word, self.left, self.right)

    def hyphenate(self, text, hyphen="\u00ad"):
        """The text with the hyphen (by default the soft hyphen) at every break of its words."""
        return self.patterns.hyphenate(text, hyphen, self.left, self.right)

    def hyphenate_html(self, page, hyphen="&shy;"):
        """The HTML page with the hyphen, written as markup, at every break of its text.

        Tags, attributes, comments and the contents of script, style and the
        other raw-text elements stay as they are; a character reference of a
        letter counts as that letter; URLs and e-mail addresses stay whole.
        """
        return self.patterns.hyphenate_html(page, hyphen, self.left, self.right)
