#!/usr/bin/env python3
"""Random pages for html_browser_test.sh: misnested formatting (deep
enough for the adoption agency's limits), stray table tags, headings,
select and template contents, unclosed elements and deep nesting, with lang
and class="donthyphenate" here and there (written out or with character
references), around German words, some with the author's soft hyphen
(&shy without its semicolon too). The same seed gives the same page.

    python3 random_pages.py OUT-FOLDER SEED...
"""
import random
import sys

WORDS = ["Kinder", "Silbentrennung", "Donaudampfschiff", "Bibliothek", "Fensterbank", "Zeitung",
         "Hausaufgabe", "Regenschirm", "Taschenlampe", "Wochenende", "Sil&shybentrennung", "Fenster&shy;bank",
         "Donau&shydampfschiff"]
ELEMENTS = ["p", "div", "span", "b", "i", "em", "strong", "code", "kbd", "samp", "var", "a", "u", "s",
            "small", "font", "nobr", "table", "tbody", "tr", "td", "th", "caption", "colgroup", "ul", "li",
            "pre", "h1", "h2", "h3", "h4", "h5", "h6", "section", "blockquote", "button", "select", "option",
            "optgroup", "template", "object", "hr", "input", "address", "dl", "dd", "dt"]
# Written as they are, or with character references that a browser decodes.
LANG_VALUES = {"de": ["de", "&#100;e", "d&#x65;"], "en": ["en", "&#101;n", "e&#x6E"], "fr": ["fr"], "de-AT": ["de-AT", "de&#45;AT"],
               "": [""]}
SKIPPING_CLASSES = ["donthyphenate", "dont&#104;yphenate", "&#x64;onthyphenate", "a&Tab;donthyphenate", "x&#32;donthyphenate",
                    "donthyphenate&shy", "dont&amp;hyphenate"]
FORMATTING = ["b", "i", "em", "strong", "code", "u", "s", "a", "font", "nobr"]
LANGS = ["de", "en", "fr", "de-AT", ""]


def attributes(rng):
    roll = rng.random()
    if roll < 0.25:
        return ' lang="%s"' % rng.choice(LANG_VALUES[rng.choice(LANGS)])
    if roll < 0.35:
        return ' class="%s"' % rng.choice(SKIPPING_CLASSES)
    return ""


def page(seed):
    rng = random.Random(seed)
    parts = ["<!DOCTYPE html>\n<html lang=\"de\"><head><meta charset=\"utf-8\"><title>Seite %d</title></head>"
             "<body><p>Silbentrennung und Donaudampfschiff</p>\n" % seed]
    opened = []
    for _ in range(rng.randint(40, 120)):
        roll = rng.random()
        if roll < 0.35:
            name = rng.choice(ELEMENTS)
            parts.append("<%s%s>" % (name, attributes(rng)))
            opened.append(name)
        elif roll < 0.55 and opened:
            # Mostly the innermost, sometimes another: misnested.
            name = opened.pop() if rng.random() < 0.6 else rng.choice(opened + ELEMENTS[:8])
            parts.append("</%s>" % name)
        elif roll < 0.57:
            parts.append("<div>" * 300 + rng.choice(["<code>", "<span lang=\"en\">", "<b class=\"donthyphenate\">"]) +
                         rng.choice(WORDS) + "</div>" * 300)
        elif roll < 0.60:
            # Formatting elements around blocks, ended from outside.
            outer = rng.choice(FORMATTING)
            inner = [rng.choice(FORMATTING) for _ in range(rng.randint(0, 6))]
            blocks = rng.choice(["div", "p", "section", "li"])
            depth = rng.randint(1, 11)
            parts.append("<%s%s>" % (outer, attributes(rng)) + "".join("<%s%s>" % (n, attributes(rng)) for n in inner) +
                         "<%s>" % blocks * depth + rng.choice(WORDS) + "</%s>" % outer + rng.choice(WORDS))
        else:
            parts.append(" ".join(rng.choice(WORDS) for _ in range(rng.randint(1, 3))) + rng.choice([" ", "\n", ""]))
    # A template left open would take the checker's script in with it.
    parts.append("</template>" * "".join(parts).count("<template") + "</body></html>\n")
    return "".join(parts)


if __name__ == "__main__":
    folder = sys.argv[1]
    for seed in sys.argv[2:]:
        with open("%s/random-%s.html" % (folder, seed), "w", encoding="utf-8") as out:
            out.write(page(int(seed)))
