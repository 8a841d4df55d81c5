// The automaton's walk beside today's trie walk (hyphenateWord) and, where
// it is built (64-bit, with libhyphen), libhyphen's hnj_hyphen_hyphenate2,
// on the built-in set, in one run:
//   - the ogerman word list, and 10 MB and 100 KB of fortunes-de prose, its
//     words framed as the call frames them;
//   - the builds: the trie, and the automaton from a built trie, with the
//     minor page faults of each;
//   - whole calls of growing size, trie alone against trie and automaton,
//     and the crossover size where the automaton's build pays;
//   - the nested worst case, 1,022 patterns of a's on one word of 65,536.
// Every figure is the median of interleaved rounds. Before anything is
// timed both walks hyphenate every word, and must write the same bytes;
// libhyphen must find as many breaks.
//
//   automaton_benchmark [rounds]        default 11
//   automaton_benchmark --check-only    the comparison alone
//
// No libbenchmark, so that the -m32 build runs it too.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#if defined(SYLLABIX_HYPHEN_DICTIONARY)
#include <hyphen.h>
#endif

#include "bench/call_benchmark_core.h"
#if defined(SYLLABIX_HYPHEN_DICTIONARY)
#include "bench/libhyphen_text.h"
#endif
#include "engine/alphabet.h"
#include "engine/pattern_automaton.h"
#include "engine/pattern_sources.h"
#include "engine/pattern_trie.h"
#include "engine/word_hyphenation.h"
#include "scripting/text_hyphenation.h"
#include "scripting/module_state.h"
#include "scripting/report_message.h"

namespace {

using namespace syllabix;
using Clock = std::chrono::steady_clock;

// Framed words, zero-terminated one after the other, and each in lower
// case without its frame for libhyphen.
struct FramedWords {
  // Holds ".word" plus a closing dot and a zero byte for each word, back to back. The walks read a
  // word from its opening dot up to the zero.
  std::vector<char> framed;
  // Laid out byte for byte like framed, dots included, so one offset finds a word in both.
  // libhyphen's callers start one byte later and pass the letter count, which keeps the dots away
  // from it.
  std::vector<char> lowercase;
  // Offsets and not pointers, because both byte vectors move as they grow. Entry i goes with entry
  // i of letters.
  std::vector<std::size_t> starts;
  std::vector<int> letters;
  std::int64_t letterTotal = 0;
  std::size_t textBytes = 0;  // of the text the words came from
  int longest = 0;
};

// Expects a non-empty Latin-1 word of word letters, as both callers pass. The starting offset is
// taken before any byte is pushed, and the same number of bytes goes to framed and lowercase,
// which keeps the shared offset valid.
void addWord(FramedWords& words, const std::string& word) {
  words.starts.push_back(words.framed.size());
  words.framed.push_back('.');
  words.lowercase.push_back('.');
  for (char c : word) {
    words.framed.push_back(c);
    words.lowercase.push_back(static_cast<char>(foldCase(static_cast<unsigned char>(c))));
  }
  for (std::vector<char>* bytes : {&words.framed, &words.lowercase}) {
    bytes->push_back('.');
    bytes->push_back('\0');
  }
  words.letters.push_back(static_cast<int>(word.size()));
  words.letterTotal += static_cast<std::int64_t>(word.size());
  // Main sizes the output room from this maximum, so it must cover every word added.
  words.longest = std::max(words.longest, static_cast<int>(word.size()));
}

// The words of a Latin-1 text: its runs of word letters.
FramedWords wordsOfText(const std::string& text) {
  FramedWords words;
  words.textBytes = text.size();
  std::string word;
  // Runs one step past the last byte so that a word ending with the text is still added. The
  // bounds test comes first and keeps that step from reading the text.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && isWordChar(static_cast<unsigned char>(text[i]))) {
      word += text[i];
    } else if (!word.empty()) {
      addWord(words, word);
      word.clear();
    }
  }
  return words;
}

