// The C API's explanation of a word: every record of the set's trie that
// matches the framed word (engine/word_hyphenation.h, forEachMatch), with
// the gaps' maxima and the breaks. The patterns are written again from the
// trie, their letters from the trie's symbols and their digits from the
// record, so a written "0" or a digit run's leading zeros do not show. The
// trie keeps no line of a pattern; syllabix_explanation_locate finds it in
// the file's bytes by the pattern file's line rule. Nothing here throws.
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "engine/pattern_file.h"
#include "engine/word_hyphenation.h"
#include "library/set_handle.h"
#include "library/text/text_encoding.h"
#include "syllabix/syllabix.h"

namespace {

using namespace syllabix;

// The limit counts letters without the two dots. takeWord compares it with a length that already
// holds the leading dot, so letter 65,536 is still taken and the next one fails.
constexpr std::size_t longestExplainedWord = 65536;

// One record laid over the word. start counts symbols of the framed word, so 0 is the leading dot.
// gaps[j] stands before symbol j and the last entry after the final symbol. line stays 0 until
// syllabix_explanation_locate finds the pattern's letters.
struct ExplainedMatch {
  std::string pattern;             // in the word's encoding
  std::string symbols;             // Latin-1, as a pattern file writes them
  std::size_t start;
  std::vector<std::int32_t> gaps;  // symbols.size() + 1 priorities
  std::size_t line;
};

}  // namespace

struct syllabix_explanation {
  // Every accessor except the error text looks at this first, through usable(). Lists that a
  // failed call left half filled are therefore never shown.
  syllabix_status status = SYLLABIX_OK;
  std::string error;
  std::vector<std::string> symbols;     // of the framed word, in its encoding
  std::vector<ExplainedMatch> matches;
  std::vector<std::int32_t> maxima;     // n + 3 gaps
  std::vector<unsigned char> breaks;    // n + 1 flags
};

