#include "library/patterns/pattern_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "engine/alphabet.h"
#include "engine/pattern_file.h"

namespace syllabix::library {
namespace {

constexpr std::size_t shownCharacters = 40;

std::string hexByte(unsigned char c) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", c);
  return text;
}

// The bytes of the UTF-8 character that starts with c, 1 for any other byte.
std::size_t utf8Length(const unsigned char* bytes, std::size_t k, std::size_t length) {
  const unsigned char c = bytes[k];
  std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  std::size_t whole = 1;
  while (whole < n && k + whole < length && (bytes[k + whole] & 0xC0) == 0x80) ++whole;
  return whole;
}

// A pattern text in quotes, control bytes escaped, long ones shortened.
std::string quoted(const unsigned char* bytes, std::size_t length, PatternsShown shownAs) {
  std::string shown = "\"";
  std::size_t k = 0;
  for (; k < length && k < shownCharacters; ++k) {
    unsigned char c = bytes[k];
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '"' || c == '\\') {
      shown += '\\';
      shown += static_cast<char>(c);
    } else if (shownAs.bytesAreUtf8 && c >= 0xC0) {
      const std::size_t n = utf8Length(bytes, k, length);
      shown.append(reinterpret_cast<const char*>(bytes + k), n);
      k += n - 1;
    } else if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
      shown += "\\x" + hexByte(c).substr(2);
    } else if (shownAs.encoding == TextEncoding::utf8) {
      char encoded[2];
      shown.append(encoded, static_cast<std::size_t>(appendLatin1AsUtf8(encoded, c) - encoded));
    } else {
      shown += static_cast<char>(c);
    }
  }
  if (k < length) shown += "...";
  return shown + "\"";
}

std::string symbolName(unsigned char c, TextEncoding encoding) {
  if (c == '\r') return "carriage return (0x0D)";
  if (c == ' ') return "space (0x20)";
  if (c == '\t') return "tab (0x09)";
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return hexByte(c);
  char shown[3] = {static_cast<char>(c), 0, 0};
  if (encoding == TextEncoding::utf8) *appendLatin1AsUtf8(shown, c) = '\0';
  return std::string("'") + shown + "' (" + hexByte(c) + ")";
}

// A UTF-8 character of a file saved in UTF-8: "'ä' (0xC3 0xA4)".
std::string utf8SymbolName(const unsigned char* bytes, std::size_t n) {
  std::string name = "'";
  name.append(reinterpret_cast<const char*>(bytes), n).append("' (");
  for (std::size_t k = 0; k < n; ++k) name.append(k > 0 ? " " : "").append(hexByte(bytes[k]));
  return name.append(")");
}

// The letters of the patterns kept so far, each with the line whose
// pattern holds them now: the letters one after another in one string, and
// an open-addressed table of 16-byte slots at most three quarters full, so
// a pattern costs its letters, two bytes and 21 to 43 bytes of table.
class LettersHeld {
 public:
  // The line that held these letters until now (0: none); from now on they
  // are line's, with or without a priority.
  std::uint64_t take(std::string_view letters, std::uint64_t line, bool hasPriority) {
    if ((count_ + 1) * 4 > slots_.size() * 3) grow();
    Slot& slot = find(letters);
    std::uint64_t earlier = 0;
    if (slot.start == 0) {
      slot.start = letters_.size() + 1;
      letters_ += static_cast<char>(letters.size() & 0xFF);
      letters_ += static_cast<char>(letters.size() >> 8);
      letters_.append(letters);
      ++count_;
    } else {
      earlier = slot.line >> 1;
      withPriority_ -= slot.line & 1;
    }
    slot.line = line << 1 | (hasPriority ? 1 : 0);
    withPriority_ += hasPriority ? 1 : 0;
    return earlier;
  }

  // Letters held whose pattern has a priority.
  std::uint64_t withPriority() const { return withPriority_; }

 private:
  struct Slot {
    std::uint64_t start;  // one past where the letters' length is, 0 for an empty slot
    std::uint64_t line;   // the line, shifted, and whether it has a priority
  };

  std::string_view lettersAt(std::uint64_t start) const {
    const auto* at = reinterpret_cast<const unsigned char*>(letters_.data() + start - 1);
    return std::string_view(letters_).substr(start + 1, static_cast<std::size_t>(at[0] | at[1] << 8));
  }