// The list's lines that are word letters alone in Latin-1.
FramedWords wordsOfList(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::string line;
  std::string latin1;
  FramedWords words;
  while (std::getline(file, line)) {
    latin1.clear();
    bool letters = !line.empty();
    for (std::size_t i = 0; letters && i < line.size(); ++i) {
      auto lead = static_cast<unsigned char>(line[i]);
      if (lead >= 0x80) {
        // Only the lead bytes C2 and C3 encode U+0080 to U+00FF, the part of Unicode that fits one
        // Latin-1 byte. Any other lead, or a lead with nothing after it, drops the whole line.
        if ((lead != 0xC2 && lead != 0xC3) || i + 1 == line.size()) {
          letters = false;
          break;
        }
        // Joins the two low bits of the lead with the six of the next byte and steps past that
        // byte. For C3 B6: 3 << 6 is 0xC0, B6 & 3F is 0x36, together 0xF6, the Latin-1 ö.
        lead = static_cast<unsigned char>(((lead & 0x1F) << 6) | (static_cast<unsigned char>(line[++i]) & 0x3F));
      }
      latin1 += static_cast<char>(lead);
      // A character that is no word letter ends the loop through its condition, and the line is
      // then not added. A partly filled latin1 is harmless because it is cleared for the next
      // line.
      letters = isWordChar(lead) != 0;
    }
    if (letters) addWord(words, latin1);
  }
  // The list has no separators worth counting, so its rates are per letter, while those of prose
  // count the whole text.
  words.textBytes = static_cast<std::size_t>(words.letterTotal);
  return words;
}

// The plug-in's letters, as the trie of the built-in set has them.
const LetterClasses& designLetterClasses() {
  // Filled on the first call and shared afterwards, so the per-letter lookups in automatonWord do
  // not set up the classes again.
  static const LetterClasses letters = [] {
    LetterClasses design;
    setDesignLetters(design);
    return design;
  }();
  return letters;
}

// The hyphen and minimums of the plug-in's settings.
WordStyle benchStyle() {
  // Read from the settings at each call, so the settings must be in place before the first walk.
  // Main does this with useBenchmarkSettings.
  return {hyphenationSettings.hyphenChar, {hyphenationSettings.leftMin, hyphenationSettings.rightMin}};
}

// The word through the automaton: hyphenateWord with the automaton's match
// in place of the trie walk.
void automatonWord(OutputText& output, const PatternAutomaton& automaton, const char* framedWord,
                   std::vector<unsigned char>& slotRoom, std::vector<std::int32_t>& gapRoom) {
  const auto* word = reinterpret_cast<const unsigned char*>(framedWord);
  // Counts both frame dots, so a word of 7 letters gives 9. The letter count below subtracts 2 and
  // relies on the frame being there.
  const std::size_t length = std::strlen(framedWord);
  // Both rooms grow together, so testing one is enough, and they never shrink, so a run over many
  // words soon stops allocating. The extra entry is for the gap after the last framed byte.
  if (slotRoom.size() < length + 1) {
    slotRoom.resize(length + 1);
    gapRoom.resize(length + 1);
  }
  unsigned char* slots = slotRoom.data();
  std::int32_t* gaps = gapRoom.data();
  // The rooms still hold the previous word's values. Each gap has to be zeroed before the match,
  // or old priorities would show up as breaks in this word.
  for (std::size_t p = 0; p < length; ++p) {
    slots[p] = designLetterClasses().slotOf[word[p]];
    gaps[p] = 0;
  }
  gaps[length] = 0;
  automatonMatch(automaton, slots, length, gaps);
  // The letters as hyphenateWord emits them: inside the minimums the hyphen
  // is written every time and kept only at a break.
  const auto letterCount = static_cast<std::int64_t>(length - 2);
  // A break before letter k leaves k letters on the left, so k starts at leftMin, and at 1 at the
  // least, since nothing may break before the first letter. With minimums of 2 and 7 letters, lo
  // is 2 and hi is 5, which still leaves letters 5 and 6 on the right.
  const std::int64_t lo = std::max<std::int64_t>(hyphenationSettings.leftMin, 1);
  const std::int64_t hi = letterCount - hyphenationSettings.rightMin;
  // The clamps keep the three loops below within the word when it is shorter than the minimums.
  // For 3 letters and minimums of 2, breaksFrom is 2 and breaksTo is 2, so the middle loop does
  // not run and all letters are copied plain.
  const std::int64_t breaksFrom = std::min(lo, letterCount);
  const std::int64_t breaksTo = hi < letterCount ? hi + 1 : letterCount;
  const char hyphen = hyphenationSettings.hyphenChar;
  // Skips the opening dot. Letter k therefore sits at framed position k + 1, which is why its gap
  // below is gaps[k + 1].
  const unsigned char* letters = word + 1;
  char* out = output.bytes + output.length;
  std::int64_t k = 0;
  for (; k < breaksFrom; ++k) *out++ = static_cast<char>(letters[k]);
  for (; k < breaksTo; ++k) {
    *out = hyphen;
    // An odd priority moves past the hyphen just written, an even one leaves the position so that
    // the letter overwrites it. This avoids a branch per letter, but it means the output needs
    // room for one byte that may not be kept.
    out += gaps[k + 1] & 1;
    *out++ = static_cast<char>(letters[k]);
  }
  for (; k < letterCount; ++k) *out++ = static_cast<char>(letters[k]);
  *out = '\0';
  output.length = static_cast<std::size_t>(out - output.bytes);
}