namespace {

// Sets the status before copying the message, because the copy can throw. Returning the status
// lets a caller fail in one statement.
syllabix_status failed(syllabix_explanation* explanation, syllabix_status status, const std::string& message) {
  explanation->status = status;
  explanation->error = message;
  return status;
}

// A Latin-1 byte as the encoding writes it.
std::string inEncoding(unsigned char byte, syllabix_encoding encoding) {
  if (encoding == SYLLABIX_LATIN1) return std::string(1, static_cast<char>(byte));
  return library::utf8Of(byte);
}

// The word's letters as Latin-1 bytes into framed ("." + letters + "."),
// and each as written into symbols; SYLLABIX_OK or the failure.
syllabix_status takeWord(const PatternTrie& trie, const unsigned char* word, std::size_t length,
                         syllabix_encoding encoding, syllabix_explanation* explanation, std::string& framed) {
  // The whole word is checked before anything is decoded, so bad bytes are reported by byte offset
  // even when an earlier character is no letter of the set.
  if (encoding == SYLLABIX_UTF8) {
    const std::size_t bad = library::firstInvalidUtf8(word, length);
    if (bad != length) {
      char text[96];
      std::snprintf(text, sizeof text, "invalid UTF-8 at byte offset %zu of the word (0x%02X)", bad,
                    static_cast<unsigned>(word[bad]));
      return failed(explanation, SYLLABIX_BAD_TEXT, text);
    }
  }
  // A null word of length 0 also ends here, since explainWord refuses null only with a length
  // above 0.
  if (length == 0) return failed(explanation, SYLLABIX_BAD_TEXT, "the word is empty");
  framed.assign(1, '.');  // not = ".": GCC 12 gives a false -Wrestrict there (Release)
  explanation->symbols.emplace_back(".");
  std::size_t at = 0;
  while (at < length) {
    char32_t c = word[at];
    std::size_t size = 1;
    if (encoding == SYLLABIX_UTF8) {
      const library::Utf8Char decoded = library::decodeUtf8(word + at, length - at);
      c = decoded.codePoint;
      size = decoded.length;
    }
    const int latin1 = library::wordLatin1Of(c);
    // The sign is tested first because latin1 then indexes the letter table.
    if (latin1 < 0 || trie.letters.isLetter[latin1] == 0) {
      char text[160];
      // symbols already holds the leading dot, so its size is the character's number counted from
      // 1. If the third character is refused, symbols holds the dot and two letters, and the
      // message says 3.
      std::snprintf(text, sizeof text,
                    "the word holds U+%04lX at character %zu, which is no letter of the set: give one word",
                    static_cast<unsigned long>(c), explanation->symbols.size());
      return failed(explanation, SYLLABIX_BAD_TEXT, text);
    }
    if (framed.size() > longestExplainedWord) {
      return failed(explanation, SYLLABIX_BAD_TEXT, "the word has more than 65,536 letters");
    }
    // framed and symbols grow by one entry together, so index i means the same character in both.
    // A two-byte UTF-8 letter is one byte in framed and one two-byte string in symbols.
    framed += static_cast<char>(latin1);
    explanation->symbols.emplace_back(reinterpret_cast<const char*>(word + at), size);
    at += size;
  }
  framed += '.';
  explanation->symbols.emplace_back(".");
  return SYLLABIX_OK;
}

// Carries explainWord's state through the void pointer of forEachMatch. It owns nothing: framed
// and symbolBytes point at locals of explainWord and hold only while that call runs.
struct MatchGathering {
  syllabix_explanation* explanation;
  const unsigned char* framed;
  const unsigned char* symbolBytes;  // alphabet position -> the trie's symbol
  syllabix_encoding encoding;
};

// Called by forEachMatch for each match. It spreads the record's sparse priorities over a full row
// of gaps, then writes the pattern by walking gaps and symbols in turn.
void gatherMatch(const PatternMatch& match, void* context) {
  auto& gathering = *static_cast<MatchGathering*>(context);
  ExplainedMatch made{};
  made.start = match.start;
  made.gaps.assign(match.symbolCount + 1, 0);
  // Gaps the record does not list keep their 0. One beyond the match's last gap is dropped rather
  // than written outside the vector.
  for (std::uint32_t k = 0; k < match.record->count; ++k) {
    const GapPriority& priority = match.record->priorities[k];
    if (priority.gap < made.gaps.size()) made.gaps[priority.gap] = priority.value;
  }
  // There is one gap more than there are symbols, so the last turn writes only the closing digit
  // and leaves. Symbols "ab" with gaps 0, 1, 0 give "a1b".
  for (std::size_t j = 0; j <= match.symbolCount; ++j) {
    if (made.gaps[j] != 0) made.pattern += std::to_string(made.gaps[j]);
    if (j == match.symbolCount) break;
    const unsigned char symbol = gathering.symbolBytes[gathering.framed[match.start + j]];
    made.symbols += static_cast<char>(symbol);
    made.pattern += inEncoding(symbol, gathering.encoding);
  }
  gathering.explanation->matches.push_back(std::move(made));
}

syllabix_status explainWord(const syllabix_set* set, const char* word, std::size_t length,
                            syllabix_encoding encoding, int leftMin, int rightMin, syllabix_explanation* explanation) {
  if (set == nullptr) return failed(explanation, SYLLABIX_BAD_ARGUMENT, "the set is NULL");
  // A set handle can exist without a trie. Its own message is passed on, and the trie is
  // dereferenced only after this check.
  if (set->trie == nullptr) {
    return failed(explanation, SYLLABIX_SET_NOT_OPEN, std::string("the set did not open: ") + set->openMessage);
  }
  if (word == nullptr && length > 0) return failed(explanation, SYLLABIX_BAD_ARGUMENT, "the word is NULL");
  // A C caller can pass any integer as the enum, and takeWord would treat an unknown value as
  // Latin-1.
  if (encoding != SYLLABIX_UTF8 && encoding != SYLLABIX_LATIN1) {
    return failed(explanation, SYLLABIX_BAD_ARGUMENT, "unknown encoding " + std::to_string(static_cast<int>(encoding)));
  }
  const PatternTrie& trie = *set->trie;
  std::string framed;
  const syllabix_status taken =
      takeWord(trie, reinterpret_cast<const unsigned char*>(word), length, encoding, explanation, framed);
  if (taken != SYLLABIX_OK) return taken;

  // A word's byte -> the symbol its slot stands for, which is what the
  // pattern wrote.
  unsigned char symbolOfSlot[256] = {};
  // Runs downwards so that the lowest byte wins when several share a position: if 65 and 97 did,
  // 97 would be stored first and 65 would replace it.
  for (int c = 255; c >= 0; --c) {
    const unsigned char position = trie.letters.symbolOf[c];
    if (position != notASymbol) symbolOfSlot[position] = static_cast<unsigned char>(c);
  }
  unsigned char symbolBytes[256] = {};
  for (int c = 0; c < 256; ++c) {
    const unsigned char slot = trie.letters.slotOf[c];
    // A byte without a slot stands for itself, so the table has an answer for every byte of the
    // framed word.
    symbolBytes[c] = slot != notASymbol ? symbolOfSlot[slot] : static_cast<unsigned char>(c);
  }
  const auto* framedBytes = reinterpret_cast<const unsigned char*>(framed.data());
  MatchGathering gathering{explanation, framedBytes, symbolBytes, encoding};
  // framed must not change from here on, because framedBytes points into its buffer.
  forEachMatch(trie, framedBytes, framed.size(), gatherMatch, &gathering);

  // A word of n letters has n + 2 framed symbols and so n + 3 gaps. Gaps that no match covers stay
  // 0.
  explanation->maxima.assign(framed.size() + 1, 0);
  for (const ExplainedMatch& match : explanation->matches) {
    for (std::size_t j = 0; j < match.gaps.size(); ++j) {
      // Moves a match's own gap to the word's. Gap 2 of a match starting at 1 and gap 1 of a match
      // starting at 2 both fall on gap 3; with values 1 and 2 the maximum there is 2.
      std::int32_t& maximum = explanation->maxima[match.start + j];
      if (match.gaps[j] > maximum) maximum = match.gaps[j];
    }
  }
  // Cannot wrap: takeWord refuses an empty word, so framed has at least three symbols.
  const std::size_t letterCount = framed.size() - 2;
  explanation->breaks.assign(letterCount + 1, 0);
  // The breaks come from the engine's own search, not from the maxima above. The left and right
  // minimums enter only here, so they do not alter the maxima or the matches.
  if (findBreaks(trie, framedBytes, framed.size(), Minimums{leftMin, rightMin}, explanation->breaks.data()) !=
      BreakOutcome::found) {
    return failed(explanation, SYLLABIX_NO_MEMORY, "out of memory for the word");
  }
  return SYLLABIX_OK;
}

// The letters of a pattern as read: every byte but the ASCII digits.
std::string lettersOf(const unsigned char* pattern, std::size_t length) {
  // Dots are kept, so ".ab3c" gives ".abc", the same form as ExplainedMatch::symbols, which locate
  // compares it with.
  std::string letters;
  for (std::size_t i = 0; i < length; ++i) {
    if (pattern[i] < '0' || pattern[i] > '9') letters += static_cast<char>(pattern[i]);
  }
  return letters;
}

bool usable(const syllabix_explanation* explanation) {
  return explanation != nullptr && explanation->status == SYLLABIX_OK;
}

}  // namespace

