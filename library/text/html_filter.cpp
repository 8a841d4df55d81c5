#include "library/text/html_filter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <string_view>

#include "engine/alphabet.h"
#include "library/text/link_runs.h"
#include "library/text/page_encoding.h"

namespace syllabix::library {
namespace {

// A reference longer than this is never a letter; what follows of it is a
// separator, byte by byte, so that a reference need not be held whole.
constexpr std::size_t longestLetterReference = longestStripHyphen;

// Room beyond a read: the open run, a reference and a character cut short.
constexpr std::size_t carriedBeyondRun = longestLetterReference + 8;

// The named references of the letters the engine knows, of the no-break
// space, and of the marks of a link.
struct NamedReference {
  const char* name;
  std::uint32_t codePoint;
};
constexpr NamedReference namedReferences[] = {
    {"auml", 0xE4}, {"Auml", 0xC4}, {"ouml", 0xF6}, {"Ouml", 0xD6},  {"uuml", 0xFC},
    {"Uuml", 0xDC}, {"szlig", 0xDF}, {"nbsp", 0xA0}, {"commat", '@'}, {"colon", ':'}, {"sol", '/'},
    {"period", '.'}, {"shy", 0xAD},
};

constexpr std::uint32_t softHyphen = 0xAD;

// The elements whose contents a browser does not read as markup and text.
constexpr const char* rawTextElements[] = {"script", "style",   "textarea", "title",    "xmp",
                                           "iframe", "noembed", "noframes", "noscript", "plaintext"};
constexpr std::size_t scriptElement = 0;
constexpr std::size_t plaintextElement = 9;
constexpr std::size_t noElement = sizeof rawTextElements / sizeof rawTextElements[0];

// Foreign content: inside svg and math a CDATA section is one; outside it
// is a bogus comment. These HTML start tags end foreign content, unless an
// integration point is open (an svg foreignObject or desc, a MathML text
// element or annotation-xml).
constexpr const char* foreignRoots[] = {"svg", "math"};
constexpr const char* integrationPoints[] = {"foreignobject", "desc", "mi", "mo", "mn", "ms", "mtext",
                                             "annotation-xml"};
constexpr const char* foreignBreakouts[] = {
    "b",   "big", "blockquote", "body",    "br",     "center", "code", "dd",    "div", "dl", "dt",
    "em",  "embed", "h1",       "h2",      "h3",     "h4",     "h5",   "h6",    "head", "hr", "i",
    "img", "li",  "listing",    "menu",    "meta",   "nobr",   "ol",   "p",     "pre", "ruby", "s",
    "small", "span", "strong",  "strike",  "sub",    "sup",    "table", "tt",   "u",   "ul", "var"};
constexpr const char* foreignBreakoutEndTags[] = {"br", "p"};
constexpr std::size_t longestTagName = 32;

// The elements whose text is no running prose, and gets no break with
// all it holds (besides the raw-text elements above).
constexpr const char* skippedElements[] = {"code", "pre", "kbd", "samp", "var", "math", "svg"};
constexpr const char* skippingClass = "donthyphenate";

// Elements that hold nothing, so that no end tag closes them.
constexpr const char* voidElements[] = {"area", "base",  "br",    "col",    "embed", "hr",  "img", "input",
                                        "link", "meta",  "param", "source", "track", "wbr", "keygen"};
// Start tags that close an open p, as a browser's tree builder does; and
// the elements a search for an open p, li, dt or dd does not look past.
constexpr const char* paragraphClosers[] = {
    "address", "article", "aside",  "blockquote", "center", "details", "dialog", "dir",     "div",   "dl",
    "fieldset", "figcaption", "figure", "footer", "form",   "h1",      "h2",     "h3",      "h4",    "h5",
    "h6",      "header",  "hgroup", "main",       "menu",   "nav",     "ol",     "p",       "pre",   "section",
    "table",   "ul",      "li",     "dd",         "dt",     "listing", "plaintext"};
// The elements that end the default scope: besides the tree builder's own,
// select, as Chromium's parser of a select's contents has it (an end tag
// inside a select closes nothing outside it). button ends only a p's scope,
// ul and ol only an li's; table parts' end tags look no further than a
// table, html or template.
constexpr const char* scopeBoundaries[] = {"html",   "table",  "td",       "th",    "caption", "marquee",
                                           "object", "applet", "template", "select"};
constexpr const char* headings[] = {"h1", "h2", "h3", "h4", "h5", "h6"};
// The elements whose end tags the tree builder implies (generate implied
// end tags), and those a search for an open li, dt or dd looks past.
constexpr const char* impliedEndTags[] = {"dd", "dt", "li", "optgroup", "option", "p", "rb", "rp", "rt", "rtc"};
constexpr const char* itemSearchPasses[] = {"address", "div", "p"};
// The tree builder's formatting elements, which a browser reopens in the
// next block when they are left open; its special elements; the elements
// that put a marker on the list of formatting elements; the table parts a
// browser ignores outside a table; and the start tags before which it does
// not reopen formatting elements (besides the paragraph closers).
constexpr const char* formattingElements[] = {"a", "b", "big", "code", "em", "font", "i",
                                              "nobr", "s", "small", "strike", "strong", "tt", "u"};
constexpr const char* specialElements[] = {
    "address", "applet",  "area",    "article", "aside",   "base",     "basefont", "bgsound", "blockquote",
    "body",    "br",      "button",  "caption", "center",  "col",      "colgroup", "dd",      "details",
    "dir",     "div",     "dl",      "dt",      "embed",   "fieldset", "figcaption", "figure", "footer",
    "form",    "frame",   "frameset", "h1",     "h2",      "h3",       "h4",       "h5",      "h6",
    "head",    "header",  "hgroup",  "hr",      "html",    "iframe",   "img",      "input",   "keygen",
    "li",      "link",    "listing", "main",    "marquee", "menu",     "meta",     "nav",     "noembed",
    "noframes", "noscript", "object", "ol",     "p",       "param",    "plaintext", "pre",    "script",
    "search",  "section", "select",  "source",  "style",   "summary",  "table",    "tbody",   "td",
    "template", "textarea", "tfoot", "th",      "thead",   "title",    "tr",       "track",   "ul",
    "wbr",     "xmp",     "mi",      "mo",      "mn",      "ms",       "mtext",    "annotation-xml",
    "foreignobject", "desc"};
constexpr const char* markerElements[] = {"applet", "marquee", "object", "template", "td", "th", "caption"};
constexpr const char* tableParts[] = {"caption", "col", "colgroup", "tbody", "td", "tfoot", "th", "thead", "tr"};
constexpr const char* tableContexts[] = {"table", "tbody", "tfoot", "thead", "tr"};
constexpr const char* notReconstructing[] = {
    "html", "head", "body", "frameset", "frame", "base", "basefont", "bgsound", "link", "meta", "noframes",
    "script", "style", "template", "title", "form", "hr", "textarea", "iframe", "noembed", "noscript",
    "param", "source", "track"};
// Open elements followed, as far as Chromium's tree nests them (512, html
// and body among them); deeper ones are counted only.
constexpr std::size_t deepestElement = 512;
constexpr std::size_t formattingCapacity = 256;

// What the lists above say of an element, looked up once for each tag.
enum ElementTrait : std::uint64_t {
  rawTextTrait = 1 << 0,
  voidTrait = 1 << 1,
  skippedTrait = 1 << 2,
  closesParagraphTrait = 1 << 3,
  scopeBoundaryTrait = 1 << 4,
  foreignRootTrait = 1 << 5,
  integrationPointTrait = 1 << 6,
  foreignBreakoutTrait = 1 << 7,
  breakoutEndTagTrait = 1 << 8,
  listTrait = 1 << 9,             // ul, ol
  definitionListTrait = 1 << 10,  // dl
  paragraphTrait = 1 << 11,       // p
  listItemTrait = 1 << 12,        // li
  definitionItemTrait = 1 << 13,  // dt, dd
  tableTrait = 1 << 14,           // table
  sectionTrait = 1 << 15,         // tbody, thead, tfoot
  rowTrait = 1 << 16,             // tr
  cellTrait = 1 << 17,            // td, th
  selectTrait = 1 << 18,          // select
  optionTrait = 1 << 19,          // option
  optionGroupTrait = 1 << 20,     // optgroup
  formattingTrait = 1 << 21,
  specialTrait = 1 << 22,
  markerTrait = 1 << 23,
  tablePartTrait = 1 << 24,
  tableContextTrait = 1 << 25,
  noReconstructionTrait = 1 << 26,
  htmlTrait = 1 << 27,  // html
  bodyTrait = 1 << 28,  // body
  headingTrait = 1 << 29,  // h1 to h6
  impliedEndTrait = 1 << 30,
  itemSearchPassesTrait = 1ull << 31,
  buttonTrait = 1ull << 32,    // button
  templateTrait = 1ull << 33,  // template
  inputTrait = 1ull << 34,     // input
  hrTrait = 1ull << 35,        // hr
  anchorTrait = 1ull << 36,    // a
  nobrTrait = 1ull << 37,      // nobr
};

struct ElementTraits {
  std::uint64_t traits = 0;
  unsigned char rawElement = noElement;  // its index in rawTextElements
};

// The names of the lists in one open-addressed table: a tag costs a hash
// and a comparison, not a walk through every list (filter_benchmark,
// html+lang).
// Built when the program is compiled: a table in read-only data, which no
// run writes.
class ElementTable {
 public:
  constexpr ElementTable() {
    for (std::size_t k = 0; k < noElement; ++k) {
      add(rawTextElements[k], rawTextTrait).rawElement = static_cast<unsigned char>(k);
    }
    addAll(std::begin(voidElements), std::end(voidElements), voidTrait);
    addAll(std::begin(skippedElements), std::end(skippedElements), skippedTrait);
    addAll(std::begin(paragraphClosers), std::end(paragraphClosers), closesParagraphTrait);
    addAll(std::begin(scopeBoundaries), std::end(scopeBoundaries), scopeBoundaryTrait);
    addAll(std::begin(foreignRoots), std::end(foreignRoots), foreignRootTrait);
    addAll(std::begin(integrationPoints), std::end(integrationPoints), integrationPointTrait);
    addAll(std::begin(foreignBreakouts), std::end(foreignBreakouts), foreignBreakoutTrait);
    addAll(std::begin(foreignBreakoutEndTags), std::end(foreignBreakoutEndTags), breakoutEndTagTrait);
    add("ul", listTrait);
    add("ol", listTrait);
    add("dl", definitionListTrait);
    add("p", paragraphTrait);
    add("li", listItemTrait);
    add("dt", definitionItemTrait);
    add("dd", definitionItemTrait);
    add("table", tableTrait);
    add("tbody", sectionTrait);
    add("thead", sectionTrait);
    add("tfoot", sectionTrait);
    add("tr", rowTrait);
    add("td", cellTrait);
    add("th", cellTrait);
    add("select", selectTrait);
    add("option", optionTrait);
    add("optgroup", optionGroupTrait);
    addAll(std::begin(formattingElements), std::end(formattingElements), formattingTrait);
    addAll(std::begin(specialElements), std::end(specialElements), specialTrait);
    addAll(std::begin(markerElements), std::end(markerElements), markerTrait);
    addAll(std::begin(tableParts), std::end(tableParts), tablePartTrait | noReconstructionTrait);
    addAll(std::begin(tableContexts), std::end(tableContexts), tableContextTrait);
    addAll(std::begin(paragraphClosers), std::end(paragraphClosers), noReconstructionTrait);
    addAll(std::begin(notReconstructing), std::end(notReconstructing), noReconstructionTrait);
    add("html", htmlTrait);
    add("body", bodyTrait);
    addAll(std::begin(headings), std::end(headings), headingTrait);
    addAll(std::begin(impliedEndTags), std::end(impliedEndTags), impliedEndTrait);
    addAll(std::begin(itemSearchPasses), std::end(itemSearchPasses), itemSearchPassesTrait);
    add("button", buttonTrait);
    add("template", templateTrait);
    add("input", inputTrait);
    add("hr", hrTrait);
    add("a", anchorTrait);
    add("nobr", nobrTrait);
  }

  ElementTraits find(const char* name, std::size_t length) const {
    if (length == 0 || length >= sizeof slots_[0].name) return ElementTraits();
    for (std::size_t i = slotOf(name, length);; i = (i + 1) % slotCount) {
      const Slot& slot = slots_[i];
      if (slot.length == 0) return ElementTraits();
      if (slot.length == length && std::memcmp(slot.name, name, length) == 0) return slot.traits;
    }
  }