// What the walks share: the structures under test and the scratch buffers. It owns neither the
// trie, the automaton nor the dictionary; whoever fills in the pointers frees them. The room is
// overwritten by each word, so a result must be compared before the next walk.
struct Walkers {
  PatternTrie* trie = nullptr;
  PatternAutomaton* automaton = nullptr;
  std::vector<char> room;
  std::vector<unsigned char> slots;
  std::vector<std::int32_t> gaps;
#if defined(SYLLABIX_HYPHEN_DICTIONARY)
  HyphenDict* dictionary = nullptr;
  // libhyphen's mark for each letter. It writes a little past the word's length, so this needs at
  // least 5 bytes more than the longest word.
  std::vector<char> hyphens;
#endif
};

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Every word is written to the start of the same room, so the time is that of matching and writing
// without a growing output. The automaton's walk does the same, which keeps the two comparable.
double walkTrie(Walkers& walkers, const FramedWords& words) {
  const auto start = Clock::now();
  for (std::size_t first : words.starts) {
    OutputText output{walkers.room.data(), 0};
    hyphenateWord(output, *walkers.trie, &words.framed[first], benchStyle(), moduleSink());
  }
  return seconds(start);
}

double walkAutomaton(Walkers& walkers, const FramedWords& words) {
  const auto start = Clock::now();
  for (std::size_t first : words.starts) {
    OutputText output{walkers.room.data(), 0};
    automatonWord(output, *walkers.automaton, &words.framed[first], walkers.slots, walkers.gaps);
  }
  return seconds(start);
}

#if defined(SYLLABIX_HYPHEN_DICTIONARY)
double walkLibhyphen(Walkers& walkers, const FramedWords& words) {
  // These start null because hnj_hyphen_hyphenate2 allocates them itself when a pattern carries a
  // replacement.
  char** rep = nullptr;
  int* pos = nullptr;
  int* cut = nullptr;
  const auto start = Clock::now();
  for (std::size_t i = 0; i < words.starts.size(); ++i) {
    // The offset plus one skips the opening dot. The null argument asks for no hyphenated word, so
    // this walk produces only the marks, whereas the other two also write out the text.
    hnj_hyphen_hyphenate2(walkers.dictionary, &words.lowercase[words.starts[i] + 1], words.letters[i],
                          walkers.hyphens.data(), nullptr, &rep, &pos, &cut);
  }
  return seconds(start);
}
#endif

// Both walks write the same bytes for every word; libhyphen finds as many
// breaks. Prints the break count.
bool walksAgree(Walkers& walkers, const FramedWords& words, const char* name) {
  // A second buffer as large as the shared room, since both results of a word must exist at once
  // to be compared.
  std::vector<char> other(walkers.room.size());
  std::int64_t breaks = 0;
  std::size_t differing = 0;
  for (std::size_t start : words.starts) {
    OutputText viaTrie{walkers.room.data(), 0};
    hyphenateWord(viaTrie, *walkers.trie, &words.framed[start], benchStyle(), moduleSink());
    OutputText viaAutomaton{other.data(), 0};
    automatonWord(viaAutomaton, *walkers.automaton, &words.framed[start], walkers.slots, walkers.gaps);
    // The lengths are compared first, so memcmp runs over bytes that both walks wrote.
    if (viaTrie.length != viaAutomaton.length || std::memcmp(viaTrie.bytes, viaAutomaton.bytes, viaTrie.length) != 0) {
      // Counts every difference but prints the first five, so that a broken automaton does not
      // flood the output.
      if (++differing <= 5) std::fprintf(stderr, "  differs: %s against %s\n", viaTrie.bytes, viaAutomaton.bytes);
    }
    // Each break adds one hyphen byte, so the growth in length is the break count. A word of 7
    // letters is 9 bytes framed; an output of 9 bytes gives 9 - (9 - 2) = 2 breaks.
    breaks += static_cast<std::int64_t>(viaTrie.length) - static_cast<std::int64_t>(std::strlen(&words.framed[start]) - 2);
  }
  std::printf("%-14s %9zu words, %10lld letters, %8lld breaks, both walks alike: %s", name, words.starts.size(),
              static_cast<long long>(words.letterTotal), static_cast<long long>(breaks), differing == 0 ? "yes" : "NO");
  bool agree = differing == 0;
#if defined(SYLLABIX_HYPHEN_DICTIONARY)
  std::int64_t theirs = 0;
  char** rep = nullptr;
  int* pos = nullptr;
  int* cut = nullptr;
  for (std::size_t i = 0; i < words.starts.size(); ++i) {
    hnj_hyphen_hyphenate2(walkers.dictionary, &words.lowercase[words.starts[i] + 1], words.letters[i],
                          walkers.hyphens.data(), nullptr, &rep, &pos, &cut);
    // Mark k belongs to the gap after letter k, and an odd value is a break. The mark after the
    // last letter is left out because no break can stand there: 7 letters have the 6 gaps 0 to 5.
    for (int k = 0; k + 1 < words.letters[i]; ++k) theirs += walkers.hyphens[static_cast<std::size_t>(k)] & 1;
  }
  std::printf(", libhyphen %lld breaks", static_cast<long long>(theirs));
  // Compares totals alone, not positions. The byte comparison with libhyphen's text follows in
  // textWalks.
  agree = agree && theirs == breaks;
#endif
  std::printf("\n");
  return agree;
}