  static std::uint64_t hashOf(std::string_view letters) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (char c : letters) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return hash;
  }

  Slot& find(std::string_view letters) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t k = hashOf(letters) & mask;; k = (k + 1) & mask) {
      Slot& slot = slots_[k];
      if (slot.start == 0 || lettersAt(slot.start) == letters) return slot;
    }
  }

  void grow() {
    std::vector<Slot> old(slots_.empty() ? 1024 : slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.start == 0) continue;
      std::size_t k = hashOf(lettersAt(slot.start)) & mask;
      while (slots_[k].start != 0) k = (k + 1) & mask;
      slots_[k] = slot;
    }
  }

  std::vector<Slot> slots_;
  std::string letters_;
  std::size_t count_ = 0;
  std::uint64_t withPriority_ = 0;
};

// The line rule over bytes that come in pieces, as PatternLineReader
// (engine/pattern_file.h) reads a stream: the pieces fill a block, and the
// reads are cut from it only when it is full or the bytes have ended. So
// every cut sees what a reader of the whole file would see, whatever the
// pieces were.
class BlockOfBytes {
 public:
  // Takes what fits of bytes into the block; gives how many it took.
  std::size_t take(const unsigned char* bytes, std::size_t length) {
    const std::size_t count = std::min(length, sizeof bytes_ - held_);
    if (count > 0) std::memcpy(bytes_ + held_, bytes, count);
    held_ += count;
    return count;
  }

  // The block can be cut from: it is full, or the bytes have ended.
  bool ready() const { return atEnd_ || held_ == sizeof bytes_; }

  void endOfBytes() { atEnd_ = true; }

  // The next read into line; false when the bytes held end before it does
  // (the rest is then moved to the front, to make room for more).
  bool next(char (&line)[patternLineCapacity], PatternLine& read) {
    const LineCut cut = cutPatternLine(bytes_ + at_, held_ - at_, atEnd_);
    if (cut.needMore) {
      std::memmove(bytes_, bytes_ + at_, held_ - at_);
      held_ -= at_;
      at_ = 0;
      return false;
    }
    const std::size_t count = cut.line.readLength;
    std::memcpy(line, bytes_ + at_, count);
    if (cut.consumed > count) line[count - 1] = '\n';  // CR LF read as LF
    line[count] = '\0';
    at_ += cut.consumed;
    read = cut.line;
    return true;
  }

  // The bytes held that no read has taken.
  std::size_t untaken() const { return held_ - at_; }

  // The bytes of the first block, while the first read is taken.
  std::string_view firstBytes() const { return std::string_view(reinterpret_cast<const char*>(bytes_), held_); }

 private:
  std::size_t held_ = 0;
  std::size_t at_ = 0;
  bool atEnd_ = false;
  unsigned char bytes_[16 * 1024];
};

// The characters of the bytes read as UTF-16 in either byte order, for a
// file that turns out to be saved so: mis-decoded or not
// (MisdecodingSurvey). A surrogate pair is no German letter's either way.
class Utf16Survey {
 public:
  void take(const unsigned char* bytes, std::size_t length) {
    for (std::size_t k = 0; k < length; ++k) {
      if (!carried_) {
        carry_ = bytes[k];
        carried_ = true;
        continue;
      }
      carried_ = false;
      littleEndian_.take(static_cast<char32_t>(bytes[k] << 8 | carry_));
      bigEndian_.take(static_cast<char32_t>(carry_ << 8 | bytes[k]));
    }
  }
  int codePage(bool bigEndian) const { return bigEndian ? bigEndian_.codePage() : littleEndian_.codePage(); }

 private:
  unsigned char carry_ = 0;
  bool carried_ = false;
  MisdecodingSurvey littleEndian_, bigEndian_;
};

}  // namespace

// The engine's reading of one pattern file, line by line; each line that
// needs attention goes to the sink, when there is one.
class PatternFileCheck {
 public:
  PatternFileCheck(PatternsShown shown, PatternFindingSink onFinding)
      : shown_(shown), onFinding_(std::move(onFinding)) {
    setDesignLetters(alphabet_);
  }

