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
// written as it was; "&shy" without its semicolon is a soft hyphen, as a
// browser reads it whatever follows; any other reference is a separator
// and is never broken into. In lang, xml:lang and class values the
// references are decoded as a browser decodes them before the value is
// read (class="dont&#104;yphenate"). A run of text without white space that holds "://", "@" or
// "www." (a URL, an e-mail address), written out or as references
// (info&#64;firma.de), gets no break.
//
// Text gets breaks where its language is German: the nearest lang or
// xml:lang of an open element (xml:lang first when an element has both),
// else the page's language of PageSettings. German is de and de-*, in any
// case, and with the Swiss set gsw and gsw-*; any other tag, the empty one
// too, leaves its text as written. The text of code, pre, kbd, samp, var,
// math and svg, and of any element of the class donthyphenate, gets no
// break, with everything inside it. Open elements are followed as a
// browser's tree builder does as far as this needs: an end tag closes the
// innermost open element of its name and all inside it (that of a heading
// any heading), void elements and raw-text elements hold nothing, a start
// tag of a block closes an open p (li an open li, dt and dd an open dt or
// dd, a heading the heading it is in, td and th an open cell, tr an open
// row, tbody, thead and tfoot an open section, option and optgroup an open
// option), and an HTML start tag that ends foreign content closes its svg
// or math. A select holds elements of every kind, as Chromium reads it: no
// end tag inside it closes what is outside it, and another select or an
// input closes it. The formatting elements (a, b, code, em, i, ...) left
// open are reopened before the next text and most start tags (the list of
// active formatting elements, with its markers at cells, captions and
// templates); the end tag of one runs the adoption agency algorithm, with
// its limits (three formatting elements reopened around a block, eight
// rounds); the end tag of an element that is not special stops at a
// special one, </body> and </html> close nothing; table parts outside a
// table (but straight in a template) are ignored, and text and elements in
// a table outside its cells take what holds for the table's parent (foster
// parenting). Text that the adoption agency may later move into a
// formatting element of another language gets no break. Elements deeper
// than Chromium's tree nests them (512 open, html and body among them) are
// counted only, and their text is that of the 512th.
//
// As XHTML (PageSettings::xml) the page is read as XML instead: a
// processing instruction ends at "?>", a comment at "-->", the doctype
// after its quoted strings and internal subset; CDATA sections are whole
// everywhere; script, style and the like are markup and text with no
// break, and every element is open until its end tag.
//
// A word that already holds a soft hyphen (U+00AD, &shy;, &shy, &#173;,
// &#xAD;) keeps the breaks its author placed, and gets no other.
//
// The engine sees one byte for each character of the text (the letter's
// Latin-1 unit, or a space) and one space for each stretch of markup; beside each byte the
// filter keeps where its source ends, and writes the source bytes as they
// came with the hyphen at each break. Deleting the hyphens gives the page
// back byte for byte.
//
// It streams as the text filter does (see text_filter.h): a tag, reference
// or character cut by a block waits for the next, and the output is the
// same for every way of cutting the input. In UTF-8 mode every byte of the
// page is checked, markup included; invalid UTF-8 ends the filter with its
// byte offset before anything of the block that holds it is written.
// Memory is bounded by the block size and longestWord: a run of text
// without white space of more bytes than that gets no break.
//
// A character is a letter as the word rule reads it (wordLatin1Of): U+1E9E
// counts as ß, as in the text filter and the library's calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "library/text/filter_stream.h"
#include "library/text/hyphenator.h"
#include "library/text/text_encoding.h"

namespace syllabix::library {

// How a page is read beyond its markup.
struct PageSettings {
  bool anyLanguage = false;  // every text gets breaks, whatever its lang says
  bool swissGerman = false;  // gsw and gsw-* name German too (the Swiss set)
  bool german = true;        // the language of text that no lang attribute covers
  bool xml = false;          // XHTML: "<x/>" is empty, CDATA sections are whole
  bool strip = false;        // takes hyphens out, in place of putting them in
};

// The language tag names German: de and de-*, in any case, and with swiss
// gsw and gsw-* too.
bool namesGerman(std::string_view languageTag, bool swiss);

// The longest --strip string of a page: a reference longer than this is
// never a letter.
inline constexpr std::size_t longestStripHyphen = 64;

class HtmlState;

// A page in a known encoding. hyphen is written as it is, as markup:
// `&shy;`, `<wbr>` or a character. With settings.strip, the filter takes
// out of the text every occurrence of hyphen that begins in the text, or,
// hyphen empty, every soft hyphen (U+00AD, &shy;, &shy, &#173;, &#xAD;), and
// writes everything else as it came; it needs no hyphenator then, only the
// longest run it holds (longestWord). The hyphenator is the caller's,
// ready, with its trie.
class HtmlFilter final : public StreamFilter {
 public:
  HtmlFilter(const Hyphenator& hyphenator, TextEncoding encoding, const std::string& hyphen,
             const PageSettings& settings, ByteSink& sink, const FilterLimits& limits = FilterLimits());
  HtmlFilter(std::size_t longestWord, TextEncoding encoding, const std::string& hyphen, const PageSettings& settings,
             ByteSink& sink, const FilterLimits& limits = FilterLimits());
  ~HtmlFilter() override;

 private:
  HtmlFilter(const Hyphenator* hyphenator, std::size_t longestWord, TextEncoding encoding, const std::string& hyphen,
             const PageSettings& settings, ByteSink& sink, const FilterLimits& limits);
  std::size_t room() const override;
  char* pendingEnd() override;
  void take(std::size_t count, bool atEnd) override;

  std::unique_ptr<HtmlState> state_;  // none when it was refused
};

// A page as the tool reads it without -e: in the charset the page declares
// (page_encoding.h) when declaredCharset, else in encoding. The hyphen is
// given in encoding and written in the page's. The first 1,024 bytes wait
// for the prescan; a charset the filter does not read, or a hyphen it
// can't show, ends it before anything is written.
class PageFilter final : public Filter {
 public:
  // hyphenator null: only with settings.strip.
  PageFilter(const Hyphenator* hyphenator, std::size_t longestWord, TextEncoding encoding, bool declaredCharset,
             const std::string& hyphen, const PageSettings& settings, ByteSink& sink,
             const FilterLimits& limits = FilterLimits());
  ~PageFilter() override;

  const FilterOutcome& give(const char* bytes, std::size_t length) override;
  const FilterOutcome& finish() override;
  bool flush() override;
  const FilterOutcome& outcome() const override;

  // The encoding the page is read in (encoding until the prescan has
  // decided), and the charset it declares as it writes it ("" for none).
  TextEncoding encoding() const { return encoding_; }
  const std::string& declaredLabel() const { return label_; }

 private:
  void start(bool prescan);

  const Hyphenator* hyphenator_;
  std::size_t longestWord_;
  TextEncoding given_;
  TextEncoding encoding_;
  std::string hyphen_;
  PageSettings settings_;
  ByteSink& sink_;
  FilterLimits limits_;
  std::string head_;        // the page's start, until the prescan
  std::string label_;
  FilterOutcome outcome_;   // the prescan's failure
  std::unique_ptr<HtmlFilter> filter_;
};

}  // namespace syllabix::library