// Takes a copy to sort and needs at least one value. For 11 values it returns index 5, the middle
// one; for an even count, the upper of the two middle ones.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Runs each timed part once per round, in turn, and gives each one's median.
std::vector<double> interleaved(int rounds, const std::vector<std::function<double()>>& parts) {
  std::vector<std::vector<double>> times(parts.size());
  for (int round = 0; round < rounds; ++round) {
    // Running every part once before any runs again spreads a slow spell of the machine over all
    // of them, so their ratios suffer less than if each part ran its rounds in one block.
    for (std::size_t k = 0; k < parts.size(); ++k) times[k].push_back(parts[k]());
  }
  std::vector<double> medians;
  for (const auto& partTimes : times) medians.push_back(median(partTimes));
  return medians;
}

// The mean seconds of once() over enough runs to take minimumSeconds.
double meanOver(double minimumSeconds, const std::function<double()>& once) {
  const auto start = Clock::now();
  double total = 0;
  long runs = 0;
  do {
    // Sums what once() measured itself, so any untimed work in it stays out of the mean, though it
    // counts toward minimumSeconds. The loop body runs at least once, so runs is not zero, and a
    // part longer than the minimum runs exactly once.
    total += once();
    ++runs;
  } while (seconds(start) < minimumSeconds);
  return total / static_cast<double>(runs);
}

// The count is for the whole process since its start, so callers take the difference of two
// readings.
long minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// The release is inside the timed span, as it is in the other build timings, so the figures can be
// subtracted from each other.
double trieBuild() {
  const auto start = Clock::now();
  TrieBuild call = buildCallTrie(nullptr, moduleSink());
  freeTrie(call.trie);
  return seconds(start);
}

// The trie is built by the caller, outside the clock. The result is the cost of the automaton
// alone.
double automatonBuild(const PatternTrie& trie) {
  const auto start = Clock::now();
  AutomatonBuild build = buildAutomaton(trie, alphabetSize);
  freeAutomaton(build.automaton);
  return seconds(start);
}

// Unlike automatonBuild, this pays for a new trie each time, because the automaton is built over
// the trie's own nodes. The automaton is freed before the trie it rests on.
double trieAndAutomatonOver() {
  const auto start = Clock::now();
  TrieBuild call = buildCallTrie(nullptr, moduleSink());
  AutomatonBuild build = buildAutomatonOverTrie(*call.trie);
  freeAutomaton(build.automaton);
  freeTrie(call.trie);
  return seconds(start);
}

// A whole call's engine work on a text: the trie built, the text walked
// (hyphenateWords), the trie given back; with the automaton built over the
// trie and the text walked with it when withAutomaton, as a long call does.
double engineCall(const std::string& text, std::vector<char>& room, std::vector<char>& frame, bool withAutomaton) {
  const auto start = Clock::now();
  PatternTrie* trie = buildCallTrie(nullptr, moduleSink()).trie;
  OutputText output{room.data(), 0};
  if (withAutomaton) {
    AutomatonBuild build = buildAutomatonOverTrie(*trie);
    // The walk still takes its letter table from the trie, so the trie has to stay alive until the
    // walk is done, even though the automaton does the matching.
    hyphenateTextWithAutomaton(output, *build.automaton, text.data(), text.size(), trie->letters.isLetter,
                               text.size(), benchStyle());
    freeAutomaton(build.automaton);
  } else {
    hyphenateWords(output, *trie, text.data(), text.size(), frame.data(), text.size(), benchStyle(), moduleSink());
  }
  freeTrie(trie);
  return seconds(start);
}