  void feed(const unsigned char* bytes, std::size_t length) {
    utf16_.take(bytes, length);
    while (length > 0 && !ended_) {
      const std::size_t taken = block_.take(bytes, length);
      bytes += taken;
      length -= taken;
      if (block_.ready()) takeReads();
    }
    // Bytes after a Ctrl-Z are only counted.
    if (ctrlZ_.held) ctrlZ_.unread += length;
  }

  PatternFileReview end() {
    block_.endOfBytes();
    takeReads();
    if (ctrlZ_.held) {
      ctrlZ_.held = false;
      takeRead(ctrlZ_.read, ctrlZ_.line);
    }
    review_.patterns = patterns_;
    review_.flaggedLines = flaggedLines_;
    review_.truncatedReads = truncatedReads_;
    review_.savedInUtf8 = utf8_.looksLikeUtf8();
    if (review_.savedForm == SavedForm::utf16LittleEndian || review_.savedForm == SavedForm::utf16BigEndian) {
      review_.misdecodedCodePage = utf16_.codePage(review_.savedForm == SavedForm::utf16BigEndian);
    } else if (review_.savedForm == SavedForm::plain && review_.savedInUtf8) {
      review_.misdecodedCodePage = utf8Characters_.codePage();
    }
    review_.utf8Lines = utf8_.piecesWithMultiByte();
    review_.effectivePatterns = lettersHeld_.withPriority();
    return review_;
  }

 private:
  // The reads the block holds whole, until the reading ends.
  void takeReads() {
    char read[patternLineCapacity];
    PatternLine line;
    while (!ended_ && block_.next(read, line)) {
      if (line.end != LineEnd::ctrlZ) {
        takeRead(read, line);
        continue;
      }
      // What a Ctrl-Z says needs the bytes from it to the end: its read is
      // taken when they have all come.
      ended_ = true;
      ctrlZ_.held = true;
      std::memcpy(ctrlZ_.read, read, sizeof read);
      ctrlZ_.line = line;
      ctrlZ_.unread = block_.untaken();
    }
  }

  void takeRead(char (&read)[patternLineCapacity], const PatternLine& line) {
    if (line_ == 1 && column_ == 1) review_.savedForm = savedFormOf(block_.firstBytes());
    surveyRead(read, line);
    if (mayBeTruncated(line)) ++truncatedReads_;
    if (line.end == LineEnd::ctrlZ) noteEndOfText(line.readLength, ctrlZ_.unread);
    if (line.readLength == 0) {
      ended_ = true;
      return;
    }
    if (line.end == LineEnd::cutAtLimit) {
      attention(PatternFindingKind::cutAtLimit,
                "longer than 1022 characters: cut after " + std::to_string(column_ + line.readLength - 1) +
                    " (WARNING: pattern may be truncated); what follows on the line is read as another pattern");
    } else if (line.end == LineEnd::endOfFile && !line.cutAtNul) {
      attention(PatternFindingKind::noLineEnding,
                "no line ending at the end of the file: read all the same, with WARNING: pattern may be "
                "truncated");
    }
    takePattern(read, line);
    if (line.end == LineEnd::ctrlZ || line.end == LineEnd::endOfFile) {
      ended_ = true;
    } else if (line.end == LineEnd::lineFeed) {
      ++line_;
      column_ = 1;
    } else {
      column_ += line.readLength;
    }
  }

  // What the file holds as a whole: the first line, TeX's \patterns{, UTF-8.
  void surveyRead(const char (&read)[patternLineCapacity], const PatternLine& line) {
    const std::string_view text(read, line.readLength);
    if (line_ == 1 && column_ == 1 && isCharsetLine(firstLine(text))) {
      review_.dictionaryCharset = withControlsShown(firstLine(text));
    }
    review_.texSource = review_.texSource || text.find("\\patterns{") != std::string_view::npos;
    utf8_.take(reinterpret_cast<const unsigned char*>(read), line.readLength);
    // The characters as UTF-8, for a file that turns out to be saved so; a
    // character cut by the end of a read is passed over.
    const auto* bytes = reinterpret_cast<const unsigned char*>(read);
    for (std::size_t k = 0; k < line.readLength;) {
      const Utf8Char c = decodeUtf8(bytes + k, line.readLength - k);
      if (c.length == 0) {
        ++k;
        continue;
      }
      utf8Characters_.take(c.codePoint);
      k += c.length;
    }
  }

