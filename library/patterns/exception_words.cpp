#include "library/patterns/exception_words.h"

#include <algorithm>
#include <limits>
#include <map>

#include "engine/alphabet.h"
#include "engine/pattern_file.h"
#include "engine/pattern_letters.h"
#include "engine/pattern_trie.h"
#include "library/patterns/pattern_import.h"
#include "library/sets/named_sets.h"
#include "library/text/text_encoding.h"

namespace syllabix::library {
namespace {

constexpr std::int64_t largestPriority = std::numeric_limits<std::int32_t>::max();

// A Latin-1 text as UTF-8, for messages, its control bytes shown.
std::string shownText(std::string_view latin1) {
  std::string shown(2 * latin1.size(), '\0');
  char* end = shown.data();
  for (char c : latin1) end = appendLatin1AsUtf8(end, static_cast<unsigned char>(c));
  shown.resize(static_cast<std::size_t>(end - shown.data()));
  return withControlsShown(shown);
}

std::string_view trimmed(std::string_view line) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!line.empty() && blank(line.front())) line.remove_prefix(1);
  while (!line.empty() && blank(line.back())) line.remove_suffix(1);
  return line;
}

constexpr const char* notUtf8 = "not valid UTF-8";

// The line as Latin-1, or a problem.
bool latin1Line(std::string_view line, TextEncoding encoding, std::string& word, std::string& problem) {
  if (encoding == TextEncoding::latin1) {
    word.assign(line);
    return true;
  }
  std::u32string codePoints;
  if (!decodeUtf8Text(line, codePoints)) {
    problem = notUtf8;
    return false;
  }
  word.clear();
  for (char32_t c : codePoints) {
    if (c == 0x1E9E) c = 0xDF;  // capital sharp s
    if (c >= 0x100) {
      problem = shownCodePoint(c) + " is not a Latin-1 character";
      return false;
    }
    word += static_cast<char>(c);
  }
  return true;
}

}  // namespace

std::int32_t exceptionKeepPriority(std::int32_t highestPriority) {
  std::int64_t keep = lowestKeepPriority;
  if (highestPriority >= keep) keep = (static_cast<std::int64_t>(highestPriority) / 2 + 1) * 2;
  if (keep + 1 > largestPriority) return -1;
  return static_cast<std::int32_t>(keep);
}

std::int32_t highestPriority(const std::vector<std::string>& patterns) {
  std::int32_t highest = 0;
  for (const std::string& pattern : patterns) {
    // A run counts once it is whole: its value so far may be higher than
    // the number written (99999999990 passes 2147483647 on its way).
    std::int32_t run = 0;
    for (char c : pattern) {
      if (c >= '0' && c <= '9') {
        run = appendPriorityDigit(run, c - '0');
        continue;
      }
      highest = std::max(highest, run);
      run = 0;
    }
    highest = std::max(highest, run);
  }
  return highest;
}

std::int32_t highestPatternFilePriority(std::string_view bytes) {
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t left = bytes.size();
  std::int32_t highest = 0;
  for (;;) {
    const LineCut cut = cutPatternLine(at, left, true);
    if (cut.line.readLength == 0) break;
    highest = std::max(highest, highestPriority({std::string(reinterpret_cast<const char*>(at), cut.line.length)}));
    if (cut.line.end == LineEnd::ctrlZ) break;
    at += cut.consumed;
    left -= cut.consumed;
  }
  return highest;
}

std::int32_t highestBuiltinPriority(const NamedSet& set) {
  return highestPriority(namedSetPatterns(set));
}

ExceptionPattern exceptionPattern(std::string_view word, std::int32_t keepPriority) {
  const std::string keep = std::to_string(keepPriority);
  const std::string cut = std::to_string(static_cast<std::int64_t>(keepPriority) + 1);
  std::string pattern = ".";
  bool breakBefore = false;
  std::size_t letters = 0;
  for (std::size_t i = 0; i < word.size(); ++i) {
    auto c = static_cast<unsigned char>(word[i]);
    if (c == '-') {
      if (letters == 0) return {{}, "a hyphen before the first letter"};
      if (breakBefore) return {{}, "two hyphens in a row"};
      breakBefore = true;
      continue;
    }
    if (!isWordChar(c)) {
      // Appended step by step: g++ 12 for mingw warns (-Wrestrict, falsely) on "\"" + std::string.
      std::string problem = "\"";
      problem += shownText(word.substr(i, 1));
      problem += "\" is not a letter of the plug-in";
      return {{}, problem};
    }
    pattern += breakBefore ? cut : keep;
    pattern += static_cast<char>(foldCase(c));
    breakBefore = false;
    ++letters;
  }
  if (letters == 0) return {{}, "no letters"};
  if (breakBefore) return {{}, "a hyphen after the last letter"};
  pattern += '.';
  if (pattern.size() > longestPatternRead - 1) return {{}, "too long for a line of a pattern file"};
  return {pattern, {}};
}

ExceptionWordList readExceptionWords(std::string_view text, TextEncoding encoding,
                                     std::int32_t highestPriority) {
  ExceptionWordList list;
  const std::int32_t keep = exceptionKeepPriority(highestPriority);
  if (keep < 0) {
    list.problems.push_back({0, "the set's priorities leave no room above them"});
    return list;
  }
  std::map<std::string, std::pair<std::size_t, std::size_t>> byLetters;  // letters -> pattern, line
  std::size_t lineNumber = 0;
  bool latin1Hinted = false;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = trimmed(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    if (line.empty()) continue;
    std::string word, problem;
    if (!latin1Line(line, encoding, word, problem)) {
      // A Latin-1 list read as UTF-8 fails on every umlaut: the hint once.
      if (problem == notUtf8 && !latin1Hinted) {
        problem += " (use -e latin-1 for a Latin-1 word list)";
        latin1Hinted = true;
      }
      list.problems.push_back({lineNumber, problem + "; left out"});
      continue;
    }
    ExceptionPattern made = exceptionPattern(word, keep);
    if (made.pattern.empty()) {
      list.problems.push_back({lineNumber, "\"" + shownText(word) + "\": " + made.problem + "; left out"});
      continue;
    }
    auto [earlier, fresh] = byLetters.try_emplace(patternLetters(made.pattern), list.patterns.size(), lineNumber);
    if (fresh) {
      list.patterns.push_back(made.pattern);
    } else if (list.patterns[earlier->second.first] != made.pattern) {
      list.problems.push_back(
          {lineNumber, "\"" + shownText(word) + "\" replaces line " + std::to_string(earlier->second.second)});
      list.patterns[earlier->second.first] = made.pattern;
      earlier->second.second = lineNumber;
    }
  }
  return list;
}

std::string ExceptionProblem::shown() const {
  return line == 0 ? text : "line " + std::to_string(line) + ": " + text;
}

}  // namespace syllabix::library
