#include "cli/html_filter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "cli/exit_status.h"
#include "engine/alphabet.h"
#include "engine/messages.h"
#include "scripting/module_state.h"
#include "scripting/report_message.h"

namespace syllabix::cli {
namespace {

// A reference longer than this is never a letter; what follows of it is a
// separator, byte by byte, so that a reference need not be held whole.
constexpr std::size_t longestLetterReference = 64;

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
    {"period", '.'},
};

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
constexpr std::size_t longestTagName = 14;

template <std::size_t n>
bool isOneOf(const char* const (&names)[n], const char* name, std::size_t length) {
  for (const char* candidate : names) {
    if (std::strlen(candidate) == length && std::memcmp(candidate, name, length) == 0) return true;
  }
  return false;
}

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
  ByteKinds(bool latin1, const unsigned char* wordLetters) {
    for (int c = 0; c < 256; ++c) {
      ByteKind k = otherByte;
      if (c >= 0x80 && !latin1) {
        k = specialByte;
      } else if (wordLetters[c] != 0) {
        k = letterByte;
      } else if (isTextSpace(static_cast<std::uint32_t>(c))) {
        k = spaceByte;
      } else if (isLinkMark(static_cast<std::uint32_t>(c))) {
        k = linkMarkByte;
      } else if (c == '<' || c == '&') {
        k = specialByte;
      }
      kind[c] = k;
    }
  }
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

class HtmlFilter {
 public:
  HtmlFilter(const HyphenationRun& run, TextEncoding encoding, ByteSource& source, const std::string& inputName,
             std::FILE* out, const FilterLimits& limits, const std::string& hyphen)
      : run_(run),
        utf8_(encoding == TextEncoding::utf8),
        byteKinds_(!utf8_, run.wordLetters()),
        wordLetters_(run.wordLetters()),
        source_(source),
        inputName_(inputName),
        output_(out),
        hyphen_(hyphen),
        blockBytes_(std::max<std::size_t>(limits.blockBytes, 1)),
        longestRun_(run.longestWord()),
        capacity_(longestRun_ + carriedBeyondRun + blockBytes_),
        pending_(capacity_),
        units_(capacity_),
        unitEnds_(capacity_ * sizeof(std::uint32_t)),
        engineOutput_(2 * capacity_ + 1) {}