// The nested case: 1,022 patterns of 1 to 1,022 a's, the digit after them
// (one merged priority per state) or before them (a priority per letter of
// depth, past the merge limit), on one word of 65,536 letters.
void nestedCase(int rounds, bool digitFirst) {
  std::vector<std::string> patterns;
  std::string run;
  for (int k = 1; k <= 1022; ++k) {
    run += 'a';
    // For k = 3 this is "1aaa" with the digit first and "aaa1" with it last. Since each run is a
    // prefix of the next, the patterns form a single chain of nested matches.
    patterns.push_back(digitFirst ? "1" + run : run + "1");
  }
  PatternTrie* trie = newTrie(NodeWidth::narrow, designLetterClasses(), moduleSink());
  for (const std::string& pattern : patterns) {
    // A pattern that insertWrittenPattern does not take goes through the parser instead, so all
    // 1,022 reach the trie by one way or the other.
    if (!insertWrittenPattern(*trie, pattern.data(), pattern.size())) {
      insertParsedPattern(*trie, parsePattern(*trie, pattern.data(), pattern.size()));
    }
  }
  const auto buildStart = Clock::now();
  AutomatonBuild build = buildAutomaton(*trie, alphabetSize);
  const double buildSeconds = seconds(buildStart);
  Walkers walkers;
  walkers.trie = trie;
  walkers.automaton = build.automaton;
  FramedWords word;
  addWord(word, std::string(65536, 'a'));
  // Allows a hyphen for each of the 65,536 letters, plus spare bytes for the terminator.
  walkers.room.resize(2 * 65536 + 8);
  // The walks here are long, so a third of the rounds is enough, but not fewer than 3: the default
  // 11 gives 3, and 30 gives 10.
  const std::vector<double> times = interleaved(std::max(3, rounds / 3), {
      [&] { return walkTrie(walkers, word); },
      [&] { return walkAutomaton(walkers, word); },
  });
  std::printf("nested, digit %s: trie walk %.2f ms, automaton walk %.2f ms (%.1fx), automaton build %.2f ms, "
              "%zu bytes\n",
              digitFirst ? "first" : "last ", times[0] * 1e3, times[1] * 1e3, times[0] / times[1], buildSeconds * 1e3,
              automatonBytes(*build.automaton));
  freeAutomaton(build.automaton);
  freeTrie(trie);
}

// A whole text, as the call walks it: the trie's hyphenateWords, the
// automaton's text walk, and libhyphen word by word with the separators
// copied.
struct TextRun {
  const char* name;
  std::string text;
};

// Undoes the framing: each word without its two dots, then a newline as separator. The text is
// thus one byte per word longer than the list's letter total.
std::string listAsText(const FramedWords& words) {
  std::string text;
  for (std::size_t first : words.starts) {
    const char* framed = &words.framed[first];
    text.append(framed + 1, std::strlen(framed) - 2);
    text += '\n';
  }
  return text;
}

