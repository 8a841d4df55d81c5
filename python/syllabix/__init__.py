"""German hyphenation with Liang's method (TeX's), on the Syllabix library.

Two faces on one engine:

- ``Pyphen``: pyphen's interface, so that a program switches with one line
  (``import syllabix as pyphen``, or ``from syllabix import Pyphen``);
- ``Hyphenator``: whole texts and HTML pages, as the ``syllabix`` tool
  hyphenates them.

Both take the named sets of the library (``SETS``); a pattern set is opened
once, is immutable, and one object may be used from many threads.
"""

import os
from _thread import allocate_lock

from ._syllabix import PatternSet, library_version, open_file, open_named

# The module's version is its library's: one build of both.
__version__ = VERSION = library_version()

__all__ = ("Pyphen", "Hyphenator", "LANGUAGES", "SETS", "UnknownLanguage", "language_fallback")

#: The library's named sets.
SETS = ("builtin", "de-1901", "de-1996", "de-ch-1901")

#: Language codes, as pyphen names them, and the named set of each. Today's
#: spelling (1996, revised 2006) for German, Austrian and the other German
#: of Germany's neighbours; Swiss German (de_CH, and de_LI, which writes as
#: Switzerland does) takes the Swiss set, which writes ss for ß; the
#: spelling of 1901 by its own codes.
LANGUAGES = {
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

_LANGUAGES_LOWERCASE = {name.lower(): name for name in LANGUAGES}


class UnknownLanguage(KeyError, ValueError):
    """No set for the language: a KeyError as pyphen's, and a ValueError."""

    def __str__(self):
        return Exception.__str__(self)


def language_fallback(language):
    """The code of LANGUAGES that serves language, or None.

    As pyphen's: "-" and "_" alike, any case, and the code shortened from
    its end until it is known ("de-DE-x-foo" gives "de_DE").
    """
    parts = language.replace("-", "_").lower().split("_")
    while parts:
        code = "_".join(parts)
        if code in _LANGUAGES_LOWERCASE:
            return _LANGUAGES_LOWERCASE[code]
        parts.pop()
    return None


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


def _set_of_language(lang):
    code = language_fallback(lang) if isinstance(lang, str) else None
    if code is None:
        raise UnknownLanguage(
            "no German set for the language %r; known: %s" % (lang, ", ".join(sorted(LANGUAGES))))
    return LANGUAGES[code]


class Pyphen:
    """Hyphenation of words with pyphen's interface.

    ``Pyphen(lang="de_DE")`` takes the named set of the language
    (LANGUAGES); ``Pyphen(filename=...)`` a pattern file through the
    importer: a libhyphen dictionary (``hyph_de_DE.dic``), a TeX file
    (``hyph-de-1996.tex``) or a list of patterns. left and right are the
    fewest letters before and after a break. With cache (the default), each
    set is opened once and shared.
    """

    def __init__(self, filename=None, lang="de_DE", left=2, right=2, cache=True):
        if filename:
            path = os.fspath(filename)
            self.patterns = _open(("file", path), open_file, path, cache)
        else:
            name = _set_of_language(lang)
            self.patterns = _open(("set", name), open_named, name, cache)
        self.left = left
        self.right = right

    def positions(self, word):
        """The positions where the word can be hyphenated, as a list of int.

        For "Silbentrennung" that is [3, 6, 10].
        """
        return self.patterns.breaks(word, self.left, self.right)

    def iterate(self, word):
        """Every way to hyphenate the word in two, the longest first part first."""
        for position in reversed(self.positions(word)):
            yield word[:position], word[position:]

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
        return self.patterns.hyphenate(word, hyphen, self.left, self.right)

    __call__ = iterate


class Hyphenator:
    """Hyphenation of texts and HTML pages with a named set, as the tool does.

    set is one of SETS (``de-1996`` by default); left and right are the
    fewest letters before and after a break. A text may be as long as
    memory allows; a long one is hyphenated without the GIL.
    """

    def __init__(self, set="de-1996", left=2, right=2):
        self.set = set
        self.patterns = _open(("set", set), open_named, set, True)
        self.left = left
        self.right = right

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
