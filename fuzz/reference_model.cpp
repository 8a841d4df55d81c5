/*
 * Works out by plain, slow means what patterns should do to a word. Pattern text is parsed into
 * letters and gap values, file bytes are cut into the reads that feed that parser, and the stored
 * patterns are matched at every position of a word to find its breaks. Patterns must be added
 * before breaks or word letters are asked for, since both answer from what adding has gathered.
 * The built-in set goes the same way, once per process.
 */
#include "fuzz/reference_model.h"

#include <algorithm>
#include <limits>

#include "engine/builtin_patterns.h"

namespace syllabix::fuzzing {
namespace {

constexpr std::int32_t largest = std::numeric_limits<std::int32_t>::max();
const std::string alphabetSymbols = "abcdefghijklmnopqrstuvwxyz\xDF\xE4\xF6\xFC.";

unsigned char folded(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c - 'A' + 'a');
  switch (c) {
    case 0xC4: return 0xE4;  // Ä
    case 0xD6: return 0xF6;  // Ö
    case 0xDC: return 0xFC;  // Ü
    default: return c;
  }
}

}  // namespace

// Every symbol closes the gap before it and the end closes the last, so there is one value more
// than letters: "a1b23" gives "ab" with 0, 1, 23.
ReferencePattern referencePattern(const char* text) {
  ReferencePattern pattern{"", {}, true};
  // Each gap's number, exact while it fits in 32 bits; once past, it stays
  // past, and its last digit decides the saturated value.
  std::uint64_t number = 0;
  int lastDigit = 0;
  auto closeGap = [&] {
    // Saturation keeps the parity, which decides a break: 2147483648 becomes 2147483646, and
    // 2147483649 becomes 2147483647.
    bool past = number > static_cast<std::uint64_t>(largest);
    pattern.values.push_back(past ? (lastDigit % 2 == 1 ? largest : largest - 1) : static_cast<std::int32_t>(number));
    number = 0;
  };
  for (const char* p = text; *p != '\0'; ++p) {
    auto c = static_cast<unsigned char>(*p);
    if (c >= '0' && c <= '9') {
      lastDigit = c - '0';
      // Growth stops once the number is past the limit, so a long digit run cannot wrap around 64
      // bits and look small again.
      if (number <= static_cast<std::uint64_t>(largest)) number = number * 10 + static_cast<std::uint64_t>(lastDigit);
    } else {
      closeGap();
      pattern.letters += static_cast<char>(c);
      if (alphabetSymbols.find(static_cast<char>(c)) == std::string::npos) pattern.inAlphabet = false;
    }
  }
  closeGap();
  return pattern;
}

std::vector<ReferenceRead> referenceFileReads(const std::string& fileBytes) {
  // The characters a text-mode stream gives.
  std::string characters;
  // Without a Ctrl-Z, find gives npos and the minimum falls back to the full size.
  const std::size_t end = std::min(fileBytes.find('\x1A'), fileBytes.size());
  for (std::size_t i = 0; i < end; ++i) {
    if (fileBytes[i] == '\r' && i + 1 < end && fileBytes[i + 1] == '\n') continue;  // the LF follows
    characters += fileBytes[i];
  }
  std::vector<ReferenceRead> reads;
  std::size_t position = 0;
  while (position < characters.size()) {
    std::size_t take = 0;
    // The line feed counts towards the 1023, so a line of exactly 1023 characters leaves its line
    // feed to a second read with empty text.
    while (take < 1023 && position + take < characters.size()) {
      if (characters[position + take++] == '\n') break;
    }
    std::string raw = characters.substr(position, take);
    position += take;
    // A zero byte also hides a line feed after it, so such a read counts as not ended, though
    // position has passed all of it.
    std::string text = raw.substr(0, raw.find('\0'));
    bool endedByLineFeed = !text.empty() && text.back() == '\n';
    if (endedByLineFeed) text.pop_back();
    reads.push_back({text, endedByLineFeed});
  }
  return reads;
}

bool isReferenceLetter(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return c == 0xDF || c == 0xE4 || c == 0xF6 || c == 0xFC || c == 0xC4 || c == 0xD6 || c == 0xDC;
}

void ReferencePatterns::add(const ReferencePattern& pattern) {
  if (!pattern.inAlphabet && !everyLetter_) return;
  for (unsigned char c : pattern.letters) used_[c] = true;
  // A later pattern with the same letters replaces the earlier values; they are not merged.
  byLetters_[pattern.letters] = pattern.values;
  longest_ = std::max(longest_, pattern.letters.size());
}

std::vector<bool> ReferencePatterns::breaks(const std::string& word, std::int32_t leftMin,
                                            std::int32_t rightMin) const {
  std::string framed = ".";
  for (unsigned char c : word) framed += static_cast<char>(fold(c));
  framed += '.';
  // gaps[p] is the gap before framed[p].
  std::vector<std::int32_t> gaps(framed.size() + 1, 0);
  for (std::size_t start = 0; start < framed.size(); ++start) {
    // Length 0 is tried too, because a pattern of digits alone has an empty key and applies at
    // every start.
    for (std::size_t length = 0; length <= longest_ && start + length <= framed.size(); ++length) {
      // The first key not below the substring begins with it when any key
      // does; when none does, no longer substring matches either.
      const std::string piece = framed.substr(start, length);
      auto found = byLetters_.lower_bound(piece);
      if (found == byLetters_.end() || found->first.compare(0, piece.size(), piece) != 0) break;
      if (found->first != piece) continue;
      for (std::size_t k = 0; k < found->second.size(); ++k) {
        gaps[start + k] = std::max(gaps[start + k], found->second[k]);
      }
    }
  }
  const auto n = static_cast<std::int64_t>(word.size());
  std::vector<bool> result(word.size(), false);
  for (std::int64_t t = 0; t < n; ++t) {
    // The leading dot shifts gaps by one. A word of 5 with minimums 2 and 3 can break only at t =
    // 2; t >= 1 bars a break before the first letter even at minimum 0.
    result[static_cast<std::size_t>(t)] = gaps[static_cast<std::size_t>(t) + 1] % 2 == 1 && t >= 1 && t >= leftMin && n - t >= rightMin;
  }
  return result;
}

unsigned char ReferencePatterns::fold(unsigned char c) const {
  // 0xD7 is the multiplication sign in Latin-1, with no lower case; adding 0x20 would turn it into
  // the division sign.
  if (everyLetter_ && c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 0x20);
  return folded(c);
}

bool ReferencePatterns::isWordLetter(unsigned char c) const {
  const unsigned char small = fold(c);
  const bool smallLetter = (small >= 'a' && small <= 'z') || (small >= 0xDF && small != 0xF7);
  return smallLetter && used_[small];
}

const ReferencePatterns& builtinReference() {
  static const ReferencePatterns patterns = [] {
    ReferencePatterns parsed;
    for (const char* const* entry = builtinPatterns; *entry != nullptr; ++entry) {
      // The built-in source uses an entry up to its first 1023 characters.
      parsed.add(referencePattern(std::string(*entry).substr(0, 1023).c_str()));
    }
    return parsed;
  }();
  return patterns;
}

}  // namespace syllabix::fuzzing
