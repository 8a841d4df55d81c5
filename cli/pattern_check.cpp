#include "cli/pattern_check.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "cli/exit_status.h"
#include "cli/pattern_import.h"
#include "cli/tool_files.h"
#include "cli/tool_messages.h"
#include "engine/alphabet.h"
#include "engine/messages.h"
#include "engine/module_state.h"
#include "engine/pattern_file.h"
#include "engine/pattern_sources.h"
#include "engine/pattern_trie.h"
#include "engine/report_message.h"
#include "scripting/text_hyphenation.h"

namespace syllabix::cli {
namespace {

constexpr std::size_t shownCharacters = 40;

std::string hexByte(unsigned char c) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", c);
  return text;
}

// A pattern text in quotes, control bytes escaped, long ones shortened.
std::string quoted(const unsigned char* bytes, std::size_t length, TextEncoding encoding) {
  std::string shown = "\"";
  for (std::size_t k = 0; k < length && k < shownCharacters; ++k) {
    unsigned char c = bytes[k];
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '"' || c == '\\') {
      shown += '\\';
      shown += static_cast<char>(c);
    } else if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
      shown += "\\x" + hexByte(c).substr(2);
    } else if (encoding == TextEncoding::utf8) {
      char encoded[2];
      shown.append(encoded, static_cast<std::size_t>(appendLatin1AsUtf8(encoded, c) - encoded));
    } else {
      shown += static_cast<char>(c);
    }
  }
  if (length > shownCharacters) shown += "...";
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

// The engine's reading of one pattern file, line by line; with an output,
// each line that needs attention is listed there.
class PatternFileCheck {
 public:
  PatternFileCheck(const std::string& path, TextEncoding encoding, std::FILE* file, std::FILE* out)
      : path_(path), encoding_(encoding), file_(file), out_(out) {}

  // False when the file could not be read to its end, or storage ran out.
  bool run(PatternFileReview& review) {
    buildSymbolIndex();
    trie_.reset(newTrie());
    if (trie_ == nullptr) return false;
    startReading(reader_, file_);
    for (;;) {
      char read[patternLineCapacity];
      const PatternLine line = readPatternLine(reader_, read);
      if (line.end == LineEnd::readError) {
        review.systemError = errno != 0 ? errno : EIO;
        readFailed_ = true;
        break;
      }
      surveyRead(read, line, review);
      if (line.end == LineEnd::ctrlZ) noteEndOfText(line.readLength);
      if (line.readLength == 0) break;
      if (line.end == LineEnd::cutAtLimit) {
        attention("longer than 1022 characters: cut after " + std::to_string(column_ + line.readLength - 1) +
                  " (WARNING: pattern may be truncated); what follows on the line is read as another pattern");
      } else if (line.end == LineEnd::endOfFile && !line.cutAtNul) {
        attention("no line ending at the end of the file: read all the same, with WARNING: pattern may be "
                  "truncated");
      }
      takePattern(read, line);
      if (line.end == LineEnd::ctrlZ || line.end == LineEnd::endOfFile) break;
      if (line.end == LineEnd::lineFeed) {
        ++line_;
        column_ = 1;
      } else {
        column_ += line.readLength;
      }
    }
    trie_.reset();
    review.patterns = patterns_;
    review.flaggedLines = flaggedLines_;
    review.savedInUtf8 = utf8_.looksLikeUtf8();
    review.utf8Lines = utf8_.piecesWithMultiByte();
    for (const auto& [letters, held] : lettersHeld_) review.effectivePatterns += held.hasPriority ? 1 : 0;
    return !readFailed_;
  }

 private:
  // What the file holds as a whole: the first line, TeX's \patterns{, UTF-8.
  void surveyRead(const char (&read)[patternLineCapacity], const PatternLine& line, PatternFileReview& review) {
    const std::string_view text(read, line.readLength);
    if (line_ == 1 && column_ == 1 && isCharsetLine(firstLine(text))) {
      review.dictionaryCharset = std::string(firstLine(text));
    }
    review.texSource = review.texSource || text.find("\\patterns{") != std::string_view::npos;
    utf8_.take(reinterpret_cast<const unsigned char*>(read), line.readLength);
  }

  void attention(const std::string& what) {
    if (out_ != nullptr) {
      std::fprintf(out_, "%s:%llu: %s\n", path_.c_str(), static_cast<unsigned long long>(line_), what.c_str());
    }
    if (line_ != lastFlaggedLine_) ++flaggedLines_;
    lastFlaggedLine_ = line_;
  }

  // Ctrl-Z stopped the read after count characters of it.
  void noteEndOfText(std::size_t count) {
    const std::size_t unread = bytesFromCtrlZ(reader_);
    std::string what = "Ctrl-Z at column " + std::to_string(column_ + count) + " ends the text: the " +
                       std::to_string(unread) + (unread == 1 ? " byte" : " bytes") + " from there on are not read";
    if (count > 0) what += "; the line is read up to it, with WARNING: pattern may be truncated";
    attention(what);
  }