// Sets the rates of the last text, in bytes per second.
bool textWalks(Walkers& walkers, const std::vector<TextRun>& texts, int rounds, double& trieRate,
               double& automatonRate) {
  std::vector<char> frame;
  std::vector<char> viaTrie;
  std::vector<char> viaAutomaton;
  std::vector<char> scratch;
  const unsigned char* letters = walkers.trie->letters.isLetter;
  bool agree = true;
  std::printf("\ntext walks (separators copied, words hyphenated), median of %d interleaved rounds, MB/s of text\n",
              rounds);
  for (const TextRun& run : texts) {
    const std::size_t length = run.text.size();
    // Room for the case where the whole text is one word: its letters, two dots and the zero.
    frame.resize(length + 3);
    // The largest output has a hyphen for each byte of the text, plus the terminator.
    viaTrie.resize(2 * length + 1);
    viaAutomaton.resize(2 * length + 1);
    scratch.resize(2 * length + 1);
    const auto trieWalk = [&] {
      const auto start = Clock::now();
      OutputText output{viaTrie.data(), 0};
      hyphenateWords(output, *walkers.trie, run.text.data(), length, frame.data(), length, benchStyle(), moduleSink());
      return seconds(start);
    };
    const auto automatonWalk = [&] {
      const auto start = Clock::now();
      OutputText output{viaAutomaton.data(), 0};
      hyphenateTextWithAutomaton(output, *walkers.automaton, run.text.data(), length, letters, length, benchStyle());
      return seconds(start);
    };
    // One untimed run of each fills both outputs for the comparison, so a wrong result is found
    // before its speed is measured.
    trieWalk();
    automatonWalk();
    const bool same = std::strcmp(viaTrie.data(), viaAutomaton.data()) == 0;
    agree = agree && same;
    if (!same) {
      std::size_t k = 0;
      while (viaTrie[k] == viaAutomaton[k]) ++k;
      // Starts up to 40 bytes before the first difference to show it in context. A difference at
      // byte 100 prints from byte 60, and the 80 characters shown then reach byte 139.
      const std::size_t from = k > 40 ? k - 40 : 0;
      std::printf("  %s differs at %zu:\n  trie:      %.80s\n  automaton: %.80s\n", run.name, k, viaTrie.data() + from,
                  viaAutomaton.data() + from);
    }
    std::vector<std::function<double()>> parts = {
        [&] { return meanOver(0.02, trieWalk); },
        [&] { return meanOver(0.02, automatonWalk); },
    };
#if defined(SYLLABIX_HYPHEN_DICTIONARY)
    std::vector<char> word(length + 1);
    // libhyphen asks for a mark buffer 5 bytes longer than the word, and here the word can be as
    // long as the text.
    std::vector<char> hyphens(length + 5);
    const auto peer = [&] {
      const auto start = Clock::now();
      bench::hyphenateWithLibhyphen(walkers.dictionary, run.text, scratch.data(), word.data(), hyphens.data());
      return seconds(start);
    };
    peer();
    // The trie's output is the reference for libhyphen too, byte for byte. This also catches
    // breaks at different places that the totals in walksAgree would let through.
    if (std::strcmp(scratch.data(), viaTrie.data()) != 0) {
      std::printf("  %s: libhyphen's text differs\n", run.name);
      agree = false;
    }
    // Appended third, so times[2] exists only in builds with libhyphen and is read only under the
    // same condition.
    parts.push_back([&] { return meanOver(0.02, peer); });
#endif
    const std::vector<double> times = interleaved(rounds, parts);
    const double bytes = static_cast<double>(length);
    // Overwritten for every text, so after the loop the caller holds the rates of the last one.
    // The order of the texts therefore matters to the crossover figure.
    trieRate = bytes / times[0];
    automatonRate = bytes / times[1];
    std::printf("%-14s same bytes: %s; trie %7.1f MB/s, automaton %7.1f MB/s: %.2fx the trie", run.name,
                same ? "yes" : "NO", bytes / times[0] / 1e6, bytes / times[1] / 1e6, times[0] / times[1]);
#if defined(SYLLABIX_HYPHEN_DICTIONARY)
    std::printf("; libhyphen %6.1f MB/s: trie %.2fx, automaton %.2fx libhyphen", bytes / times[2] / 1e6,
                times[2] / times[0], times[2] / times[1]);
#endif
    std::printf("\n");
  }
  return agree;
}

}  // namespace

// Runs in a fixed order: settings, corpora, structures, comparisons, then timings. Any
// disagreement ends the run with exit code 1 before the figures that depend on it are printed.
int main(int argc, char** argv) {
  int rounds = 11;
  bool checkOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--check-only") == 0) {
      checkOnly = true;
    } else {
      // atoi gives 0 for an argument that is not a number, and the maximum turns that into one
      // round, which keeps median from getting an empty vector.
      rounds = std::max(1, std::atoi(argv[i]));
    }
  }
  // Comes before the first build and walk, because benchStyle and automatonWord read these
  // settings each time.
  bench::useBenchmarkSettings();
  const std::string prose = bench::readProse(SYLLABIX_FORTUNES_DIR);
  FramedWords list = wordsOfList(SYLLABIX_WORD_LIST);
  if (prose.empty() || list.starts.empty()) {
    std::fprintf(stderr, "automaton_benchmark: no prose in %s or no words in %s\n", SYLLABIX_FORTUNES_DIR,
                 SYLLABIX_WORD_LIST);
    return 1;
  }
  const FramedWords large = wordsOfText(bench::proseOfLength(prose, 10 * 1024 * 1024));
  const FramedWords medium = wordsOfText(bench::proseOfLength(prose, 100 * 1024));

  Walkers walkers;
  walkers.trie = buildCallTrie(nullptr, moduleSink()).trie;
  // Built as a structure beside the trie and not over its nodes, since both walks run in turn on
  // the same Walkers.
  walkers.automaton = buildAutomaton(*walkers.trie, alphabetSize).automaton;
  if (walkers.automaton == nullptr) {
    std::fprintf(stderr, "automaton_benchmark: no automaton of the built-in set\n");
    freeTrie(walkers.trie);
    return 1;
  }
  // Twice the longest word allows a hyphen per letter, and the 8 spare bytes take the terminator.
  // A longest word of 30 letters gives 68 bytes.
  walkers.room.resize(2 * static_cast<std::size_t>(std::max({list.longest, large.longest, medium.longest})) + 8);