  void attention(PatternFindingKind kind, std::string what) {
    if (onFinding_) onFinding_(PatternFinding{line_, kind, std::move(what)});
    if (line_ != lastFlaggedLine_) ++flaggedLines_;
    lastFlaggedLine_ = line_;
  }

  // Ctrl-Z stopped the read after count characters of it; unread bytes
  // from it on, itself included, are not read.
  void noteEndOfText(std::size_t count, std::size_t unread) {
    std::string what = "Ctrl-Z at column " + std::to_string(column_ + count) + " ends the text: the " +
                       std::to_string(unread) + (unread == 1 ? " byte" : " bytes") + " from there on are not read";
    if (count > 0) what += "; the line is read up to it, with WARNING: pattern may be truncated";
    attention(PatternFindingKind::ctrlZ, what);
  }

  // The pattern that the engine makes of this read: the text up to its
  // first NUL, without the line feed that ends it.
  void takePattern(char (&read)[patternLineCapacity], const PatternLine& line) {
    std::size_t length = line.length;
    if (line.cutAtNul) {
      std::size_t lost = line.readLength - length - 1 - (line.end == LineEnd::lineFeed ? 1 : 0);
      attention(PatternFindingKind::nulByte,
                "NUL byte at column " + std::to_string(column_ + length) +
                    " ends the pattern (WARNING: pattern may be truncated): the " + std::to_string(lost) +
                    (lost == 1 ? " character" : " characters") + " after it in this read are lost");
    } else if (line.end == LineEnd::lineFeed) {
      read[length] = '\0';
      if (length == 0 && column_ == 1) {
        attention(PatternFindingKind::blankLine, "blank line: an empty pattern, which does nothing");
      }
    }
    ++patterns_;

    const auto* text = reinterpret_cast<const unsigned char*>(read);
    std::string outside;
    bool seen[256] = {};
    std::string letters;
    bool hasPriority = false;
    for (std::size_t k = 0; k < length; ++k) {
      unsigned char c = text[k];
      if (c >= '0' && c <= '9') {
        hasPriority = hasPriority || c != '0';
        continue;
      }
      letters += static_cast<char>(c);
      if (alphabet_.symbolOf[c] != notASymbol) continue;
      std::string name;
      const bool byteOrderMark = line_ == 1 && column_ + k == 1 && length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0;
      const std::size_t n = byteOrderMark ? 3 : shown_.bytesAreUtf8 && c >= 0xC0 ? utf8Length(text, k, length) : 1;
      if (byteOrderMark) {
        // Invisible in an editor: named, not shown.
        name = "a UTF-8 byte order mark (0xEF 0xBB 0xBF)";
        letters.append("\xBB\xBF");
      } else if (n > 1) {
        name = utf8SymbolName(text + k, n);
        if (outside.find(name) != std::string::npos) name.clear();
        letters.append(reinterpret_cast<const char*>(text + k + 1), n - 1);
      } else if (!seen[c]) {
        seen[c] = true;
        name = symbolName(c, shown_.encoding);
      }
      if (!name.empty()) {
        if (!outside.empty()) outside += ", ";
        outside += name + " at column " + std::to_string(column_ + k);
      }
      k += n - 1;
    }
    if (!outside.empty()) {
      // A byte order mark before the pattern is named above and left out of its quote.
      const std::size_t marked = line_ == 1 && column_ == 1 && length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
      attention(PatternFindingKind::outsideAlphabet, "outside the alphabet: " + outside +
                                                          "; the engine leaves the pattern " +
                                                          quoted(text + marked, length - marked, shown_) +
                                                          (marked != 0 ? " with the mark" : "") + " out");
      return;
    }
    const std::uint64_t earlier = lettersHeld_.take(letters, line_, hasPriority && !letters.empty());
    if (earlier != 0) {
      attention(PatternFindingKind::replacesEarlier,
                "replaces the pattern of line " + std::to_string(earlier) + " (the same letters " +
                    quoted(reinterpret_cast<const unsigned char*>(letters.data()), letters.size(), shown_) +
                    "); only this one counts");
    }
  }

  // The read that ended at Ctrl-Z, held until the bytes end.
  struct HeldCtrlZ {
    bool held = false;
    char read[patternLineCapacity];
    PatternLine line;
    std::size_t unread = 0;  // bytes from the Ctrl-Z on
  };

