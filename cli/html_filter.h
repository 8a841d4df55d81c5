// --html: hyphenates the text of an HTML page and nothing else.
//
// The page is read as a browser's tokenizer reads it, as far as breaks
// need: tags with their attributes, comments, the doctype, CDATA sections
// (inside svg and math; elsewhere "<![CDATA[" opens a bogus comment that
// ends at the next '>'), and the contents of the raw-text elements
// (script, style, textarea, title, xmp, iframe, noembed, noframes,
// noscript; plaintext to the end) stay as they are, and each separates
// words. A script ends where a browser ends it, through the escaped and
// double-escaped states that "<!--" and "<script" open inside it; a
// comment ends at "-->" or "--!>" ("<!-->" and "<!--->" are whole, and
// "<!--!>" goes on). In the text, a character reference of a letter closed
// by its semicolon (&Uuml; &#220; &#xDC;) counts as that letter and stays
// written as it was; any other reference is a separator and is never
// broken into. A run of text without white space that holds "://", "@" or
// "www." (a URL, an e-mail address), written out or as references
// (info&#64;firma.de), gets no break.
//
// The engine sees one byte for each character of the text (the letter, or
// a space) and one space for each stretch of markup; beside each byte the
// filter keeps where its source ends, and writes the source bytes as they
// came with the hyphen at each break. Deleting the hyphens gives the page
// back byte for byte.
//
// It streams as the text filter does (see text_filter.h): a tag, reference
// or character cut by a read waits for the next, and the output is the same
// for every way of cutting the input into reads. In UTF-8 mode every byte
// of the page is checked, markup included; invalid UTF-8 ends the run with
// its byte offset before anything of the read that holds it is written.
// Memory is bounded by the read size and the run's longestWord: a run of
// text without white space of more bytes than that gets no break.
#pragma once

#include <cstdio>
#include <string>

#include "cli/hyphenation_run.h"
#include "cli/text_encoding.h"
#include "cli/text_filter.h"

namespace syllabix::cli {

// A TextFilterFunction. hyphen is written as it is, as markup: `&shy;`,
// `<wbr>` or a character.
int filterHtml(const HyphenationRun& run, TextEncoding encoding, ByteSource& source, const std::string& inputName,
               std::FILE* out, const FilterLimits& limits, const std::string& hyphen);

// The same with any engine that writes hyphenMarker at each break; it reads
// and writes no module-wide state, so threads may each run one.
int filterHtmlWith(const TextHyphenator& engine, TextEncoding encoding, ByteSource& source,
                   const std::string& inputName, std::FILE* out, const FilterLimits& limits,
                   const std::string& hyphen);

}  // namespace syllabix::cli