#if defined(SYLLABIX_HYPHEN_DICTIONARY)
  walkers.dictionary = hnj_hyphen_load(SYLLABIX_HYPHEN_DICTIONARY);
  if (walkers.dictionary == nullptr) {
    std::fprintf(stderr, "automaton_benchmark: cannot load %s\n", SYLLABIX_HYPHEN_DICTIONARY);
    freeAutomaton(walkers.automaton);
    freeTrie(walkers.trie);
    return 1;
  }
  // The same size also meets libhyphen's need: for 30 letters it wants 35 bytes and gets 68.
  walkers.hyphens.resize(walkers.room.size());
#endif
  std::printf("%d-bit build, built-in set: %u states, automaton %zu bytes, trie %zu node bytes\n",
              static_cast<int>(8 * sizeof(void*)), walkers.automaton->stateCount, automatonBytes(*walkers.automaton),
              walkers.trie->nodeBytes());
  bool agree = walksAgree(walkers, list, "ogerman");
  // The call stands left of the && so that this corpus is checked and reported even when an
  // earlier one has failed.
  agree = walksAgree(walkers, large, "10 MB prose") && agree;
  agree = walksAgree(walkers, medium, "100 KB prose") && agree;
  // Used by every exit from here on. The earlier failure exits free by hand what exists at that
  // point.
  const auto release = [&] {
#if defined(SYLLABIX_HYPHEN_DICTIONARY)
    hnj_hyphen_free(walkers.dictionary);
#endif
    freeAutomaton(walkers.automaton);
    freeTrie(walkers.trie);
  };
  if (!agree) {
    std::fprintf(stderr, "automaton_benchmark: FAILED, the walks differ\n");
    release();
    return 1;
  }
  // The 10 MB prose must stay last, because textWalks leaves the rates of the last text for the
  // crossover.
  const std::vector<TextRun> texts = {
      {"ogerman lines", listAsText(list)},
      {"100 KB prose", bench::proseOfLength(prose, 100 * 1024)},
      {"10 MB prose", bench::proseOfLength(prose, 10 * 1024 * 1024)},
  };
  double trieTextRate = 0;
  double automatonTextRate = 0;
  if (!textWalks(walkers, texts, checkOnly ? 1 : rounds, trieTextRate, automatonTextRate)) {
    std::fprintf(stderr, "automaton_benchmark: FAILED, the text walks differ\n");
    release();
    return 1;
  }
  if (checkOnly) {
    release();
    return 0;
  }

  std::printf("\nwalks, median of %d interleaved rounds (MB/s of the text; words only for the list)\n", rounds);
  struct Corpus {
    const char* name;
    const FramedWords* words;
  };
  for (const Corpus& corpus : {Corpus{"ogerman", &list}, Corpus{"10 MB prose", &large}, Corpus{"100 KB prose", &medium}}) {
    const FramedWords& words = *corpus.words;
    const double minimum = 0.02;
    std::vector<std::function<double()>> parts = {
        [&] { return meanOver(minimum, [&] { return walkTrie(walkers, words); }); },
        [&] { return meanOver(minimum, [&] { return walkAutomaton(walkers, words); }); },
    };
#if defined(SYLLABIX_HYPHEN_DICTIONARY)
    parts.push_back([&] { return meanOver(minimum, [&] { return walkLibhyphen(walkers, words); }); });
#endif
    const std::vector<double> times = interleaved(rounds, parts);
    // For prose this includes the separators, which these walks never touch. The rates are
    // therefore comparable with each other but lie above what a full text walk reaches.
    const double bytes = static_cast<double>(words.textBytes);
    std::printf("%-14s trie walk %7.1f MB/s, automaton %7.1f MB/s: %.2fx the trie walk", corpus.name,
                bytes / times[0] / 1e6, bytes / times[1] / 1e6, times[0] / times[1]);
#if defined(SYLLABIX_HYPHEN_DICTIONARY)
    std::printf("; libhyphen %6.1f MB/s: trie walk %.2fx, automaton %.2fx libhyphen", bytes / times[2] / 1e6,
                times[2] / times[0], times[2] / times[1]);
#endif
    std::printf("\n");
  }

  const std::vector<double> builds = interleaved(rounds, {
      [&] { return meanOver(0.02, trieBuild); },
      [&] { return meanOver(0.02, [&] { return automatonBuild(*walkers.trie); }); },
      [&] { return meanOver(0.02, trieAndAutomatonOver); },
  });
  // Minor page faults per build, once the allocator has settled.
  const int faultRuns = 200;
  // The timed builds above have already warmed the allocator, so these counts show the steady
  // state. 400 faults over the 200 runs would print as 2.0 per build.
  long before = minorFaults();
  for (int i = 0; i < faultRuns; ++i) trieBuild();
  const double trieFaults = static_cast<double>(minorFaults() - before) / faultRuns;
  before = minorFaults();
  for (int i = 0; i < faultRuns; ++i) automatonBuild(*walkers.trie);
  const double automatonFaults = static_cast<double>(minorFaults() - before) / faultRuns;
  before = minorFaults();
  for (int i = 0; i < faultRuns; ++i) {
    // Trie and separate automaton alive together, which can need more fresh pages than the two
    // measured one after the other. The next loop measures the same pair with the automaton over
    // the trie's nodes.
    TrieBuild call = buildCallTrie(nullptr, moduleSink());
    AutomatonBuild build = buildAutomaton(*call.trie, alphabetSize);
    freeAutomaton(build.automaton);
    freeTrie(call.trie);
  }
  const double bothFaults = static_cast<double>(minorFaults() - before) / faultRuns;
  before = minorFaults();
  for (int i = 0; i < faultRuns; ++i) trieAndAutomatonOver();
  const double overFaults = static_cast<double>(minorFaults() - before) / faultRuns;
  std::printf("\nbuilds: trie and release %.1f us, %.1f minor faults; automaton from the trie and release %.1f us "
              "(%.2fx the trie's), %.1f faults; both in a call %.1f faults\n",
              builds[0] * 1e6, trieFaults, builds[1] * 1e6, builds[1] / builds[0], automatonFaults, bothFaults);
  std::printf("trie and the automaton over its nodes, as a call builds them, and release: %.1f us (%.2fx the trie "
              "alone), %.1f minor faults\n",
              builds[2] * 1e6, builds[2] / builds[0], overFaults);