  BlockOfBytes block_;
  bool ended_ = false;  // the bytes fed from now on are not read
  HeldCtrlZ ctrlZ_;
  PatternFileReview review_;
  PatternsShown shown_;
  PatternFindingSink onFinding_;
  LettersHeld lettersHeld_;
  Utf8Survey utf8_;
  MisdecodingSurvey utf8Characters_;  // the characters read as UTF-8
  Utf16Survey utf16_;
  LetterClasses alphabet_;  // the plug-in's alphabet
  std::uint64_t line_ = 1;
  std::uint64_t column_ = 1;  // of the first character of the current read
  std::uint64_t patterns_ = 0;
  std::uint64_t flaggedLines_ = 0;
  std::uint64_t lastFlaggedLine_ = 0;
  std::uint64_t truncatedReads_ = 0;
};

PatternFileReading::PatternFileReading(PatternsShown shown, PatternFindingSink onFinding)
    : check_(std::make_unique<PatternFileCheck>(shown, std::move(onFinding))) {}

PatternFileReading::~PatternFileReading() = default;

void PatternFileReading::feed(std::string_view bytes) {
  check_->feed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

PatternFileReview PatternFileReading::end() { return check_->end(); }

std::vector<PatternFileWarning> reviewWarnings(const PatternFileReview& review) {
  std::vector<PatternFileWarning> warnings;
  switch (review.savedForm) {
    case SavedForm::utf16LittleEndian:
    case SavedForm::utf16BigEndian:
      if (review.misdecodedCodePage != 0) {
        return {{PatternFileWarningKind::misdecoded, std::to_string(review.misdecodedCodePage), 0}};
      }
      return {{PatternFileWarningKind::savedInUtf16, {}, 0}};
    case SavedForm::carriageReturnsOnly:
      return {{PatternFileWarningKind::carriageReturnsOnly, {}, 0}};
    case SavedForm::plain:
      break;
  }
  if (review.texSource) {
    warnings.push_back({PatternFileWarningKind::texSource, {}, 0});
  } else if (!review.dictionaryCharset.empty()) {
    warnings.push_back({PatternFileWarningKind::hyphenDictionary, review.dictionaryCharset, 0});
  } else if (review.savedInUtf8 && review.misdecodedCodePage != 0) {
    warnings.push_back(
        {PatternFileWarningKind::misdecoded, std::to_string(review.misdecodedCodePage), review.utf8Lines});
  } else if (review.savedInUtf8) {
    warnings.push_back({PatternFileWarningKind::savedInUtf8, {}, review.utf8Lines});
  }
  if (review.effectivePatterns == 0) warnings.push_back({PatternFileWarningKind::noPattern, {}, 0});
  return warnings;
}

PatternFileReview reviewPatternBytes(std::string_view bytes) {
  PatternFileReading reading(PatternsShown{}, nullptr);
  reading.feed(bytes);
  return reading.end();
}

PatternCheck checkPatternBytes(std::string_view bytes, TextEncoding encoding) {
  PatternCheck check;
  PatternCheckReadings readings(encoding, [&](const PatternFinding& finding) { check.findings.push_back(finding); });
  while (readings.readingsLeft() > 0) {
    readings.feed(bytes);
    readings.endReading();
  }
  check.review = readings.review();
  check.warnings = reviewWarnings(check.review);
  return check;
}

PatternCheckReadings::PatternCheckReadings(TextEncoding encoding, PatternFindingSink onFinding)
    : encoding_(encoding), onFinding_(std::move(onFinding)),
      reading_(std::make_unique<PatternFileReading>(PatternsShown{encoding, false}, nullptr)) {}

void PatternCheckReadings::feed(std::string_view bytes) {
  if (reading_ != nullptr) reading_->feed(bytes);
}

void PatternCheckReadings::endReading() {
  if (reading_ == nullptr) return;
  const PatternFileReview review = reading_->end();
  reading_.reset();
  if (--readingsLeft_ == 0) return;
  review_ = review;
  // A file in UTF-16 has a NUL in every line: its warning says it all.
  if (review_.savedForm == SavedForm::utf16LittleEndian || review_.savedForm == SavedForm::utf16BigEndian) {
    readingsLeft_ = 0;
    return;
  }
  reading_ = std::make_unique<PatternFileReading>(PatternsShown{encoding_, review_.savedInUtf8}, onFinding_);
}

}  // namespace syllabix::library