 private:
  static constexpr std::size_t slotCount = 256;  // well above the names, so that a probe ends soon
  struct Slot {
    char name[16];
    std::size_t length;
    ElementTraits traits;
  };

  static constexpr std::size_t slotOf(const char* name, std::size_t length) {
    std::size_t h = length;
    for (std::size_t k = 0; k < length; ++k) h = h * 31 + static_cast<unsigned char>(name[k]);
    return h % slotCount;
  }

  constexpr void addAll(const char* const* first, const char* const* last, std::uint64_t trait) {
    for (; first != last; ++first) add(*first, trait);
  }

  static constexpr bool sameName(const char* a, const char* b, std::size_t length) {
    for (std::size_t k = 0; k < length; ++k) {
      if (a[k] != b[k]) return false;
    }
    return true;
  }

  constexpr ElementTraits& add(const char* name, std::uint64_t trait) {
    std::size_t length = 0;
    while (name[length] != '\0') ++length;
    std::size_t i = slotOf(name, length);
    while (slots_[i].length != 0 && !(slots_[i].length == length && sameName(slots_[i].name, name, length))) {
      i = (i + 1) % slotCount;
    }
    Slot& slot = slots_[i];
    for (std::size_t k = 0; k < length; ++k) slot.name[k] = name[k];
    slot.length = length;
    slot.traits.traits |= trait;
    return slot.traits;
  }