extern "C" {

syllabix_status syllabix_explain(const syllabix_set* set, const char* word, size_t length, syllabix_encoding encoding,
                                 int left_min, int right_min, syllabix_explanation** out) {
  // Without out there is nowhere to put an explanation. In every other case *out is set, to null
  // only if the allocation fails; after other failures it holds an object with the error text,
  // which the caller still has to free.
  if (out == nullptr) return SYLLABIX_BAD_ARGUMENT;
  *out = new (std::nothrow) syllabix_explanation;
  if (*out == nullptr) return SYLLABIX_NO_MEMORY;
  // Strings and vectors may throw while they grow, and no exception may cross into a C caller.
  try {
    return explainWord(set, word, length, encoding, left_min, right_min, *out);
  } catch (...) {
    (*out)->symbols.clear();
    (*out)->matches.clear();
    (*out)->status = SYLLABIX_NO_MEMORY;
    (*out)->error.clear();
    // Storing even this short text may need memory. If it fails, the message stays empty and the
    // status already tells the cause.
    try {
      (*out)->error = "out of memory";
    } catch (...) {
    }
    return SYLLABIX_NO_MEMORY;
  }
}

// Reads the pattern file's bytes line by line and compares letters only, since the digits were
// rebuilt from the trie. Lines found by an earlier call stay unless these bytes hold the same
// letters again.
syllabix_status syllabix_explanation_locate(syllabix_explanation* explanation, const char* bytes, size_t length) {
  if (!usable(explanation) || (bytes == nullptr && length > 0)) return SYLLABIX_BAD_ARGUMENT;
  const auto* at = reinterpret_cast<const unsigned char*>(bytes);
  std::size_t left = length;
  std::size_t line = 1;
  try {
    for (;;) {
      const LineCut cut = cutPatternLine(at, left, true);
      if (cut.line.end == LineEnd::nothingLeft) break;
      const std::string letters = lettersOf(at, cut.line.length);
      for (ExplainedMatch& match : explanation->matches) {
        if (match.symbols == letters) match.line = line;
      }
      // Tested after the comparison, so a last line that has no line feed is still looked up.
      if (cut.line.end == LineEnd::ctrlZ || cut.line.end == LineEnd::endOfFile) break;
      // Only a line feed raises the number; a cut that ends in another way moves on under the same
      // one.
      if (cut.line.end == LineEnd::lineFeed) ++line;
      at += cut.consumed;
      left -= cut.consumed;
    }
  } catch (...) {
    // The explanation's own status is left alone, so it stays readable, with the lines found so
    // far.
    return SYLLABIX_NO_MEMORY;
  }
  return SYLLABIX_OK;
}

// Leaves out the two dots. A usable explanation always holds both, so the subtraction cannot wrap.
size_t syllabix_explanation_letter_count(const syllabix_explanation* explanation) {
  return usable(explanation) ? explanation->symbols.size() - 2 : 0;
}

// Indexes the framed word: 0 and n + 1 are the dots, 1 to n the letters. The text belongs to the
// explanation and ends with it.
const char* syllabix_explanation_symbol(const syllabix_explanation* explanation, size_t index) {
  if (!usable(explanation) || index >= explanation->symbols.size()) return nullptr;
  return explanation->symbols[index].c_str();
}

size_t syllabix_explanation_match_count(const syllabix_explanation* explanation) {
  return usable(explanation) ? explanation->matches.size() : 0;
}

// Each out pointer may be null if the caller does not want that value. A line of 0 means not
// located.
syllabix_status syllabix_explanation_match(const syllabix_explanation* explanation, size_t index,
                                           const char** pattern, size_t* start, size_t* symbol_count, size_t* line) {
  if (!usable(explanation) || index >= explanation->matches.size()) return SYLLABIX_BAD_ARGUMENT;
  const ExplainedMatch& match = explanation->matches[index];
  if (pattern != nullptr) *pattern = match.pattern.c_str();
  if (start != nullptr) *start = match.start;
  if (symbol_count != nullptr) *symbol_count = match.symbols.size();
  if (line != nullptr) *line = match.line;
  return SYLLABIX_OK;
}

// Returns 0 for an index or gap out of range as well as for a gap without a priority, so the
// caller must keep to the counts to tell them apart.
int syllabix_explanation_priority(const syllabix_explanation* explanation, size_t index, size_t gap) {
  if (!usable(explanation) || index >= explanation->matches.size()) return 0;
  const ExplainedMatch& match = explanation->matches[index];
  return gap < match.gaps.size() ? match.gaps[gap] : 0;
}

// Gap g lies before framed symbol g: gap 0 is before the leading dot and gap n + 2 after the
// closing one.
int syllabix_explanation_maximum(const syllabix_explanation* explanation, size_t gap) {
  if (!usable(explanation) || gap >= explanation->maxima.size()) return 0;
  return explanation->maxima[gap];
}

int syllabix_explanation_break(const syllabix_explanation* explanation, size_t k) {
  if (!usable(explanation) || k >= explanation->breaks.size()) return 0;
  return explanation->breaks[k];
}

// Does not ask usable(), because the text matters most after a failure. It is empty after success.
const char* syllabix_explanation_error(const syllabix_explanation* explanation) {
  return explanation != nullptr ? explanation->error.c_str() : "";
}

// Null is allowed, as delete ignores it. All strings handed out by the accessors end here.
void syllabix_explanation_free(syllabix_explanation* explanation) { delete explanation; }

}  // extern "C"