  int run() {
    if (pending_.bytes() == nullptr || units_.bytes() == nullptr || unitEnds_.bytes() == nullptr ||
        engineOutput_.bytes() == nullptr) {
      return exitFailure;
    }
    ends_ = reinterpret_cast<std::uint32_t*>(unitEnds_.bytes());
    hyphenationSettings.hyphenChar = hyphenMarker;
    for (;;) {
      // What is carried stays below longestRun_ + carriedBeyondRun.
      const std::size_t asked = std::min(blockBytes_, capacity_ - pendingLength_);
      if (asked == 0) {
        reportMessage(messageOutOfMemory);
        return exitFailure;
      }
      const std::size_t read = source_.read(pending_.bytes() + pendingLength_, asked);
      if (source_.failed()) {
        reportMessage(("Error: can't read " + inputName_).c_str());
        return exitFailure;
      }
      const bool atEnd = read == 0;
      pendingLength_ += read;
      if (!scan(atEnd)) {
        output_.flush();  // the reads before this one stand
        return reportInvalidUtf8(consumed_ + scanned_, inputName_, pending_.unsignedBytes()[scanned_]);
      }
      if (atEnd) finishPage();
      if (!writeCut(atEnd)) return reportCannotWrite();
      if (atEnd) break;
      if ((read < asked || !source_.inputWaiting()) && !output_.flush()) return reportCannotWrite();
    }
    return output_.flush() ? exitOk : reportCannotWrite();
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

  // A character of a run of text without white space.
  void runCharacter(unsigned char unit, std::size_t end) {
    if (!runOpen_) {
      runOpen_ = true;
      runStart_ = unitCount_;
      runStartOffset_ = lastUnitEnd_;
      runMayBeLink_ = false;
    }
    addUnit(unit, end);
  }

  // The run's units become separators: it gets no break.
  void blankRun() {
    std::memset(units_.bytes() + runStart_, ' ', unitCount_ - runStart_);
    runStart_ = unitCount_;
    runStartOffset_ = lastUnitEnd_;
  }

  bool runTooLong() const { return runTooLong_ || lastUnitEnd_ - runStartOffset_ > longestRun_; }

  // The run's characters, as its units hold them, show "@", "://" or "www.".
  bool runIsLink() const {
    if (!runMayBeLink_) return false;
    const unsigned char* u = units_.unsignedBytes();
    for (std::size_t i = runStart_; i < unitCount_; ++i) {
      if (u[i] == '@') return true;
      if (u[i] == ':' && i + 2 < unitCount_ && u[i + 1] == '/' && u[i + 2] == '/') return true;
      if (u[i] == '.' && i >= runStart_ + 3 && lowered(u[i - 1]) == 'w' && lowered(u[i - 2]) == 'w' &&
          lowered(u[i - 3]) == 'w') {
        return true;
      }
    }
    return false;
  }

  void finishRun() {
    if (!runOpen_) return;
    if (runTooLong() || runIsLink()) blankRun();
    runOpen_ = false;
    runTooLong_ = false;
  }

  // A character of the text (not '<' or '&'), from p to end.
  void textCharacter(std::uint32_t codePoint, std::size_t end) {
    if (isTextSpace(codePoint)) {
      finishRun();
      addUnit(' ', end);
      return;
    }
    if (codePoint < 0x100 && wordLetters_[codePoint] != 0) {
      runCharacter(static_cast<unsigned char>(codePoint), end);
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
    } else if ((referenceKind_ == ReferenceKind::decimal || referenceKind_ == ReferenceKind::hexadecimal) &&
               referenceDigits_ > 0) {
      codePoint = referenceValue_;
    }
    if (codePoint == 0xA0 || (closed && codePoint < 0x100 && isTextSpace(codePoint))) {
      finishRun();
      addUnit(' ', end);
    } else if (closed && codePoint < 0x100 && wordLetters_[codePoint] != 0) {
      runCharacter(static_cast<unsigned char>(codePoint), end);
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

  void addDigit(std::uint32_t c, std::uint32_t base) {
    const std::uint32_t digit = isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
    referenceValue_ = std::min<std::uint32_t>(referenceValue_ * base + digit, 0x110000);
    ++referenceDigits_;
  }

  void endTag(std::size_t end) {
    closeMarkup(end);
    state_ = State::text;
    if (tagNameLength_ > longestTagName) return;
    noteForeignContent();
    if (endTag_) return;
    for (std::size_t k = 0; k < noElement; ++k) {
      const char* name = rawTextElements[k];
      if (std::strlen(name) == tagNameLength_ && std::memcmp(name, tagName_, tagNameLength_) == 0) {
        rawElement_ = k;
        rawMatched_ = 0;
        scriptState_ = ScriptState::data;
        state_ = k == plaintextElement ? State::plaintext : k == scriptElement ? State::scriptData : State::rawText;
      }
    }
  }

  // Follows the svg and math elements open, as far as CDATA sections need.
  void noteForeignContent() {
    const bool selfClosing = tagSlash_ && !endTag_;
    if (isOneOf(foreignRoots, tagName_, tagNameLength_)) {
      if (endTag_ && foreignDepth_ > 0) {
        --foreignDepth_;
        if (foreignDepth_ == 0) integrationDepth_ = 0;
      } else if (!endTag_ && !selfClosing) {
        ++foreignDepth_;
      }
    } else if (foreignDepth_ == 0) {
      return;
    } else if (isOneOf(integrationPoints, tagName_, tagNameLength_)) {
      if (endTag_ && integrationDepth_ > 0) {
        --integrationDepth_;
      } else if (!endTag_ && !selfClosing) {
        ++integrationDepth_;
      }
    } else if (integrationDepth_ == 0 && !endTag_ && isOneOf(foreignBreakouts, tagName_, tagNameLength_)) {
      foreignDepth_ = 0;
    } else if (integrationDepth_ == 0 && endTag_ && isOneOf(foreignBreakoutEndTags, tagName_, tagNameLength_)) {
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
    const unsigned char* const kinds = byteKinds_.kind;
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
          if (mayBeLink || tooLong || p - runStartOffset > longestRun) break;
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
      if (state_ == State::text) {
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
            state_ = State::bogusComment;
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
            state_ = State::beforeValue;
            tagSlash_ = false;
          } else {
            tagSlash_ = c == '/';
          }
          break;

        case State::beforeValue:
          if (c == '>') {
            endTag(p + 1);
          } else if (c == '"') {
            state_ = State::doubleQuoted;
          } else if (c == '\'') {
            state_ = State::singleQuoted;
          } else if (!isTagSpace(c)) {
            state_ = State::unquotedValue;
          }
          break;

        case State::doubleQuoted:
        case State::singleQuoted:
          if (c == (state_ == State::doubleQuoted ? '"' : '\'')) state_ = State::insideTag;
          break;

        case State::unquotedValue:
          if (c == '>') {
            endTag(p + 1);
          } else if (isTagSpace(c)) {
            state_ = State::insideTag;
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
            state_ = foreignDepth_ > 0 ? State::cdata : State::bogusComment;
            brackets_ = 0;
          } else if (!comment && !cdata) {
            state_ = State::bogusComment;
            continue;
          }
          break;
        }

        // "<!-->" and "<!--->" are whole comments; "<!--!>" and "<!---!>"
        // are not ended.
        case State::commentStart:
        case State::commentStartDash:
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
          } else if (c == '!' && dashes_ >= 2) {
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

    OutputText output{engineOutput_.bytes(), 0};
    run_.hyphenate(units_.unsignedBytes(), cutUnit, output);
    const char* written = pending_.bytes();
    std::size_t sourceDone = 0;
    std::size_t unit = 0;
    for (std::size_t o = 0; o < output.length;) {
      const void* marker = std::memchr(output.bytes + o, hyphenMarker, output.length - o);
      if (marker == nullptr) break;
      const auto m = static_cast<std::size_t>(static_cast<const char*>(marker) - output.bytes);
      unit += m - o;  // a marker stands after a letter
      const std::size_t end = ends_[unit - 1];
      if (!output_.write(written + sourceDone, end - sourceDone) || !output_.write(hyphen_.data(), hyphen_.size())) {
        return false;
      }
      sourceDone = end;
      o = m + 1;
    }
    if (!output_.write(written + sourceDone, cut - sourceDone)) return false;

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

  const HyphenationRun& run_;
  bool utf8_;
  const ByteKinds byteKinds_;
  const unsigned char* wordLetters_;  // 1 for a word letter of the run's set
  ByteSource& source_;
  const std::string& inputName_;
  StagedOutput output_;
  const std::string& hyphen_;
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
};

}  // namespace

int filterHtml(const HyphenationRun& run, TextEncoding encoding, ByteSource& source, const std::string& inputName,
               std::FILE* out, const FilterLimits& limits, const std::string& hyphen) {
  // The filter takes about 8 x (longestWord + blockBytes) bytes, and a
  // unit's end must fit 32 bits.
  const std::size_t bound = std::numeric_limits<std::uint32_t>::max() / 8 - carriedBeyondRun;
  if (run.longestWord() > bound || limits.blockBytes > bound - run.longestWord()) {
    reportMessage(messageOutOfMemory);
    return exitFailure;
  }
  run.startStream();
  HtmlFilter filter(run, encoding, source, inputName, out, limits, hyphen);
  return filter.run();
}

}  // namespace syllabix::cli