  Slot slots_[slotCount] = {};
};
constexpr ElementTable elementTable;

bool isAsciiLetter(std::uint32_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool isDigit(std::uint32_t c) { return c >= '0' && c <= '9'; }
bool isHexDigit(std::uint32_t c) { return isDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
bool isTagSpace(std::uint32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool isTextSpace(std::uint32_t c) { return isTagSpace(c) || c == 0xA0; }
// The characters that make a run a link ("://", "@", "www."): the units
// keep them as they are, so that the check sees references decoded.
bool isLinkMark(std::uint32_t c) { return c == ':' || c == '@' || c == '.' || c == '/'; }
unsigned char lowered(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 0x20) : c; }

// What a byte of the text is, when it is a character of its own: a letter
// (a word letter of the run's set: A-Z, a-z, and in Latin-1 ä ö ü Ä Ö Ü ß
// and any others of the set), white space, a mark of a link
// (':', '@', '.', '/'), another separator, or a byte the text state must look at
// ('<', '&', and in UTF-8 every byte from 0x80).
enum ByteKind : unsigned char { letterByte, spaceByte, otherByte, linkMarkByte, specialByte };
struct ByteKinds {
  unsigned char kind[256];
  // wordLetters null: for text that gets no break, where a letter is one
  // more separator.
  ByteKinds(bool latin1, const unsigned char* wordLetters) {
    for (int c = 0; c < 256; ++c) {
      ByteKind k = otherByte;
      if (c >= 0x80 && !latin1) {
        k = specialByte;
      } else if (wordLetters != nullptr && wordLetters[c] != 0) {
        k = letterByte;
      } else if (isTextSpace(static_cast<std::uint32_t>(c))) {
        k = spaceByte;
      } else if (isLinkMark(static_cast<std::uint32_t>(c))) {
        k = wordLetters != nullptr ? linkMarkByte : otherByte;
      } else if (c == '<' || c == '&' || c == static_cast<int>(softHyphen)) {
        k = specialByte;
      }
      kind[c] = k;
    }
  }
};

// The attributes a start tag is read for.
enum class Attribute { other, lang, xmlLang, classList };

// One element the page holds open, and what holds for the text inside it.
struct OpenElement {
  char name[longestTagName];
  unsigned char nameLength;
  std::uint64_t traits;
  bool german;   // the language of its text is German
  bool skipped;  // its text gets no break
  signed char ownLanguage;  // of its lang or xml:lang: 1 German, 0 another, -1 none
  bool ownSkipped;          // code or the like, or of the class donthyphenate
  std::uint32_t serial;     // which element it is, for the list below
  std::size_t parent;       // its parent is open_[parent - 1], or the page at 0
  bool listed;              // on the list of active formatting elements
  bool detached;            // no longer open, but still holding what is open inside it
  std::uint16_t languageAt;       // open_[languageAt - 1]'s lang decides its language; 0: the page's
  std::uint16_t specialsThrough;  // special elements among open_[0] to it
};

// An entry of the list of active formatting elements, or a marker (a
// table cell, caption, object, ... beyond which no formatting reopens).
struct FormattingEntry {
  char name[longestTagName];
  unsigned char nameLength;
  std::uint64_t traits;
  signed char ownLanguage;
  bool ownSkipped;
  std::uint32_t serial;  // of the open element it stands for
  bool marker;
  std::size_t openIndex;  // where that element is open, if open_ there has its serial
};

enum class State {
  text,
  reference,     // after '&'
  tagOpen,       // after '<'
  endTagOpen,    // after "</"
  tagName,
  insideTag,     // attribute names, spaces, and the rest of a tag
  beforeValue,   // after '='
  doubleQuoted,
  singleQuoted,
  unquotedValue,
  declaration,   // after "<!"
  commentStart,      // after "<!--"
  commentStartDash,  // after "<!---"
  comment,
  commentBang,   // after "--!" in a comment
  bogusComment,  // "<!...>", "<?...>", "</ ...>", and the doctype
  cdata,
  // XHTML alone: a processing instruction to its "?>", the doctype past
  // its quoted strings and internal subset, and the comments of that
  // subset (its processing instructions go back to it).
  processingInstruction,
  doctype,
  doctypeSubset,
  subsetComment,
  rawText,       // the contents of a raw-text element other than script
  scriptData,    // the contents of a script, in the states of ScriptState
  plaintext,
};

// The script data states of a browser's tokenizer. After "<!--" a script
// is escaped: a "<script" then opens a double-escaped part, in which
// "</script>" does not end the element but goes back to escaped; "-->"
// ends the escape.
enum class ScriptState {
  data,
  lessThan,
  endTagOpen,
  endTagName,
  escapeStart,
  escapeStartDash,
  escaped,
  escapedDash,
  escapedDashDash,
  escapedLessThan,
  escapedEndTagOpen,
  escapedEndTagName,
  doubleEscapeStart,
  doubleEscaped,
  doubleEscapedDash,
  doubleEscapedDashDash,
  doubleEscapedLessThan,
  doubleEscapeEnd,
};

enum class ReferenceKind { none, named, decimal, hexadecimal };

// A reference in an attribute value: after '&', "&#", "&#x", in its digits
// or its name.
enum class ValueReference : unsigned char { none, ampersand, hash, hexadecimalStart, decimal, hexadecimal, named };

// The Latin-1 unit of a character that is a word letter of the set, or -1:
// the word rule's view (wordLatin1Of), so that ẞ counts as ß.
int letterUnitOf(const unsigned char* wordLetters, std::uint32_t codePoint) {
  const int latin1 = wordLatin1Of(codePoint);
  return latin1 >= 0 && wordLetters[latin1] != 0 ? latin1 : -1;
}

}  // namespace

// What one block did.
enum class StepEnd { written, invalidUtf8, writeFailed };

// The tokenizer and the units over the pending page.
class HtmlState {
 public:
  HtmlState(const Hyphenator* run, std::size_t longestWord, TextEncoding encoding, StagedOutput& out,
            const FilterLimits& limits, const std::string& hyphen, const PageSettings& settings)
      : run_(run),
        utf8_(encoding == TextEncoding::utf8),
        settings_(settings),
        stripUnit_(hyphen.empty() ? static_cast<unsigned char>(softHyphen) : static_cast<unsigned char>(hyphenMarker)),
        stripString_(settings.strip && !hyphen.empty()),
        // A run that only strips is not started, and needs no letters of
        // its own: it cuts between words anywhere and writes every byte
        // that is not taken out.
        wordLetters_(settings.strip || run == nullptr ? designLetterClasses.isLetter : run->wordLetters()),
        letterKinds_(!utf8_, wordLetters_),
        blankKinds_(!utf8_, nullptr),
        byteKinds_(letterKinds_.kind),
        output_(out),
        hyphen_(hyphen),
        blockBytes_(std::max<std::size_t>(limits.blockBytes, 1)),
        longestRun_(longestWord),
        capacity_(longestRun_ + carriedBeyondRun + blockBytes_),
        pending_(capacity_),
        units_(capacity_),
        unitEnds_(capacity_ * sizeof(std::uint32_t)),
        engineOutput_(2 * capacity_ + 1) {
    updateTextState();
  }

  bool ready() const {
    return pending_.bytes() != nullptr && units_.bytes() != nullptr && unitEnds_.bytes() != nullptr &&
           engineOutput_.bytes() != nullptr;
  }

  // What is carried stays below longestRun_ + carriedBeyondRun.
  std::size_t room() const { return std::min(blockBytes_, capacity_ - pendingLength_); }
  char* pendingEnd() { return pending_.bytes() + pendingLength_; }

  // count more bytes of the page are pending (none at its end). On
  // invalid UTF-8, badOffset and badByte say where.
  StepEnd step(std::size_t count, bool atEnd, std::uint64_t& badOffset, unsigned char& badByte) {
    ends_ = reinterpret_cast<std::uint32_t*>(unitEnds_.bytes());
    pendingLength_ += count;
    if (!scan(atEnd)) {
      badOffset = consumed_ + scanned_;
      badByte = pending_.unsignedBytes()[scanned_];
      return StepEnd::invalidUtf8;
    }
    if (atEnd) finishPage();
    return writeCut(atEnd) ? StepEnd::written : StepEnd::writeFailed;
  }

 private:
  // Units: units_[u] is what the engine sees of a stretch of the page (a
  // letter, or a space), ends_[u] where that stretch ends in pending_. In
  // the text state every byte before scanned_ belongs to a unit.
  void addUnit(unsigned char unit, std::size_t end) {
    units_.unsignedBytes()[unitCount_] = unit;
    ends_[unitCount_] = static_cast<std::uint32_t>(end);
    ++unitCount_;
    lastUnitEnd_ = end;
  }

  // The markup since the last unit, as one separator.
  void closeMarkup(std::size_t end) {
    if (end > lastUnitEnd_) addUnit(' ', end);
  }

  // A character of a run of text without white space. Where the text gets
  // no break, a letter is a separator.
  void runCharacter(unsigned char unit, std::size_t end) {
    if (!runOpen_) {
      runOpen_ = true;
      runStart_ = unitCount_;
      runStartOffset_ = lastUnitEnd_;
      runMayBeLink_ = false;
    }
    if (!hyphenating_ && unit != softHyphen) unit = ' ';
    addUnit(unit, end);
  }

  // A soft hyphen of the text: the word that holds it is the author's.
  void softHyphenCharacter(std::size_t end) {
    runCharacter(static_cast<unsigned char>(softHyphen), end);
    runHasSoftHyphen_ = true;
  }

  // The run's units become separators: it gets no break. When stripping,
  // the units stay, since they say what to take out.
  void blankRun() {
    if (!settings_.strip) std::memset(units_.bytes() + runStart_, ' ', unitCount_ - runStart_);
    runStart_ = unitCount_;
    runStartOffset_ = lastUnitEnd_;
  }

  // The words of the run (letters joined by soft hyphens) that hold a soft
  // hyphen become separators: the author placed their breaks.
  void blankSoftHyphenWords() {
    unsigned char* u = units_.unsignedBytes();
    std::size_t wordStart = runStart_;
    bool holdsSoftHyphen = false;
    for (std::size_t i = runStart_; i <= unitCount_; ++i) {
      const bool inWord = i < unitCount_ && (u[i] == softHyphen || wordLetters_[u[i]] != 0);
      if (inWord) {
        holdsSoftHyphen = holdsSoftHyphen || u[i] == softHyphen;
        continue;
      }
      if (holdsSoftHyphen) std::memset(u + wordStart, ' ', i - wordStart);
      wordStart = i + 1;
      holdsSoftHyphen = false;
    }
  }

  bool runTooLong() const { return runTooLong_ || lastUnitEnd_ - runStartOffset_ > longestRun_; }

  // The run's characters, as its units hold them, show "@", "://" or "www.".
  bool runIsLink() const {
    return runMayBeLink_ && holdsLinkMark(units_.unsignedBytes() + runStart_, unitCount_ - runStart_);
  }

  void finishRun() {
    if (!runOpen_) return;
    if (!settings_.strip) {
      if (runTooLong() || runIsLink()) {
        blankRun();
      } else if (runHasSoftHyphen_) {
        blankSoftHyphenWords();
      }
    }
    runOpen_ = false;
    runTooLong_ = false;
    runHasSoftHyphen_ = false;
  }

  // A character of the text (not '<' or '&'), from p to end.
  void textCharacter(std::uint32_t codePoint, std::size_t end) {
    if (isTextSpace(codePoint)) {
      finishRun();
      addUnit(' ', end);
      return;
    }
    const int letter = letterUnitOf(wordLetters_, codePoint);
    if (letter >= 0) {
      runCharacter(static_cast<unsigned char>(letter), end);
      return;
    }
    if (codePoint == softHyphen) {
      softHyphenCharacter(end);
      return;
    }
    linkOrSeparator(codePoint, end);
  }

  // A character of a run that is no letter: a mark of a link stays itself.
  void linkOrSeparator(std::uint32_t codePoint, std::size_t end) {
    if (isLinkMark(codePoint)) {
      runCharacter(static_cast<unsigned char>(codePoint), end);
      runMayBeLink_ = true;
    } else {
      runCharacter(' ', end);
    }
  }

  // The reference from referenceStart_ to end; closed when it ends with its
  // semicolon.
  void endReference(std::size_t end, bool closed) {
    state_ = State::text;
    if (referenceTooLong_) return;
    const unsigned char* b = pending_.unsignedBytes() + referenceStart_;
    const std::size_t length = end - referenceStart_ - (closed ? 1 : 0);
    std::uint32_t codePoint = 0x110000;  // none
    if (referenceKind_ == ReferenceKind::named && closed) {
      for (const NamedReference& named : namedReferences) {
        if (std::strlen(named.name) == length - 1 && std::memcmp(named.name, b + 1, length - 1) == 0) {
          codePoint = named.codePoint;
        }
      }
    } else if (referenceKind_ == ReferenceKind::named) {
      if (isLegacySoftHyphen(b, length)) codePoint = softHyphen;
    } else if ((referenceKind_ == ReferenceKind::decimal || referenceKind_ == ReferenceKind::hexadecimal) &&
               referenceDigits_ > 0) {
      codePoint = referenceValue_;
    }
    if (codePoint == 0xA0 || (closed && codePoint < 0x100 && isTextSpace(codePoint))) {
      finishRun();
      addUnit(' ', end);
    } else if (codePoint == softHyphen) {
      // "&#173" without its semicolon is one too, as a browser reads it.
      softHyphenCharacter(end);
    } else if (closed && letterUnitOf(wordLetters_, codePoint) >= 0) {
      runCharacter(static_cast<unsigned char>(letterUnitOf(wordLetters_, codePoint)), end);
    } else {
      // A browser reads "&#64" as '@' too: such a run stays whole.
      linkOrSeparator(codePoint, end);
    }
  }

  // The byte c at p continues the reference, or ends it (false).
  bool continuesReference(std::uint32_t c, std::size_t p) {
    const std::size_t length = p - referenceStart_;
    switch (referenceKind_) {
      case ReferenceKind::none:
        if (length == 1 && (isAsciiLetter(c) || isDigit(c))) {
          referenceKind_ = ReferenceKind::named;
          return true;
        }
        if (length == 1 && c == '#') return true;
        if (length == 2 && (c == 'x' || c == 'X')) {
          referenceKind_ = ReferenceKind::hexadecimal;
          return true;
        }
        if (length == 2 && isDigit(c)) {
          referenceKind_ = ReferenceKind::decimal;
          addDigit(c, 10);
          return true;
        }
        return false;
      case ReferenceKind::named:
        // "&shy" is whole: a browser reads it as the soft hyphen whatever
        // follows, in the text.
        if (isLegacySoftHyphen(pending_.unsignedBytes() + referenceStart_, length)) return false;
        return isAsciiLetter(c) || isDigit(c);
      case ReferenceKind::decimal:
        if (!isDigit(c)) return false;
        addDigit(c, 10);
        return true;
      case ReferenceKind::hexadecimal:
        if (!isHexDigit(c)) return false;
        addDigit(c, 16);
        return true;
    }
    return false;
  }

  // "&shy", the one reference without its semicolon that a browser reads in
  // the text (a legacy one) and that is more than a separator here.
  static bool isLegacySoftHyphen(const unsigned char* reference, std::size_t length) {
    return length == 4 && std::memcmp(reference, "&shy", 4) == 0;
  }

  void addDigit(std::uint32_t c, std::uint32_t base) {
    const std::uint32_t digit = isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
    referenceValue_ = std::min<std::uint32_t>(referenceValue_ * base + digit, 0x110000);
    ++referenceDigits_;
  }

  // What holds for the text here: the innermost open element's language
  // and skipping, else the page's language. Text that a browser moves out
  // of a table (foster parenting) takes what holds for the table's parent.
  void updateTextState() {
    bool german = settings_.german;
    bool skipped = false;
    if (openCount_ > 0) {
      const std::size_t at = (open_[openCount_ - 1].traits & tableContextTrait) != 0 && !settings_.xml
                                 ? tableParentCount()
                                 : openCount_;
      if (at > 0) {
        german = open_[at - 1].german;
        skipped = open_[at - 1].skipped;
      }
    }
    hyphenating_ = (settings_.anyLanguage || german) && !skipped && (settings_.anyLanguage || !mayTakeOtherLanguage());
    if (hyphenating_) {
      byteKinds_ = letterKinds_.kind;
    } else {
      byteKinds_ = blankKinds_.kind;
    }
  }

  // The text here may yet take another language: a later end tag of an open
  // formatting element of such a language (the adoption agency algorithm)
  // puts a copy of it just inside one of the next eight special elements
  // inside it, around what that element holds so far, this text among it,
  // nearer than any language given outside that special element.
  //   <u lang=fr><b lang=de><li>Kinder</u>   gives   <b lang=de><li><u lang=fr>Kinder
  // Nor may the element whose lang decides be a formatting element between
  // another one and a special element: beyond the three it reopens, the
  // algorithm closes such elements for good, and a language outside them
  // decides.
  // Each element keeps, for this, which element's lang decides its own
  // (languageAt) and how many special elements are open up to it
  // (specialsThrough), so that the check costs a few steps for each such
  // formatting element and none for the open elements.
  bool mayTakeOtherLanguage() const {
    if (settings_.xml || openCount_ == 0) return false;
    const OpenElement& top = open_[openCount_ - 1];
    const std::size_t own = top.languageAt > 0 ? top.languageAt - 1u : 0;  // the element whose lang decides
    // The inner loop closes for good what stands more than three places
    // before the block (the first special element after it).
    bool decidedByFormatting = top.languageAt > 0 && open_[own].listed;
    for (std::size_t i = own + 1; decidedByFormatting && i <= own + 3 && i < openCount_; ++i) {
      if ((open_[i].traits & specialTrait) != 0) decidedByFormatting = false;
    }
    if (otherLanguageEntries_ == 0 && !decidedByFormatting) return false;
    const auto specialsThrough = [&](std::size_t i) -> std::size_t { return open_[i].specialsThrough; };
    for (std::size_t k = formattingCount_; k-- > 0 && !formatting_[k].marker;) {
      const FormattingEntry& f = formatting_[k];
      if (!isOpen(f) || f.openIndex + 1 >= openCount_) continue;
      // A special element from own on (after own, when own is the
      // formatting element between), among the first eight inside f.
      const std::size_t from = f.ownLanguage == 0 ? std::max(own, f.openIndex + 1) : own + 1;
      if (f.ownLanguage != 0 && !(decidedByFormatting && own > f.openIndex)) continue;
      const std::size_t before = specialsThrough(from - 1) - specialsThrough(f.openIndex);
      if (before < 8 && specialsThrough(openCount_ - 1) > specialsThrough(from - 1)) return true;
    }
    return false;
  }

  // The open elements below the innermost table: the table's parent is
  // the last of them.
  std::size_t tableParentCount() const {
    for (std::size_t i = openCount_; i-- > 0;) {
      if ((open_[i].traits & tableTrait) != 0) return i;
    }
    return openCount_;
  }

  // The language and skipping of open_[i], from its own attributes and
  // from its parent's (open_[parent - 1], or the page at 0).
  void inherit(std::size_t i) {
    OpenElement& element = open_[i];
    const std::size_t parent = element.parent;
    const bool inheritedGerman = parent > 0 ? open_[parent - 1].german : settings_.german;
    const bool inheritedSkipped = parent > 0 && open_[parent - 1].skipped;
    element.german = element.ownLanguage >= 0 ? element.ownLanguage == 1 : inheritedGerman;
    element.skipped = inheritedSkipped || element.ownSkipped;
    element.languageAt = static_cast<std::uint16_t>(element.ownLanguage >= 0 ? i + 1
                                                    : parent > 0     ? open_[parent - 1].languageAt
                                                                     : 0);
    element.specialsThrough = static_cast<std::uint16_t>((i > 0 ? open_[i - 1].specialsThrough : 0) +
                                                         ((element.traits & specialTrait) != 0 ? 1 : 0));
  }

  // The open elements from count on are closed. A table cell, caption or
  // the like takes the formatting elements opened inside it with it.
  // A cell, caption or template takes the formatting elements opened
  // inside it with it, however it is closed; an object, marquee or applet
  // only when its own end tag closes it (closeElement).
  void popTo(std::size_t count) {
    for (std::size_t i = count; i < openCount_; ++i) {
      if ((open_[i].traits & markerTrait) != 0 && (open_[i].traits & (tablePartTrait | templateTrait)) != 0) {
        clearFormattingToMarker();
      }
    }
    if (count < openCount_ && formattingCount_ > 0) reconstructionDue_ = true;
    openCount_ = count;
    while (openCount_ > 0 && open_[openCount_ - 1].detached) --openCount_;
    untracked_ = 0;
  }

  // Closes the innermost open element of a trait wanted, with all inside
  // it, unless an element of a trait of stops comes first.
  void closeInScope(std::uint64_t wanted, std::uint64_t stops) {
    for (std::size_t i = openCount_; i-- > 0;) {
      if ((open_[i].traits & wanted) != 0) {
        popTo(i);
        return;
      }
      if ((open_[i].traits & stops) != 0) return;
    }
  }

  bool isTagName(const OpenElement& element) const {
    return element.nameLength == tagNameLength_ && std::memcmp(element.name, tagName_, tagNameLength_) == 0;
  }

  // An end tag closes the innermost open element of its name, and all
  // inside it. As a browser's tree builder does, the end tag of a table
  // part looks no further than a table (or html, template), that of p no
  // further than a scope boundary or button, li no further than one or a
  // list, another special element (div, dd, ...) no further than a scope
  // boundary, any other element no further than a special one; the end
  // tag of a heading closes the innermost open heading, whichever it is;
  // </body> and </html> close nothing, since what follows is still put in
  // the body.
  void closeElement(std::uint64_t traits) {
    if (untracked_ > 0) {
      --untracked_;
      return;
    }
    if (!settings_.xml && (traits & formattingTrait) != 0 && adoptionAgency()) return;
    if (!settings_.xml && (traits & (htmlTrait | bodyTrait)) != 0) return;
    std::uint64_t stops = specialTrait;
    if ((traits & (tablePartTrait | tableTrait)) != 0) {
      stops = tableTrait | htmlTrait | templateTrait;
    } else if ((traits & specialTrait) != 0) {
      stops = scopeBoundaryTrait;
      if ((traits & paragraphTrait) != 0) stops |= buttonTrait;
      if ((traits & listItemTrait) != 0) stops |= listTrait;
    }
    for (std::size_t i = openCount_; i-- > 0;) {
      if (isTagName(open_[i]) || (!settings_.xml && (traits & headingTrait) != 0 && (open_[i].traits & headingTrait) != 0)) {
        const bool marker = (open_[i].traits & markerTrait) != 0 && (open_[i].traits & (tablePartTrait | templateTrait)) == 0;
        popTo(i);
        if (marker && !settings_.xml) clearFormattingToMarker();
        return;
      }
      if (!settings_.xml && (open_[i].traits & stops) != 0) return;
    }
  }

  // The last entry of the list of active formatting elements of the tag's
  // name since the last marker, or formattingCount_.
  std::size_t activeFormattingOfTagName() const {
    for (std::size_t k = formattingCount_; k-- > 0 && !formatting_[k].marker;) {
      if (formatting_[k].nameLength == tagNameLength_ && std::memcmp(formatting_[k].name, tagName_, tagNameLength_) == 0) {
        return k;
      }
    }
    return formattingCount_;
  }

  // The entry of open_[i] on the list of active formatting elements, or
  // formattingCount_.
  std::size_t formattingEntryOf(std::size_t i) const {
    for (std::size_t k = formattingCount_; k-- > 0;) {
      if (!formatting_[k].marker && formatting_[k].openIndex == i && open_[i].serial == formatting_[k].serial) return k;
    }
    return formattingCount_;
  }

  // The adoption agency algorithm, for the end tag of a formatting element
  // (and the start tag of an a or nobr that finds one active), as far as
  // the language and skipping of the text need it. Up to eight times: the
  // formatting element is closed; of the formatting elements inside it and
  // outside the first special element inside it (the furthest block),
  // the three innermost are reopened around that block, the others are
  // closed for good; the block moves out of it, and a new copy of the
  // element holds what the block held. False: no such element is active,
  // and the end tag is any other.
  bool adoptionAgency() {
    if (openCount_ > 0 && isTagName(open_[openCount_ - 1]) && !open_[openCount_ - 1].listed) {
      popTo(openCount_ - 1);
      return true;
    }
    for (int outer = 0; outer < 8; ++outer) {
      const std::size_t entry = activeFormattingOfTagName();
      if (entry == formattingCount_) return outer > 0;
      if (!isOpen(formatting_[entry])) {
        removeFormatting(entry);
        return true;
      }
      const std::size_t at = formatting_[entry].openIndex;
      for (std::size_t i = at + 1; i < openCount_; ++i) {
        if ((open_[i].traits & scopeBoundaryTrait) != 0) return true;  // not in scope: ignored
      }
      std::size_t furthestBlock = at + 1;
      while (furthestBlock < openCount_ && (open_[furthestBlock].traits & specialTrait) == 0) ++furthestBlock;
      if (furthestBlock == openCount_) {
        removeFormatting(entry);
        popTo(at);
        return true;
      }
      adopt(entry, at, furthestBlock);
    }
    return true;
  }

  // One round of the algorithm: the formatting element open_[at] (entry on
  // the list), the furthest block open_[block].
  //   before:  ... common  fe  x1 .. xn  block  b1 .. bm
  //   after:   ... common  (up to three of x1 .. xn, listed)  block  fe'  b1 .. bm
  // Each of these holds the one after it, and fe' the children block had.
  void adopt(std::size_t entry, std::size_t at, std::size_t block) {
    // The inner loop, from the block outwards: the formatting elements
    // kept, and the entry that fe''s is to follow (none: fe's place).
    std::size_t keptCount = 0;
    std::size_t kept[3];
    std::uint32_t bookmarkAfter = 0;
    std::size_t counter = 0;
    for (std::size_t i = block; i-- > at + 1;) {
      ++counter;
      std::size_t k = open_[i].listed ? formattingEntryOf(i) : formattingCount_;
      if (counter > 3 && k != formattingCount_) {
        removeFormatting(k);
        k = formattingCount_;
      }
      if (k == formattingCount_) continue;  // leaves the open elements
      if (keptCount == 0) bookmarkAfter = formatting_[k].serial;
      kept[keptCount++] = i;
    }
    // Where each stays: the kept ones from at on, outermost first, then
    // the block, fe', and what the block held, moved down by shift.
    const std::size_t newBlock = at + keptCount;
    const std::size_t newFormatting = newBlock + 1;
    const std::size_t shift = block - newFormatting;
    for (std::size_t j = 0; j < keptCount; ++j) movedTo_[kept[j]] = static_cast<std::uint16_t>(newBlock - 1 - j);
    movedTo_[block] = static_cast<std::uint16_t>(newBlock);
    for (std::size_t k = 0; k < formattingCount_; ++k) {
      FormattingEntry& f = formatting_[k];
      if (!isOpen(f) || f.openIndex <= at) continue;
      f.openIndex = f.openIndex > block ? f.openIndex - shift : movedTo_[f.openIndex];
    }
    const OpenElement formattingElement = open_[at];
    for (std::size_t j = keptCount; j-- > 0;) open_[movedTo_[kept[j]]] = open_[kept[j]];
    open_[newBlock] = open_[block];
    for (std::size_t i = at; i <= newBlock; ++i) open_[i].parent = i > at ? i : formattingElement.parent;
    for (std::size_t i = block + 1; i < openCount_; ++i) {
      OpenElement& moved = open_[i - shift];
      moved = open_[i];
      if (moved.parent > block) moved.parent -= shift;  // the block's children are fe''s
      moved.parent = std::min(moved.parent, i - shift);
    }
    openCount_ -= shift;
    OpenElement& copy = open_[newFormatting];
    copy = formattingElement;
    copy.serial = ++serials_;
    copy.parent = newBlock + 1;
    copy.listed = true;
    // fe's entry becomes fe''s, in its place or after the innermost
    // element kept.
    entry = 0;
    while (entry < formattingCount_ && (formatting_[entry].marker || formatting_[entry].serial != formattingElement.serial)) {
      ++entry;
    }
    if (entry == formattingCount_) return;
    FormattingEntry replaced = formatting_[entry];
    replaced.serial = copy.serial;
    replaced.openIndex = newFormatting;
    std::memmove(formatting_ + entry, formatting_ + entry + 1, (formattingCount_ - entry - 1) * sizeof formatting_[0]);
    std::size_t place = entry;
    if (bookmarkAfter != 0) {
      for (std::size_t k = 0; k + 1 < formattingCount_; ++k) {
        if (!formatting_[k].marker && formatting_[k].serial == bookmarkAfter) place = k + 1;
      }
    }
    std::memmove(formatting_ + place + 1, formatting_ + place, (formattingCount_ - 1 - place) * sizeof formatting_[0]);
    formatting_[place] = replaced;
    for (std::size_t i = at; i < openCount_; ++i) inherit(i);
    reconstructionDue_ = formattingCount_ > 0;
  }

  // The entry's element is open: found in constant time, so that a page
  // of many formatting elements costs no search of the open elements.
  bool isOpen(const FormattingEntry& entry) const {
    return !entry.marker && entry.openIndex < openCount_ && open_[entry.openIndex].serial == entry.serial;
  }

  void removeFormatting(std::size_t k) {
    if (isOpen(formatting_[k])) open_[formatting_[k].openIndex].listed = false;
    if (formatting_[k].ownLanguage == 0) --otherLanguageEntries_;
    std::memmove(formatting_ + k, formatting_ + k + 1, (formattingCount_ - k - 1) * sizeof formatting_[0]);
    --formattingCount_;
  }

  void clearFormattingToMarker() {
    while (formattingCount_ > 0) {
      const bool marker = formatting_[formattingCount_ - 1].marker;
      removeFormatting(formattingCount_ - 1);
      if (marker) return;
    }
  }

  void addFormatting(const FormattingEntry& added) {
    if (formattingCount_ == formattingCapacity) removeFormatting(0);
    if (added.ownLanguage == 0) ++otherLanguageEntries_;
    formatting_[formattingCount_++] = added;
  }

  // The open element just opened goes onto the list of active formatting
  // elements; of three alike after the last marker, the earliest leaves it
  // (alike as far as the filter sees: name, language and skipping).
  void pushFormatting(OpenElement& element) {
    std::size_t alike = 0;
    std::size_t earliest = formattingCount_;
    for (std::size_t k = formattingCount_; k-- > 0 && !formatting_[k].marker;) {
      const FormattingEntry& f = formatting_[k];
      if (f.nameLength == element.nameLength && std::memcmp(f.name, element.name, f.nameLength) == 0 &&
          f.ownLanguage == element.ownLanguage && f.ownSkipped == element.ownSkipped) {
        ++alike;
        earliest = k;
      }
    }
    if (alike >= 3) removeFormatting(earliest);
    FormattingEntry entry{};
    std::memcpy(entry.name, element.name, element.nameLength);
    entry.nameLength = element.nameLength;
    entry.traits = element.traits;
    entry.ownLanguage = element.ownLanguage;
    entry.ownSkipped = element.ownSkipped;
    entry.serial = element.serial;
    entry.openIndex = openCount_ - 1;
    element.listed = true;
    addFormatting(entry);
  }

  // Reopens the formatting elements that were closed by the end of the
  // element around them, from the last marker or the last one still open,
  // as a browser does before text and most start tags: "<p><b>x</p><p>y"
  // has y in a b too.
  void reconstructFormatting() {
    reconstructionDue_ = false;
    if (formattingCount_ == 0) return;
    std::size_t first = formattingCount_;
    while (first > 0 && !formatting_[first - 1].marker && !isOpen(formatting_[first - 1])) --first;
    for (std::size_t k = first; k < formattingCount_; ++k) {
      FormattingEntry& f = formatting_[k];
      if (openCount_ >= treeDepthLimit()) return;
      OpenElement& element = open_[openCount_];
      std::memcpy(element.name, f.name, f.nameLength);
      element.nameLength = f.nameLength;
      element.traits = f.traits;
      element.ownLanguage = f.ownLanguage;
      element.ownSkipped = f.ownSkipped;
      element.serial = f.serial = ++serials_;
      element.parent = openCount_ > 0 && (open_[openCount_ - 1].traits & tableContextTrait) != 0 ? tableParentCount()
                                                                                                : openCount_;
      element.listed = true;
      element.detached = false;
      f.openIndex = openCount_;
      inherit(openCount_++);
    }
    updateTextState();
  }

  // Chromium attaches an element or text deeper than 512 open elements
  // (html and body among them, whether written or implied) to the 512th:
  // the elements open beyond it hold nothing, and are only counted.
  std::size_t treeDepthLimit() const {
    if (settings_.xml) return deepestElement;
    std::size_t implied = 2;
    for (std::size_t i = 0; i < std::min<std::size_t>(openCount_, 2); ++i) {
      if ((open_[i].traits & (htmlTrait | bodyTrait)) != 0) --implied;
    }
    return deepestElement - implied;
  }

  bool currentIs(std::uint64_t trait) const { return openCount_ > 0 && (open_[openCount_ - 1].traits & trait) != 0; }

  // An element of a trait wanted is open, and no element of a trait of
  // stops inside it: its index, or openCount_.
  std::size_t inScope(std::uint64_t wanted, std::uint64_t stops) const {
    for (std::size_t i = openCount_; i-- > 0;) {
      if ((open_[i].traits & wanted) != 0) return i;
      if ((open_[i].traits & stops) != 0) break;
    }
    return openCount_;
  }

  // Generate implied end tags: the current node is closed while it is an
  // element whose end tag may be left out (p, li, option, ...), unless of
  // a trait of kept.
  void closeImpliedEnds(std::uint64_t kept) {
    while (openCount_ > 0 && (open_[openCount_ - 1].traits & impliedEndTrait) != 0 &&
           (open_[openCount_ - 1].traits & kept) == 0) {
      popTo(openCount_ - 1);
    }
  }

  // A new li closes the li open, unless a special element other than
  // address, div and p is inside it; dt and dd alike.
  void closeItem(std::uint64_t wanted) {
    for (std::size_t i = openCount_; i-- > 0;) {
      if ((open_[i].traits & wanted) != 0) {
        popTo(i);
        return;
      }
      if ((open_[i].traits & specialTrait) != 0 && (open_[i].traits & itemSearchPassesTrait) == 0) return;
    }
  }

  // What a start tag closes before it opens, as a browser's tree builder
  // does; false: the tag is ignored. A browser closes an open p, li, dt,
  // dd, table cell, row or section, option and heading before some start
  // tags, whose end tags a page may leave out; a select before another
  // select (which is ignored) or an input. XHTML closes each element with
  // its end tag alone.
  bool closeImplied(std::uint64_t traits) {
    // Table parts outside a table are ignored, but straight in a template.
    if ((traits & tablePartTrait) != 0 && tableParentCount() == openCount_ && !currentIs(templateTrait)) return false;
    if ((traits & (selectTrait | inputTrait)) != 0) {
      const std::size_t select = inScope(selectTrait, scopeBoundaryTrait);
      if (select != openCount_) {
        popTo(select);
        if ((traits & selectTrait) != 0) return false;
      }
    }
    // A table straight in a table (not in a cell or caption) ends the open
    // one first.
    if ((traits & tableTrait) != 0) {
      for (std::size_t i = openCount_; i-- > 0;) {
        const std::uint64_t t = open_[i].traits;
        if ((t & templateTrait) != 0 || ((t & tablePartTrait) != 0 && (t & markerTrait) != 0)) break;
        if ((t & tableContextTrait) != 0) {
          std::size_t table = i;
          while (table > 0 && (open_[table].traits & tableTrait) == 0) --table;
          popTo(table);
          break;
        }
      }
    }
    if ((traits & listItemTrait) != 0) closeItem(listItemTrait);
    if ((traits & definitionItemTrait) != 0) closeItem(definitionItemTrait);
    if ((traits & (closesParagraphTrait | hrTrait)) != 0) {
      const std::size_t p = inScope(paragraphTrait, scopeBoundaryTrait | buttonTrait);
      if (p != openCount_) popTo(p);
    }
    if ((traits & headingTrait) != 0 && currentIs(headingTrait)) popTo(openCount_ - 1);
    // Elements put before a table (fostered) are closed by its parts, as
    // the browser clears the stack back to the table; not in a cell or
    // caption.
    if ((traits & tablePartTrait) != 0) {
      // A caption, column group or section ends the cell, row and section
      // open: they go straight in the table; a row ends the cell.
      const bool inTable = (traits & (cellTrait | rowTrait)) == 0;
      if ((traits & rowTrait) != 0) closeInScope(cellTrait, tableTrait);
      for (std::size_t i = openCount_; i-- > 0;) {
        const std::uint64_t t = open_[i].traits;
        if (!inTable && (t & tablePartTrait) != 0 && (t & markerTrait) != 0) break;
        if ((t & (inTable ? tableTrait | templateTrait : tableContextTrait | templateTrait)) != 0) {
          popTo(i + 1);
          break;
        }
      }
    }
    if ((traits & cellTrait) != 0) closeInScope(cellTrait, tableTrait | rowTrait);
    // A cell straight in a table or section is put in a row the browser
    // makes, a row straight in a table in a tbody.
    if ((traits & (cellTrait | rowTrait)) != 0 && currentIs(tableTrait)) openImplied("tbody");
    if ((traits & cellTrait) != 0 && currentIs(sectionTrait)) openImplied("tr");
    if ((traits & rowTrait) != 0) closeInScope(rowTrait, tableTrait | sectionTrait);
    if ((traits & sectionTrait) != 0) closeInScope(sectionTrait, tableTrait);
    if ((traits & (optionTrait | optionGroupTrait | hrTrait)) != 0) {
      if (inScope(selectTrait, scopeBoundaryTrait) != openCount_) {
        closeImpliedEnds((traits & optionTrait) != 0 ? std::uint64_t{optionGroupTrait} : 0);
      } else if ((traits & hrTrait) == 0 && currentIs(optionTrait)) {
        popTo(openCount_ - 1);
      }
    }
    // A new a ends the a still active, as its end tag would, and closes it
    // where that leaves it open; a new nobr ends an open one.
    if ((traits & anchorTrait) != 0) {
      const std::size_t entry = activeFormattingOfTagName();
      if (entry != formattingCount_) {
        const std::uint32_t serial = formatting_[entry].serial;
        adoptionAgency();
        closeFormattingOfSerial(serial);
      }
    }
    if ((traits & nobrTrait) != 0) {
      reconstructFormatting();
      for (std::size_t i = openCount_; i-- > 0 && (open_[i].traits & scopeBoundaryTrait) == 0;) {
        if (isTagName(open_[i])) {
          adoptionAgency();
          break;
        }
      }
    }
    return true;
  }

  // The element of the formatting entry of serial leaves the list and the
  // open elements, not the tree: what it holds stays inside it, and a table
  // in it still puts what it fosters there. So it stays where it is, with
  // no name and no trait (detached), and goes when it is the current node.
  void closeFormattingOfSerial(std::uint32_t serial) {
    for (std::size_t k = formattingCount_; k-- > 0;) {
      if (formatting_[k].marker || formatting_[k].serial != serial) continue;
      const bool open = isOpen(formatting_[k]);
      const std::size_t at = formatting_[k].openIndex;
      removeFormatting(k);
      if (open && at + 1 == openCount_) {
        popTo(at);
      } else if (open) {
        open_[at].nameLength = 0;
        open_[at].traits = 0;
        open_[at].detached = true;
      }
      return;
    }
  }

  // An element the tree builder makes with no tag of its own (the tbody or
  // tr around a cell), without attributes.
  void openImplied(const char* name) {
    char tagName[sizeof tagName_];
    std::memcpy(tagName, tagName_, sizeof tagName);
    const std::size_t tagNameLength = tagNameLength_;
    const bool langSeen = tagLangSeen_;
    const bool xmlLangSeen = tagXmlLangSeen_;
    const bool skipping = tagSkipping_;
    tagNameLength_ = std::strlen(name);
    std::memcpy(tagName_, name, tagNameLength_);
    tagLangSeen_ = tagXmlLangSeen_ = tagSkipping_ = false;
    openElement(elementTable.find(tagName_, tagNameLength_).traits);
    std::memcpy(tagName_, tagName, sizeof tagName);
    tagNameLength_ = tagNameLength;
    tagLangSeen_ = langSeen;
    tagXmlLangSeen_ = xmlLangSeen;
    tagSkipping_ = skipping;
  }

  void openElement(std::uint64_t traits) {
    if (!settings_.xml && !foreignElement_) {
      if (!closeImplied(traits)) return;
      if ((traits & noReconstructionTrait) == 0) reconstructFormatting();
    }
    if (openCount_ >= treeDepthLimit()) {
      ++untracked_;
      return;
    }
    OpenElement& element = open_[openCount_];
    std::memcpy(element.name, tagName_, tagNameLength_);
    element.nameLength = static_cast<unsigned char>(tagNameLength_);
    element.traits = traits;
    element.ownLanguage = static_cast<signed char>(tagXmlLangSeen_ ? tagXmlLangGerman_
                                                   : tagLangSeen_  ? tagLangGerman_
                                                                   : -1);
    element.ownSkipped = tagSkipping_ || (traits & skippedTrait) != 0;
    element.serial = ++serials_;
    element.listed = false;
    element.detached = false;
    // Inside a table but no cell, an element that is no table part is put
    // before the table: foster parenting.
    const bool fostered = !settings_.xml && openCount_ > 0 &&
                          (open_[openCount_ - 1].traits & tableContextTrait) != 0 && (traits & tablePartTrait) == 0;
    element.parent = fostered ? tableParentCount() : openCount_;
    inherit(openCount_++);
    if (settings_.xml || foreignElement_) return;
    if ((traits & formattingTrait) != 0) pushFormatting(element);
    if ((traits & markerTrait) != 0) addFormatting(FormattingEntry{{}, 0, 0, -1, false, 0, true, 0});
  }

  // Foreign content that an HTML start tag ends closes its svg or math.
  void closeForeignElements() {
    for (std::size_t i = 0; i < openCount_; ++i) {
      if ((open_[i].traits & foreignRootTrait) != 0) {
        popTo(i);
        return;
      }
    }
  }

  // Follows the open elements through the tag just read.
  void noteElement(std::uint64_t traits, bool wasForeign) {
    const bool selfClosing = tagSlash_ && !endTag_;
    const bool foreignRoot = (traits & foreignRootTrait) != 0;
    if (wasForeign && foreignDepth_ == 0 && !foreignRoot) closeForeignElements();
    // Inside svg or math, short of an integration point, an element is no
    // HTML element: no formatting element, table part or the like.
    foreignElement_ = foreignDepth_ > 0 && integrationDepth_ == 0;
    if (foreignElement_ && !settings_.xml) {
      traits &= ~(formattingTrait | markerTrait | tablePartTrait | tableContextTrait | headingTrait | selectTrait |
                  optionTrait | optionGroupTrait | inputTrait | hrTrait | anchorTrait | nobrTrait | templateTrait);
    }
    if (endTag_) {
      closeElement(traits);
    } else if (settings_.xml) {
      // XML: every element not written empty is open until its end tag;
      // what a browser reads as raw text is markup and text, with no break.
      if (!selfClosing) openElement((traits & rawTextTrait) != 0 ? traits | skippedTrait : traits);
    } else if ((traits & (voidTrait | rawTextTrait)) == 0 && !(selfClosing && (wasForeign || foreignRoot))) {
      openElement(traits);
    } else if ((traits & (hrTrait | inputTrait | tablePartTrait)) != 0 && !foreignElement_) {
      closeImplied(traits);  // void, but it closes a p, an option, a select or a cell
    }
    updateTextState();
  }

  // The attributes of a tag: a name, and its value if one follows.
  void attributeNameCharacter(std::uint32_t c) {
    if (!inAttributeName_) {
      if (attributeNamed_) attributeWithoutValue();
      inAttributeName_ = true;
      attributeNamed_ = true;
      attributeNameLength_ = 0;
    }
    if (attributeNameLength_ < sizeof attributeName_) {
      attributeName_[attributeNameLength_] = static_cast<char>(lowered(static_cast<unsigned char>(c < 0x80 ? c : 0)));
    }
    ++attributeNameLength_;
  }

  void startValue() {
    attribute_ = Attribute::other;
    if (attributeNamed_) {
      const std::string_view name(attributeName_, std::min(attributeNameLength_, sizeof attributeName_));
      const bool whole = attributeNameLength_ <= sizeof attributeName_;
      if (whole && name == "lang") attribute_ = Attribute::lang;
      if (whole && name == "xml:lang") attribute_ = Attribute::xmlLang;
      if (whole && name == "class") attribute_ = Attribute::classList;
    }
    attributeNamed_ = false;
    inAttributeName_ = false;
    valueLength_ = 0;
    classTokenLength_ = 0;
    valueReference_ = ValueReference::none;
  }

  // A character of an attribute value. In lang, xml:lang and class the
  // character references are decoded first, as a browser decodes them: a
  // numeric one with or without its semicolon, "&Tab;" and "&NewLine;" as
  // white space. Any other named reference gives no ASCII letter, digit,
  // '-' or white space, and neither does its text when a browser keeps it
  // as written ("&shy" or "&amp" before a letter, a digit or '='): either
  // way it is one character that spoils the class name or language tag it
  // stands in, and it is read as '&'.
  void valueCharacter(std::uint32_t c) {
    if (attribute_ == Attribute::other) return;
    if (valueReference_ != ValueReference::none && continuesValueReference(c)) return;
    if (c == '&') {
      valueReference_ = ValueReference::ampersand;
      valueReferenceValue_ = 0;
      valueReferenceNameLength_ = 0;
      return;
    }
    decodedValueCharacter(c);
  }

  // The reference of the value takes c (true), or ends before it.
  bool continuesValueReference(std::uint32_t c) {
    using R = ValueReference;
    switch (valueReference_) {
      case R::none:
        return false;
      case R::ampersand:
        if (c == '#') {
          valueReference_ = R::hash;
          return true;
        }
        if (isAsciiLetter(c) || isDigit(c)) {
          valueReference_ = R::named;
          addValueReferenceLetter(c);
          return true;
        }
        break;
      case R::hash:
        if (c == 'x' || c == 'X') {
          valueReference_ = R::hexadecimalStart;
          return true;
        }
        if (isDigit(c)) {
          valueReference_ = R::decimal;
          addValueReferenceDigit(c, 10);
          return true;
        }
        break;
      case R::hexadecimalStart:
        if (isHexDigit(c)) {
          valueReference_ = R::hexadecimal;
          addValueReferenceDigit(c, 16);
          return true;
        }
        break;
      case R::decimal:
      case R::hexadecimal:
        if (valueReference_ == R::decimal ? isDigit(c) : isHexDigit(c)) {
          addValueReferenceDigit(c, valueReference_ == R::decimal ? 10 : 16);
          return true;
        }
        endValueReference();
        return c == ';';
      case R::named:
        if (isAsciiLetter(c) || isDigit(c)) {
          addValueReferenceLetter(c);
          return true;
        }
        if (c == ';' && (valueReferenceIs("Tab") || valueReferenceIs("NewLine"))) {
          valueReference_ = R::none;
          decodedValueCharacter(' ');
          return true;
        }
        break;
    }
    endValueReference();
    return false;
  }

  void addValueReferenceDigit(std::uint32_t c, std::uint32_t base) {
    const std::uint32_t digit = isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
    valueReferenceValue_ = std::min<std::uint32_t>(valueReferenceValue_ * base + digit, 0x110000);
  }

  void addValueReferenceLetter(std::uint32_t c) {
    if (valueReferenceNameLength_ < sizeof valueReferenceName_) {
      valueReferenceName_[valueReferenceNameLength_] = static_cast<char>(c);
    }
    ++valueReferenceNameLength_;
  }

  bool valueReferenceIs(std::string_view name) const {
    return valueReferenceNameLength_ == name.size() && std::memcmp(valueReferenceName_, name.data(), name.size()) == 0;
  }

  // The open reference of the value ends: a number gives its character
  // (ASCII alone matters here), anything else '&'.
  void endValueReference() {
    const ValueReference ended = valueReference_;
    valueReference_ = ValueReference::none;
    if (ended == ValueReference::decimal || ended == ValueReference::hexadecimal) {
      decodedValueCharacter(valueReferenceValue_ > 0 && valueReferenceValue_ < 0x80 ? valueReferenceValue_ : 0xFFFD);
    } else if (ended != ValueReference::none) {
      decodedValueCharacter('&');
    }
  }

  void decodedValueCharacter(std::uint32_t c) {
    if (attribute_ == Attribute::classList) {
      if (isTagSpace(c)) {
        endClassToken();
        return;
      }
      const std::size_t k = classTokenLength_++;
      if (k == 0) classTokenMatches_ = true;
      classTokenMatches_ = classTokenMatches_ && k < std::strlen(skippingClass) &&
                           c == static_cast<unsigned char>(skippingClass[k]);
      return;
    }
    if (valueLength_ < sizeof valueHead_) valueHead_[valueLength_] = static_cast<char>(lowered(static_cast<unsigned char>(c < 0x80 ? c : 0)));
    ++valueLength_;
  }

  void endClassToken() {
    if (classTokenLength_ == std::strlen(skippingClass) && classTokenMatches_) tagSkipping_ = true;
    classTokenLength_ = 0;
  }

  // The value read; the first lang and the first xml:lang of a tag count.
  void endValue() {
    endValueReference();
    // The first four bytes decide: "de-", "gsw-", or the whole tag.
    const bool german =
        namesGerman(std::string_view(valueHead_, std::min(valueLength_, sizeof valueHead_)), settings_.swissGerman);
    if (attribute_ == Attribute::classList) {
      endClassToken();
    } else if (attribute_ == Attribute::lang && !tagLangSeen_) {
      tagLangSeen_ = true;
      tagLangGerman_ = german;
    } else if (attribute_ == Attribute::xmlLang && !tagXmlLangSeen_) {
      tagXmlLangSeen_ = true;
      tagXmlLangGerman_ = german;
    }
    attribute_ = Attribute::other;
  }

  void attributeWithoutValue() {
    startValue();
    endValue();
  }

  void resetTagAttributes() {
    attributeNamed_ = false;
    inAttributeName_ = false;
    attribute_ = Attribute::other;
    tagLangSeen_ = false;
    tagXmlLangSeen_ = false;
    tagSkipping_ = false;
  }

  void endTag(std::size_t end) {
    closeMarkup(end);
    state_ = State::text;
    if (attributeNamed_) attributeWithoutValue();
    if (tagNameLength_ > longestTagName) {
      resetTagAttributes();
      return;
    }
    const ElementTraits element = elementTable.find(tagName_, tagNameLength_);
    const bool wasForeign = foreignDepth_ > 0;
    noteForeignContent(element.traits);
    noteElement(element.traits, wasForeign);
    resetTagAttributes();
    if (endTag_ || element.rawElement == noElement) return;
    if (settings_.xml) return;
    const std::size_t k = element.rawElement;
    rawElement_ = k;
    rawMatched_ = 0;
    scriptState_ = ScriptState::data;
    state_ = k == plaintextElement ? State::plaintext : k == scriptElement ? State::scriptData : State::rawText;
  }

  // Follows the svg and math elements open, as far as CDATA sections need.
  void noteForeignContent(std::uint64_t traits) {
    const bool selfClosing = tagSlash_ && !endTag_;
    if ((traits & foreignRootTrait) != 0) {
      if (endTag_ && foreignDepth_ > 0) {
        --foreignDepth_;
        if (foreignDepth_ == 0) integrationDepth_ = 0;
      } else if (!endTag_ && !selfClosing) {
        ++foreignDepth_;
      }
    } else if (foreignDepth_ == 0) {
      return;
    } else if ((traits & integrationPointTrait) != 0) {
      if (endTag_ && integrationDepth_ > 0) {
        --integrationDepth_;
      } else if (!endTag_ && !selfClosing) {
        ++integrationDepth_;
      }
    } else if (integrationDepth_ == 0 && !endTag_ && (traits & foreignBreakoutTrait) != 0) {
      foreignDepth_ = 0;
    } else if (integrationDepth_ == 0 && endTag_ && (traits & breakoutEndTagTrait) != 0) {
      foreignDepth_ = 0;
    }
  }

  // The text state's common case: characters of one byte that are no
  // markup, each a unit of its own. Stops at a byte that needs more (or a
  // run that ends and may be a link or too long). Works on locals: a store
  // through units could change any member. html/latin-1 of filter_benchmark
  // in 246 ms, against 258 ms with a loop over letters alone.
  std::size_t scanPlainText(const unsigned char* b, std::size_t p, std::size_t length) {
    unsigned char* const units = units_.unsignedBytes();
    std::uint32_t* const ends = ends_;
    const unsigned char* const kinds = byteKinds_;
    const std::size_t longestRun = longestRun_;
    const bool tooLong = runTooLong_;
    std::size_t n = unitCount_;
    bool runOpen = runOpen_;
    bool mayBeLink = runMayBeLink_;
    std::size_t runStart = runStart_;
    std::size_t runStartOffset = runStartOffset_;
    while (p < length) {
      const unsigned char x = b[p];
      const unsigned char kind = kinds[x];
      if (kind == specialByte) break;
      if (kind == spaceByte) {
        if (runOpen) {
          if (tooLong || runHasSoftHyphen_ || p - runStartOffset > longestRun) break;
          // A run with a mark that is no link (a sentence's full stop) ends
          // here as finishRun would end it, without leaving the loop.
          if (mayBeLink && holdsLinkMark(units + runStart, n - runStart)) break;
          runOpen = false;
        }
        units[n] = ' ';
      } else {
        if (!runOpen) {
          runOpen = true;
          runStart = n;
          runStartOffset = p;
          mayBeLink = false;
        }
        units[n] = kind == letterByte || kind == linkMarkByte ? x : ' ';
        mayBeLink = mayBeLink || kind == linkMarkByte;
      }
      ends[n++] = static_cast<std::uint32_t>(++p);
    }
    if (n != unitCount_) lastUnitEnd_ = p;
    unitCount_ = n;
    runOpen_ = runOpen;
    runMayBeLink_ = mayBeLink;
    runStart_ = runStart;
    runStartOffset_ = runStartOffset;
    return p;
  }

  // The letters of a tag name in script data, against "script".
  void startScriptName() {
    scriptNameLength_ = 0;
    scriptNameMatches_ = true;
  }
  void addScriptNameLetter(std::uint32_t c) {
    static constexpr char script[] = "script";
    const unsigned char letter = lowered(static_cast<unsigned char>(c));
    scriptNameMatches_ = scriptNameMatches_ && scriptNameLength_ < 6 &&
                         letter == static_cast<unsigned char>(script[scriptNameLength_]);
    ++scriptNameLength_;
  }
  bool scriptNamed() const { return scriptNameMatches_ && scriptNameLength_ == 6; }

  // One character of a script's contents, in the tokenizer's script data
  // states. False: the character is to be read again, in the state it left
  // (or as the end tag that ends the script).
  bool scriptCharacter(std::uint32_t c) {
    using S = ScriptState;
    const bool endsName = isTagSpace(c) || c == '/' || c == '>';
    switch (scriptState_) {
      case S::data:
        if (c == '<') scriptState_ = S::lessThan;
        return true;
      case S::lessThan:
        if (c == '/') {
          scriptState_ = S::endTagOpen;
          return true;
        }
        if (c == '!') {
          scriptState_ = S::escapeStart;
          return true;
        }
        scriptState_ = S::data;
        return false;
      case S::endTagOpen:
      case S::escapedEndTagOpen: {
        const bool escaped = scriptState_ == S::escapedEndTagOpen;
        if (isAsciiLetter(c)) {
          startScriptName();
          scriptState_ = escaped ? S::escapedEndTagName : S::endTagName;
        } else {
          scriptState_ = escaped ? S::escaped : S::data;
        }
        return false;
      }
      case S::endTagName:
      case S::escapedEndTagName:
        if (isAsciiLetter(c)) {
          addScriptNameLetter(c);
          return true;
        }
        if (endsName && scriptNamed()) {
          // The end tag of the script: its attributes and '>' as any tag's.
          state_ = State::insideTag;
          endTag_ = true;
          tagSlash_ = false;
          std::memcpy(tagName_, "script", 6);
          tagNameLength_ = 6;
          return false;
        }
        scriptState_ = scriptState_ == S::escapedEndTagName ? S::escaped : S::data;
        return false;
      case S::escapeStart:
      case S::escapeStartDash:
        if (c == '-') {
          scriptState_ = scriptState_ == S::escapeStart ? S::escapeStartDash : S::escapedDashDash;
          return true;
        }
        scriptState_ = S::data;
        return false;
      case S::escaped:
      case S::escapedDash:
      case S::escapedDashDash:
        if (c == '-') {
          scriptState_ = scriptState_ == S::escaped ? S::escapedDash : S::escapedDashDash;
        } else if (c == '<') {
          scriptState_ = S::escapedLessThan;
        } else if (c == '>' && scriptState_ == S::escapedDashDash) {
          scriptState_ = S::data;
        } else {
          scriptState_ = S::escaped;
        }
        return true;
      case S::escapedLessThan:
        if (c == '/') {
          scriptState_ = S::escapedEndTagOpen;
          return true;
        }
        if (isAsciiLetter(c)) {
          startScriptName();
          scriptState_ = S::doubleEscapeStart;
        } else {
          scriptState_ = S::escaped;
        }
        return false;
      case S::doubleEscapeStart:
      case S::doubleEscapeEnd: {
        const bool starting = scriptState_ == S::doubleEscapeStart;
        if (isAsciiLetter(c)) {
          addScriptNameLetter(c);
          return true;
        }
        if (endsName) {
          scriptState_ = scriptNamed() == starting ? S::doubleEscaped : S::escaped;
          return true;
        }
        scriptState_ = starting ? S::escaped : S::doubleEscaped;
        return false;
      }
      case S::doubleEscaped:
      case S::doubleEscapedDash:
      case S::doubleEscapedDashDash:
        if (c == '-') {
          scriptState_ = scriptState_ == S::doubleEscaped ? S::doubleEscapedDash : S::doubleEscapedDashDash;
        } else if (c == '<') {
          scriptState_ = S::doubleEscapedLessThan;
        } else if (c == '>' && scriptState_ == S::doubleEscapedDashDash) {
          scriptState_ = S::data;
        } else {
          scriptState_ = S::doubleEscaped;
        }
        return true;
      case S::doubleEscapedLessThan:
        if (c == '/') {
          startScriptName();
          scriptState_ = S::doubleEscapeEnd;
          return true;
        }
        scriptState_ = S::doubleEscaped;
        return false;
    }
    return true;
  }

  // Tokenizes pending_ from scanned_ on. Stops before a character cut short
  // by the end of what was read (at the end of the input that is invalid),
  // and at invalid UTF-8 (false, scanned_ at its first byte).
  bool scan(bool atEnd) {
    const unsigned char* b = pending_.unsignedBytes();
    const std::size_t length = pendingLength_;
    std::size_t p = scanned_;
    while (p < length) {
      if (state_ == State::text && stripString_) {
        // The string to take out, where it begins in the text; one cut
        // short by the read waits for the next.
        const std::size_t n = hyphen_.size();
        const std::size_t available = std::min(n, length - p);
        if (std::memcmp(b + p, hyphen_.data(), available) == 0) {
          if (available < n && !atEnd) break;
          if (available == n) {
            addUnit(stripUnit_, p + n);
            p += n;
            continue;
          }
        }
      } else if (state_ == State::text) {
        if (reconstructionDue_ && b[p] != '<') reconstructFormatting();
        p = scanPlainText(b, p, length);
        if (p == length) break;
      }
      const unsigned char byte = b[p];
      std::uint32_t c = byte;
      std::size_t width = 1;
      if (byte >= 0x80 && utf8_) {
        bool incomplete = false;
        const Utf8Char decoded = decodeUtf8(b + p, length - p, &incomplete);
        if (incomplete && !atEnd) break;
        if (decoded.length == 0) {
          scanned_ = p;
          return false;
        }
        c = decoded.codePoint;
        width = decoded.length;
      }
      switch (state_) {
        case State::text:
          if (c == '<') {
            finishRun();
            state_ = State::tagOpen;
          } else if (c == '&') {
            state_ = State::reference;
            referenceStart_ = p;
            referenceKind_ = ReferenceKind::none;
            referenceValue_ = 0;
            referenceDigits_ = 0;
            referenceTooLong_ = false;
          } else {
            textCharacter(c, p + width);
          }
          break;

        case State::reference:
          if (referenceTooLong_) {
            if (width == 1 && continuesReference(c, p)) {
              runCharacter(' ', p + 1);
              break;
            }
            state_ = State::text;
            continue;
          }
          if (width == 1 && continuesReference(c, p)) {
            if (p + 1 - referenceStart_ >= longestLetterReference) {
              runCharacter(' ', p + 1);
              referenceTooLong_ = true;
            }
            break;
          }
          if (c == ';' && referenceKind_ != ReferenceKind::none) {
            endReference(p + 1, true);
            break;
          }
          endReference(p, false);
          continue;

        case State::tagOpen:
          if (isAsciiLetter(c)) {
            state_ = State::tagName;
            endTag_ = false;
            tagNameLength_ = 0;
            tagSlash_ = false;
            continue;
          }
          if (c == '/') {
            state_ = State::endTagOpen;
          } else if (c == '!') {
            state_ = State::declaration;
            declarationLength_ = 0;
          } else if (c == '?') {
            state_ = settings_.xml ? State::processingInstruction : State::bogusComment;
            questionMark_ = false;
          } else {
            // A '<' of the text: a separator, as any markup.
            closeMarkup(p);
            state_ = State::text;
            continue;
          }
          break;

        case State::endTagOpen:
          if (isAsciiLetter(c)) {
            state_ = State::tagName;
            endTag_ = true;
            tagNameLength_ = 0;
            tagSlash_ = false;
            continue;
          }
          if (c == '>') {
            endTag(p + 1);
            break;
          }
          state_ = State::bogusComment;
          continue;

        case State::tagName:
          if (c == '>') {
            endTag(p + 1);
          } else if (isTagSpace(c) || c == '/') {
            state_ = State::insideTag;
            tagSlash_ = c == '/';
          } else if (tagNameLength_ <= longestTagName) {
            tagName_[tagNameLength_++] = static_cast<char>(lowered(static_cast<unsigned char>(c < 0x80 ? c : 0)));
          }
          break;

        case State::insideTag:
          if (c == '>') {
            endTag(p + 1);
          } else if (c == '=') {
            startValue();
            state_ = State::beforeValue;
            tagSlash_ = false;
          } else if (isTagSpace(c) || c == '/') {
            if (c == '/' && attributeNamed_) attributeWithoutValue();
            inAttributeName_ = false;
            tagSlash_ = c == '/';
          } else {
            attributeNameCharacter(c);
            tagSlash_ = false;
          }
          break;

        case State::beforeValue:
          if (c == '>') {
            endValue();
            endTag(p + 1);
          } else if (c == '"') {
            state_ = State::doubleQuoted;
          } else if (c == '\'') {
            state_ = State::singleQuoted;
          } else if (!isTagSpace(c)) {
            state_ = State::unquotedValue;
            valueCharacter(c);
          }
          break;

        case State::doubleQuoted:
        case State::singleQuoted:
          if (c == (state_ == State::doubleQuoted ? '"' : '\'')) {
            endValue();
            state_ = State::insideTag;
          } else {
            valueCharacter(c);
          }
          break;

        case State::unquotedValue:
          if (c == '>') {
            endValue();
            endTag(p + 1);
          } else if (isTagSpace(c)) {
            endValue();
            state_ = State::insideTag;
          } else {
            valueCharacter(c);
          }
          break;

        case State::declaration: {
          // "<!--" opens a comment, "<![CDATA[" a CDATA section; anything
          // else (the doctype too) runs to the next '>'.
          static constexpr char commentOpener[] = "--";
          static constexpr char cdataOpener[] = "[CDATA[";
          const std::size_t k = declarationLength_++;
          const bool comment = k < 2 && c == static_cast<unsigned char>(commentOpener[k]) &&
                               (k == 0 || declarationComment_);
          const bool cdata = k < 7 && c == static_cast<unsigned char>(cdataOpener[k]) && (k == 0 || declarationCdata_);
          declarationComment_ = comment;
          declarationCdata_ = cdata;
          if (comment && k == 1) {
            state_ = State::commentStart;
          } else if (cdata && k == 6) {
            // In HTML content "<![CDATA[" opens a bogus comment.
            state_ = foreignDepth_ > 0 || settings_.xml ? State::cdata : State::bogusComment;
            brackets_ = 0;
          } else if (!comment && !cdata) {
            state_ = settings_.xml ? State::doctype : State::bogusComment;
            quote_ = 0;
            continue;
          }
          break;
        }

        // "<!-->" and "<!--->" are whole comments; "<!--!>" and "<!---!>"
        // are not ended. In XML a comment ends at "-->" alone.
        case State::commentStart:
        case State::commentStartDash:
          if (settings_.xml) {
            state_ = State::comment;
            dashes_ = 0;
            continue;
          }
          if (c == '-' && state_ == State::commentStart) {
            state_ = State::commentStartDash;
          } else if (c == '-') {
            state_ = State::comment;
            dashes_ = 2;
          } else if (c == '>') {
            closeMarkup(p + 1);
            state_ = State::text;
          } else {
            state_ = State::comment;
            dashes_ = 0;
            continue;
          }
          break;

        case State::comment:
          if (c == '-') {
            ++dashes_;
          } else if (c == '>' && dashes_ >= 2) {
            closeMarkup(p + 1);
            state_ = State::text;
          } else if (c == '!' && dashes_ >= 2 && !settings_.xml) {
            state_ = State::commentBang;
          } else {
            dashes_ = 0;
          }
          break;

        case State::commentBang:
          if (c == '>') {
            closeMarkup(p + 1);
            state_ = State::text;
          } else {
            dashes_ = c == '-' ? 1 : 0;
            state_ = State::comment;
          }
          break;

        case State::bogusComment:
          if (c == '>') {
            closeMarkup(p + 1);
            state_ = State::text;
          }
          break;

        case State::processingInstruction:
          if (c == '>' && questionMark_) {
            if (subsetPi_) {
              state_ = State::doctypeSubset;
              subsetPi_ = false;
              subsetMatched_ = 0;
            } else {
              closeMarkup(p + 1);
              state_ = State::text;
            }
          }
          questionMark_ = c == '?';
          break;

        // The doctype: '>' ends it outside quotes and the internal subset.
        // In the subset, a comment or processing instruction may hold
        // quotes, brackets and '>' of its own.
        case State::doctype:
          if (quote_ != 0) {
            if (c == static_cast<unsigned char>(quote_)) quote_ = 0;
          } else if (c == '"' || c == '\'') {
            quote_ = static_cast<char>(c);
          } else if (c == '[') {
            state_ = State::doctypeSubset;
            subsetMatched_ = 0;
            subsetDepth_ = 1;
          } else if (c == '>') {
            closeMarkup(p + 1);
            state_ = State::text;
          }
          break;

        case State::doctypeSubset:
          if (quote_ != 0) {
            if (c == static_cast<unsigned char>(quote_)) quote_ = 0;
            break;
          }
          // subsetMatched_ counts what is read of "<!--" or "<?".
          if (subsetMatched_ == 1 && c == '?') {
            state_ = State::processingInstruction;
            subsetPi_ = true;
            questionMark_ = false;
          } else if ((subsetMatched_ == 1 && c == '!') || (subsetMatched_ >= 2 && c == '-')) {
            ++subsetMatched_;
            if (subsetMatched_ == 4) {
              state_ = State::subsetComment;
              dashes_ = 0;
            }
            break;
          } else if (c == '"' || c == '\'') {
            quote_ = static_cast<char>(c);
          } else if (c == '[') {
            ++subsetDepth_;
          } else if (c == ']' && --subsetDepth_ == 0) {
            state_ = State::doctype;
          }
          subsetMatched_ = c == '<' ? 1 : 0;
          break;

        case State::subsetComment:
          if (c == '>' && dashes_ >= 2) {
            state_ = State::doctypeSubset;
            subsetMatched_ = 0;
          }
          dashes_ = c == '-' ? dashes_ + 1 : 0;
          break;

        case State::cdata:
          if (c == ']') {
            ++brackets_;
          } else if (c == '>' && brackets_ >= 2) {
            closeMarkup(p + 1);
            state_ = State::text;
          } else {
            brackets_ = 0;
          }
          break;

        case State::rawText: {
          // Up to "</NAME" and a space, '/' or '>', in any case.
          const char* name = rawTextElements[rawElement_];
          const std::size_t nameLength = std::strlen(name);
          if (rawMatched_ == 0) {
            if (c == '<') rawMatched_ = 1;
          } else if (rawMatched_ == 1) {
            rawMatched_ = c == '/' ? 2 : 0;
            if (rawMatched_ == 0) continue;
          } else if (rawMatched_ - 2 < nameLength) {
            if (c < 0x80 && lowered(static_cast<unsigned char>(c)) == static_cast<unsigned char>(name[rawMatched_ - 2])) {
              ++rawMatched_;
            } else {
              rawMatched_ = 0;
              continue;
            }
          } else {
            rawMatched_ = 0;
            if (isTagSpace(c) || c == '/' || c == '>') {
              state_ = State::insideTag;
              endTag_ = true;
            }
            continue;
          }
          break;
        }

        case State::scriptData:
          if (!scriptCharacter(c)) continue;
          break;

        case State::plaintext:
          break;
      }
      p += width;
    }
    scanned_ = std::min(p, length);
    return true;
  }

  // At the end of the input: what is open ends here.
  void finishPage() {
    if (state_ == State::reference) {
      if (!referenceTooLong_) endReference(scanned_, false);
    } else if (state_ != State::text) {
      closeMarkup(scanned_);
    }
    finishRun();
  }

  // Hyphenates the units up to the open run (all of them at the end of the
  // input), writes their source with the hyphens, and keeps the rest.
  bool writeCut(bool atEnd) {
    if (state_ != State::text && state_ != State::reference) closeMarkup(scanned_);
    if (runOpen_ && runTooLong()) {
      runTooLong_ = true;
      blankRun();
    }
    const std::size_t cutUnit = runOpen_ && !atEnd ? runStart_ : unitCount_;
    const std::size_t cut = cutUnit > 0 ? ends_[cutUnit - 1] : 0;
    if (settings_.strip) {
      if (!writeStripped(cutUnit, cut)) return false;
    } else if (!writeHyphenated(cutUnit, cut)) {
      return false;
    }
    return keepRest(cutUnit, cut);
  }

  // The source up to cut without the stretches of the units to take out.
  bool writeStripped(std::size_t cutUnit, std::size_t cut) {
    const unsigned char* u = units_.unsignedBytes();
    std::size_t sourceDone = 0;
    for (std::size_t unit = 0; unit < cutUnit; ++unit) {
      if (u[unit] != stripUnit_) continue;
      const std::size_t start = unit > 0 ? ends_[unit - 1] : 0;
      if (!output_.write(pending_.bytes() + sourceDone, start - sourceDone)) return false;
      sourceDone = ends_[unit];
    }
    return output_.write(pending_.bytes() + sourceDone, cut - sourceDone);
  }

  // The source up to cut with the hyphen at each break the engine makes.
  bool writeHyphenated(std::size_t cutUnit, std::size_t cut) {
    OutputText output{engineOutput_.bytes(), 0};
    run_->hyphenate(units_.unsignedBytes(), cutUnit, hyphenMarker, output);
    const char* written = pending_.bytes();
    // A short stretch and a short hyphen after it go in place in blocks of
    // sixteen bytes: a write of each calls memcpy, and prose has a break
    // in about every eight bytes (html rows of filter_benchmark). The
    // blocks read no further than the pending input.
    constexpr std::size_t shortStretch = 64;
    constexpr std::size_t shortHyphen = 16;
    char padded[shortHyphen] = {};
    const bool hyphenIsShort = hyphen_.size() <= shortHyphen;
    if (hyphenIsShort) hyphen_.copy(padded, hyphen_.size());
    std::size_t sourceDone = 0;
    std::size_t unit = 0;
    for (std::size_t o = 0; o < output.length;) {
      const void* marker = std::memchr(output.bytes + o, hyphenMarker, output.length - o);
      if (marker == nullptr) break;
      const auto m = static_cast<std::size_t>(static_cast<const char*>(marker) - output.bytes);
      unit += m - o;  // a marker stands after a letter
      const std::size_t end = ends_[unit - 1];
      const std::size_t stretch = end - sourceDone;
      if (hyphenIsShort && stretch <= shortStretch && sourceDone + shortStretch <= pendingLength_) {
        char* place = output_.room(shortStretch + shortHyphen);
        if (place == nullptr) return false;
        for (std::size_t k = 0; k < stretch; k += 16) std::memcpy(place + k, written + sourceDone + k, 16);
        std::memcpy(place + stretch, padded, shortHyphen);
        output_.used(place + stretch + hyphen_.size());
      } else if (!output_.write(written + sourceDone, stretch) || !output_.write(hyphen_.data(), hyphen_.size())) {
        return false;
      }
      sourceDone = end;
      o = m + 1;
    }
    return output_.write(written + sourceDone, cut - sourceDone);
  }

  bool keepRest(std::size_t cutUnit, std::size_t cut) {
    // What is left moves to the front; when nothing was written it stays,
    // so that a long run read a byte at a time is not moved at every read.
    if (cutUnit == 0 && cut == 0) return true;
    std::memmove(pending_.bytes(), pending_.bytes() + cut, pendingLength_ - cut);
    for (std::size_t u = cutUnit; u < unitCount_; ++u) {
      units_.bytes()[u - cutUnit] = units_.bytes()[u];
      ends_[u - cutUnit] = static_cast<std::uint32_t>(ends_[u] - cut);
    }
    unitCount_ -= cutUnit;
    pendingLength_ -= cut;
    scanned_ -= cut;
    lastUnitEnd_ -= cut;
    consumed_ += cut;
    if (runOpen_) {
      runStart_ -= cutUnit;
      runStartOffset_ -= std::min(runStartOffset_, cut);
    }
    if (state_ == State::reference) referenceStart_ -= std::min(referenceStart_, cut);
    return true;
  }

  const Hyphenator* run_;  // none when stripping
  bool utf8_;
  PageSettings settings_;
  unsigned char stripUnit_;  // when stripping, the unit of what is taken out
  bool stripString_;         // stripping a hyphen string, not the soft hyphens
  const unsigned char* wordLetters_;  // 1 for a word letter of the run's set
  const ByteKinds letterKinds_;       // the word letters are letters
  const ByteKinds blankKinds_;        // no letters: for text that gets no break
  const unsigned char* byteKinds_;    // of the text here, one of the two
  StagedOutput& output_;
  std::string hyphen_;
  std::size_t blockBytes_;
  std::size_t longestRun_;
  std::size_t capacity_;
  HeapBlock pending_;       // the page from the first byte not yet written
  HeapBlock units_;         // what the engine sees of pending_
  HeapBlock unitEnds_;      // ends_, the end of each unit's bytes in pending_
  HeapBlock engineOutput_;
  std::uint32_t* ends_ = nullptr;
  std::size_t pendingLength_ = 0;
  std::size_t scanned_ = 0;
  std::size_t unitCount_ = 0;
  std::size_t lastUnitEnd_ = 0;
  std::uint64_t consumed_ = 0;  // page bytes before pending_

  State state_ = State::text;
  // The open run of text without white space.
  bool runOpen_ = false;
  bool runMayBeLink_ = false;  // it holds ':', '@' or '.'
  bool runTooLong_ = false;    // longer than longestRun_: its units are separators
  bool runHasSoftHyphen_ = false;
  std::size_t runStart_ = 0;   // its first unit
  std::size_t runStartOffset_ = 0;
  // The open reference.
  std::size_t referenceStart_ = 0;
  ReferenceKind referenceKind_ = ReferenceKind::none;
  std::uint32_t referenceValue_ = 0;
  std::size_t referenceDigits_ = 0;
  bool referenceTooLong_ = false;
  // The open tag, and the raw-text element a start tag opens.
  char tagName_[longestTagName + 1] = {};
  std::size_t tagNameLength_ = 0;
  bool endTag_ = false;
  bool tagSlash_ = false;  // the tag's last character so far is a '/' outside a value
  std::size_t rawElement_ = noElement;
  std::size_t rawMatched_ = 0;  // of "</NAME": 1 '<', 2 "</", 2 + k the first k letters
  ScriptState scriptState_ = ScriptState::data;
  std::size_t scriptNameLength_ = 0;  // of the tag name in script data
  bool scriptNameMatches_ = false;    // it is a prefix of "script"
  // Open svg and math elements, and integration points inside them.
  std::size_t foreignDepth_ = 0;
  std::size_t integrationDepth_ = 0;
  // "<!" so far, comment and CDATA ends.
  std::size_t declarationLength_ = 0;
  bool declarationComment_ = false;
  bool declarationCdata_ = false;
  std::size_t dashes_ = 0;
  std::size_t brackets_ = 0;
  // XHTML's processing instructions and doctype.
  bool questionMark_ = false;  // the last character was '?'
  char quote_ = 0;             // the quote of the doctype's open string
  std::size_t subsetMatched_ = 0;
  std::size_t subsetDepth_ = 0;  // brackets open in the subset, counted as the XML reader counts them
  bool subsetPi_ = false;      // the processing instruction is in the subset
  // The elements open, and whether the text here gets breaks.
  OpenElement open_[deepestElement] = {};
  std::size_t openCount_ = 0;
  std::size_t untracked_ = 0;  // open beyond the tree's depth
  std::uint32_t serials_ = 0;
  // The list of active formatting elements, and whether an element was
  // closed since it was last reopened.
  FormattingEntry formatting_[formattingCapacity] = {};
  std::size_t formattingCount_ = 0;
  std::size_t otherLanguageEntries_ = 0;  // of them with a lang that is not German
  bool reconstructionDue_ = false;
  std::uint16_t movedTo_[deepestElement] = {};  // where an open element moves as a formatting element ends
  bool foreignElement_ = false;  // the tag read is of svg or math
  bool hyphenating_ = true;
  // The attribute being read, and what the open start tag says.
  Attribute attribute_ = Attribute::other;
  bool attributeNamed_ = false;   // a name was read; its value may follow
  bool inAttributeName_ = false;
  char attributeName_[8] = {};
  std::size_t attributeNameLength_ = 0;
  char valueHead_[4] = {};
  std::size_t valueLength_ = 0;
  std::size_t classTokenLength_ = 0;
  bool classTokenMatches_ = false;
  ValueReference valueReference_ = ValueReference::none;  // the value's open reference
  std::uint32_t valueReferenceValue_ = 0;
  char valueReferenceName_[8] = {};
  std::size_t valueReferenceNameLength_ = 0;
  bool tagLangSeen_ = false;
  bool tagLangGerman_ = false;
  bool tagXmlLangSeen_ = false;
  bool tagXmlLangGerman_ = false;
  bool tagSkipping_ = false;
};

bool namesGerman(std::string_view languageTag, bool swiss) {
  const auto is = [&](std::string_view language) {
    if (languageTag.size() < language.size()) return false;
    for (std::size_t k = 0; k < language.size(); ++k) {
      if (lowered(static_cast<unsigned char>(languageTag[k])) != static_cast<unsigned char>(language[k])) return false;
    }
    return languageTag.size() == language.size() || languageTag[language.size()] == '-';
  };
  return is("de") || (swiss && is("gsw"));
}

HtmlFilter::HtmlFilter(const Hyphenator& hyphenator, TextEncoding encoding, const std::string& hyphen,
                       const PageSettings& settings, ByteSink& sink, const FilterLimits& limits)
    : HtmlFilter(&hyphenator, hyphenator.longestWord(), encoding, hyphen, settings, sink, limits) {}

HtmlFilter::HtmlFilter(std::size_t longestWord, TextEncoding encoding, const std::string& hyphen,
                       const PageSettings& settings, ByteSink& sink, const FilterLimits& limits)
    : HtmlFilter(nullptr, longestWord, encoding, hyphen, settings, sink, limits) {}

HtmlFilter::HtmlFilter(const Hyphenator* hyphenator, std::size_t longestWord, TextEncoding encoding,
                       const std::string& hyphen, const PageSettings& settings, ByteSink& sink,
                       const FilterLimits& limits)
    : StreamFilter(sink) {
  // The filter takes about 8 x (longestWord + blockBytes) bytes, and a
  // unit's end must fit 32 bits.
  const std::size_t bound = std::numeric_limits<std::uint32_t>::max() / 8 - carriedBeyondRun;
  if (longestWord > bound || limits.blockBytes > bound - longestWord) {
    fail(FilterEnd::outOfMemory);
    return;
  }
  if (settings.strip && hyphen.size() > longestLetterReference) {
    fail(FilterEnd::stripHyphenTooLong);
    return;
  }
  if (!settings.strip && hyphenator == nullptr) {
    fail(FilterEnd::outOfMemory);
    return;
  }
  state_.reset(new (std::nothrow)
                   HtmlState(settings.strip ? nullptr : hyphenator, longestWord, encoding, output_, limits, hyphen,
                             settings));
  if (state_ == nullptr || !state_->ready()) {
    state_.reset();
    fail(FilterEnd::outOfMemory);
    return;
  }
  if (!settings.strip) hyphenator->startStream();
}

HtmlFilter::~HtmlFilter() = default;

std::size_t HtmlFilter::room() const { return state_ != nullptr ? state_->room() : 0; }

char* HtmlFilter::pendingEnd() { return state_->pendingEnd(); }

void HtmlFilter::take(std::size_t count, bool atEnd) {
  std::uint64_t offset = 0;
  unsigned char byte = 0;
  switch (state_->step(count, atEnd, offset, byte)) {
    case StepEnd::written:
      break;
    case StepEnd::invalidUtf8:
      failUtf8(offset, byte);
      break;
    case StepEnd::writeFailed:
      failWrite();
      break;
  }
}

PageFilter::PageFilter(const Hyphenator* hyphenator, std::size_t longestWord, TextEncoding encoding,
                       bool declaredCharset, const std::string& hyphen, const PageSettings& settings, ByteSink& sink,
                       const FilterLimits& limits)
    : hyphenator_(hyphenator),
      longestWord_(longestWord),
      given_(encoding),
      encoding_(encoding),
      hyphen_(hyphen),
      settings_(settings),
      sink_(sink),
      limits_(limits) {
  if (!declaredCharset) start(false);
}

PageFilter::~PageFilter() = default;

// The filter for the page's encoding: with the prescan, the one that head_
// declares, with the hyphen in it.
void PageFilter::start(bool prescan) {
  std::string pageHyphen = hyphen_;
  if (prescan) {
    const PageEncoding declared = declaredPageEncoding(head_);
    label_ = declared.label;
    if (declared.declared == DeclaredEncoding::unknown) {
      outcome_.kind = FilterEnd::unknownPageCharset;
      outcome_.label = label_;
      return;
    }
    if (declared.declared == DeclaredEncoding::known) encoding_ = declared.encoding;
    if (encoding_ != given_ && !utf8InLatin1(hyphen_, pageHyphen)) {
      outcome_.kind = FilterEnd::hyphenNotInPageCharset;
      outcome_.label = label_;
      return;
    }
  }
  if (settings_.strip || hyphenator_ == nullptr) {
    filter_.reset(new (std::nothrow) HtmlFilter(longestWord_, encoding_, pageHyphen, settings_, sink_, limits_));
  } else {
    filter_.reset(new (std::nothrow) HtmlFilter(*hyphenator_, encoding_, pageHyphen, settings_, sink_, limits_));
  }
  if (filter_ == nullptr) outcome_.kind = FilterEnd::outOfMemory;
}

const FilterOutcome& PageFilter::give(const char* bytes, std::size_t length) {
  if (!outcome_.ok()) return outcome_;
  if (filter_ == nullptr) {
    const std::size_t taken = std::min(length, pageEncodingScanBytes - head_.size());
    head_.append(bytes, taken);
    bytes += taken;
    length -= taken;
    if (head_.size() < pageEncodingScanBytes) return outcome_;
    start(true);
    if (!outcome_.ok()) return outcome_;
    filter_->give(head_.data(), head_.size());
    std::string().swap(head_);
  }
  return filter_->give(bytes, length);
}

const FilterOutcome& PageFilter::finish() {
  if (!outcome_.ok()) return outcome_;
  if (filter_ == nullptr) {
    start(true);
    if (!outcome_.ok()) return outcome_;
    filter_->give(head_.data(), head_.size());
    std::string().swap(head_);
  }
  return filter_->finish();
}

bool PageFilter::flush() { return filter_ == nullptr || filter_->flush(); }

const FilterOutcome& PageFilter::outcome() const {
  return !outcome_.ok() || filter_ == nullptr ? outcome_ : filter_->outcome();
}

}  // namespace syllabix::library