  // The pattern that nextFilePattern makes of this read: the text up to its
  // first NUL, without the line feed that ends it.
  void takePattern(char (&read)[patternLineCapacity], const PatternLine& line) {
    std::size_t length = line.length;
    if (line.cutAtNul) {
      std::size_t lost = line.readLength - length - 1 - (line.end == LineEnd::lineFeed ? 1 : 0);
      attention("NUL byte at column " + std::to_string(column_ + length) +
                " ends the pattern (WARNING: pattern may be truncated): the " + std::to_string(lost) +
                (lost == 1 ? " character" : " characters") + " after it in this read are lost");
    } else if (line.end == LineEnd::lineFeed) {
      read[length] = '\0';
      if (length == 0 && column_ == 1) attention("blank line: an empty pattern, which does nothing");
    }
    ++patterns_;

    const auto* text = reinterpret_cast<const unsigned char*>(read);
    std::string outside;
    bool seen[256] = {};
    for (std::size_t k = 0; k < length; ++k) {
      unsigned char c = text[k];
      if ((c >= '0' && c <= '9') || symbolIndex[c] < alphabetSize || seen[c]) continue;
      seen[c] = true;
      if (!outside.empty()) outside += ", ";
      outside += symbolName(c, encoding_) + " at column " + std::to_string(column_ + k);
    }

    PatternRecord* record = parsePattern(*trie_, read, length);
    if (record == nullptr) {
      attention("no storage for the pattern: the engine leaves it out");
      return;
    }
    std::string letters(reinterpret_cast<const char*>(record->letters), record->symbolCount);
    if (!outside.empty()) {
      attention("outside the alphabet: " + outside + "; the engine leaves the pattern " +
                quoted(text, length, encoding_) + " out");
      releaseRecord(*trie_, record);
      return;
    }
    bool hasPriority = false;
    for (std::uint32_t k = 0; k <= record->symbolCount; ++k) hasPriority = hasPriority || record->values[k] != 0;
    auto earlier = lettersHeld_.find(letters);
    if (earlier != lettersHeld_.end()) {
      attention("replaces the pattern of line " + std::to_string(earlier->second.line) + " (the same letters " +
                quoted(record->letters, record->symbolCount, encoding_) + "); only this one counts");
    }
    if (trieInsert(*trie_, record) == 1) {
      lettersHeld_[letters] = {line_, hasPriority && !letters.empty()};
    } else {
      attention("no storage for the pattern: the engine leaves it out");
    }
  }

  std::string path_;
  TextEncoding encoding_;
  std::FILE* file_;
  std::FILE* out_;
  PatternLineReader reader_;
  struct TrieFreer {
    void operator()(PatternTrie* trie) const { freeTrie(trie); }
  };
  std::unique_ptr<PatternTrie, TrieFreer> trie_;
  struct Held {
    std::uint64_t line;  // the line whose pattern holds these letters now
    bool hasPriority;    // and whether that pattern can change a break
  };
  std::map<std::string, Held> lettersHeld_;
  Utf8Survey utf8_;
  std::uint64_t line_ = 1;
  std::uint64_t column_ = 1;  // of the first character of the current read
  std::uint64_t patterns_ = 0;
  std::uint64_t flaggedLines_ = 0;
  std::uint64_t lastFlaggedLine_ = 0;
  bool readFailed_ = false;
};

}  // namespace

std::vector<std::string> reviewWarnings(const PatternFileReview& review, const std::string& name) {
  const char* shown = name.c_str();
  std::vector<std::string> warnings;
  if (review.texSource) {
    warnings.push_back(formatted(warningTexSource, shown, shown));
  } else if (!review.dictionaryCharset.empty()) {
    warnings.push_back(formatted(warningHyphenDictionary, shown, review.dictionaryCharset.c_str(), shown));
  } else if (review.savedInUtf8) {
    warnings.push_back(formatted(warningSavedInUtf8, shown, static_cast<unsigned long long>(review.utf8Lines), shown));
  }
  if (review.effectivePatterns == 0) warnings.push_back(formatted(warningNoPattern, shown, shown));
  return warnings;
}

bool reviewPatternFile(const std::string& path, std::FILE* file, TextEncoding encoding, std::FILE* out,
                       PatternFileReview& review) {
  if (PatternFileCheck(inputName(path), encoding, file, out).run(review)) return true;
  if (review.systemError != 0) reportCantRead(inputName(path), review.systemError);
  return false;
}

bool warnAboutPatternFile(const std::string& path) {
  // Opened as the plug-in opens it: "-" is a file of that name here.
  const OpenedFile opened = openRegularFile(path.c_str());
  if (opened.file == nullptr) {
    reportCantOpen(messageCantOpenPatternFile, path, opened.systemError);
    return false;
  }
  FileHolder file(opened.file);
  PatternFileReview review;
  if (!reviewPatternFile(path, file.get(), TextEncoding::latin1, nullptr, review)) return false;
  for (const std::string& warning : reviewWarnings(review, path)) reportMessage(warning.c_str());
  return true;
}

int checkPatternFile(const std::string& path, TextEncoding encoding, std::FILE* out) {
  FileHolder file = openInputFile(path, messageCantOpenPatternFile);
  if (file == nullptr) return exitFailure;
  PatternFileReview review;
  if (!reviewPatternFile(path, file.get(), encoding, out, review)) return exitFailure;
  const std::string name = inputName(path);
  for (const std::string& warning : reviewWarnings(review, name)) std::fprintf(out, "%s\n", warning.c_str());
  const auto patterns = static_cast<unsigned long long>(review.patterns);
  const auto flagged = static_cast<unsigned long long>(review.flaggedLines);
  if (flagged == 0) {
    std::fprintf(out, "%s: %llu patterns, no line needs attention\n", name.c_str(), patterns);
  } else {
    std::fprintf(out, "%s: %llu patterns, %llu %s attention\n", name.c_str(), patterns, flagged,
                 flagged == 1 ? "line needs" : "lines need");
  }
  if (std::fflush(out) != 0 || std::ferror(out)) {
    reportCantWrite();
    return exitFailure;
  }
  return flagged == 0 ? exitOk : exitFailure;
}

int checkPatterns(const CommandLine& commandLine) {
  return checkPatternFile(commandLine.actionFile, commandLine.encoding, stdout);
}

}  // namespace syllabix::cli