#if defined(SYLLABIX_HYPHEN_DICTIONARY)
  // Measured on its own after the other builds, not interleaved with them, with the same number of
  // rounds and the same minimum time.
  const double load = median([&] {
    std::vector<double> loads;
    for (int round = 0; round < rounds; ++round) {
      loads.push_back(meanOver(0.02, [&] {
        const auto start = Clock::now();
        hnj_hyphen_free(hnj_hyphen_load(SYLLABIX_HYPHEN_DICTIONARY));
        return seconds(start);
      }));
    }
    return loads;
  }());
  std::printf("libhyphen load and free %.1f us: %.1fx the trie build, %.1fx trie and automaton\n", load * 1e6,
              load / builds[0], load / (builds[0] + builds[1]));
#endif

  // The automaton pays once its build costs less than the walk time it saves.
  const double crossover = (builds[2] - builds[0]) / (1 / trieTextRate - 1 / automatonTextRate);
  // Example: an extra build cost of 100 us, with 100 MB/s for the trie and 200 MB/s for the
  // automaton, saves 10 - 5 = 5 ns per byte, so the build is paid back after 20,000 bytes, printed
  // as 19.5 KB. The figure has meaning only while the automaton is the faster walk.
  std::printf("\ncrossover from the 10 MB prose text walks and the builds: %.1f KB of prose\n", crossover / 1024);
  std::printf("whole calls on prose (build, text walk, release), median of %d rounds:\n", rounds);
  // Measures real calls at sizes from 1 to 128 KB, so the computed crossover can be checked: the
  // printed ratio passes 1.00 where the automaton begins to pay.
  for (std::size_t kilobytes : {1, 4, 8, 12, 16, 24, 32, 48, 64, 128}) {
    const std::string text = bench::proseOfLength(prose, kilobytes * 1024);
    std::vector<char> room(2 * text.size() + 1);
    std::vector<char> frame(text.size() + 3);
    // Both variants share the same buffers, allocated outside the clock, so calls[0] and calls[1]
    // differ only by the engine's own work.
    const std::vector<double> calls = interleaved(rounds, {
        [&] { return meanOver(0.02, [&] { return engineCall(text, room, frame, false); }); },
        [&] { return meanOver(0.02, [&] { return engineCall(text, room, frame, true); }); },
    });
    std::printf("  %4zu KB: trie %8.1f us, trie and automaton %8.1f us: %.2fx\n", kilobytes, calls[0] * 1e6,
                calls[1] * 1e6, calls[0] / calls[1]);
  }
  std::printf("\n");
  // Each case builds and frees its own trie and automaton, independent of the built-in ones in
  // walkers.
  nestedCase(rounds, false);
  nestedCase(rounds, true);

  release();
  return 0;
}
