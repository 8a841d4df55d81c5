// Set images (engine/set_image.h, library/sets/set_images.h): what an image
// opens to, the damaged and foreign images it refuses and why, every
// refused request with the heap balanced, and the C and C++ APIs' way in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/set_image.h"
#include "library/sets/named_sets.h"
#include "library/sets/set_images.h"
#include "syllabix/syllabix.h"
#include "syllabix/syllabix.hpp"
#include "tests/support/heap_checks.h"

namespace syllabix {
namespace {

using Bytes = std::vector<unsigned char>;

// Copies the linked-in bytes; the length is reached through a pointer, so it is read when the test
// runs.
Bytes imageOf(const library::NamedSet& set) { return Bytes(set.image, set.image + *set.imageLength); }

// Reads the whole file. A file that can't be opened gives an empty vector rather than an error
// here, so the failure shows where a caller compares or opens the bytes.
Bytes committedImage(const std::string& name) {
  // Binary mode keeps line ends untranslated; the image's magic holds a line feed, and the
  // comparison is byte for byte.
  std::ifstream in(SYLLABIX_SOURCE_DIR "/library/sets/images/" + name + ".set", std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The trie of a table, as written patterns, and its image.
struct TableTrie {
  // Read back from the built trie, not copied from the table, so order and replaced patterns are
  // as the trie has them.
  std::vector<std::string> patterns;
  Bytes image;
};
// Builds the trie once and takes both its patterns and its image from it, so the two can be
// compared as one state. A table that gives no trie yields an empty patterns list and an empty
// image; callers that need one must check.
TableTrie ofTable(const std::vector<std::string>& patterns, Alphabet alphabet) {
  std::vector<const char*> slots;
  for (const std::string& pattern : patterns) slots.push_back(pattern.c_str());
  // The builder gets no count: the null pointer ends the table. The slots point into the strings
  // of patterns, which must stay unchanged until the trie is built.
  slots.push_back(nullptr);
  const OwnedTrie trie(buildTableTrie(slots.data(), alphabet, silentSink).trie);
  if (trie == nullptr) return {};
  return {library::writtenPatterns(*trie), library::writeSetImage(*trie, alphabet)};
}

// Opens an image and writes its patterns out again, checking the reported problem on the way. A
// refused image gives an empty list.
std::vector<std::string> patternsOfImage(const Bytes& image, ImageProblem expected = ImageProblem::none) {
  const ImageBuild built = buildImageTrie(image.data(), image.size(), silentSink);
  EXPECT_EQ(built.problem, expected);
  if (built.build.trie == nullptr) return {};
  // The build hands over a raw pointer; the owner frees the trie on return, after the patterns are
  // written out.
  const OwnedTrie trie(built.build.trie);
  return library::writtenPatterns(*trie);
}

// Takes its list by value and sorts that copy, so the caller's list keeps the trie's order for the
// comparisons that depend on it.
std::vector<std::string> sorted(std::vector<std::string> patterns) {
  std::sort(patterns.begin(), patterns.end());
  return patterns;
}

// Each named set: its image is the committed file and opens to the
// patterns it was made of.
TEST(SetImage, EachNamedSetOpensToItsPatternsAndWritesItselfAgain) {
  for (const library::NamedSet& set : library::namedSets) {
    const Bytes image = imageOf(set);
    EXPECT_EQ(image, committedImage(set.name)) << set.name;
    const std::vector<std::string> opened = patternsOfImage(image);
    // Made again from its patterns: the same patterns, and with the design's
    // alphabet the same bytes (own letters take their places in the order
    // the patterns first use them, which the image's order changes).
    const TableTrie again = ofTable(opened, set.alphabet);
    EXPECT_EQ(sorted(again.patterns), sorted(opened)) << set.name;
    if (set.alphabet == Alphabet::design) {
      EXPECT_EQ(again.image, image) << set.name;
    }
    // A set without a table is checked against its own image alone.
    if (set.table != nullptr) {
      std::vector<std::string> table;
      for (const char* const* entry = set.table; *entry != nullptr; ++entry) table.emplace_back(*entry);
      // Compared unsorted: a trie built from the table must give its patterns in the same order as
      // the one opened from the image.
      EXPECT_EQ(ofTable(table, set.alphabet).patterns, opened) << set.name;
    }
  }
}

// Random sets over wide alphabets (Latin-1 letters past the design's, more
// than 63 of them offered), long digit runs and replaced patterns: the
// image opens to what the table builds.
TEST(SetImage, RandomSetsOpenToWhatTheirTableBuilds) {
  // A fixed seed gives the same sets on each run, so a failing round can be repeated.
  std::mt19937 random(7);
  // The order matters: the first 31 characters are a to z, the dot, ß, ä, ö and ü, and even rounds
  // draw from these alone. Odd rounds draw from the whole string.
  const std::string letters = "abcdefghijklmnopqrstuvwxyz.\xDF\xE4\xF6\xFC\xE0\xE1\xE2\xE3\xE5\xE6\xE7\xE8\xE9\xEA"
                              "\xEB\xEC\xED\xEE\xEF\xF0\xF1\xF2\xF3\xF4\xF5\xF8\xF9\xFA\xFB\xFD\xFE\xFF";
  for (int round = 0; round < 40; ++round) {
    std::vector<std::string> patterns;
    const int count = 1 + static_cast<int>(random() % 400);
    for (int i = 0; i < count; ++i) {
      std::string pattern;
      const int length = static_cast<int>(random() % 9);
      // Runs once more than there are letters, so a number can stand before each letter and after
      // the last. With length 2 the places are number, letter, number, letter, number, each number
      // being left out two times in three. Length 0 can give an empty pattern.
      for (int k = 0; k <= length; ++k) {
        // Every fifth round, from round 0, draws numbers up to 3999999999, ten digits long; the
        // others draw a single digit.
        if (random() % 3 == 0) pattern += std::to_string(random() % (round % 5 == 0 ? 4000000000u : 10u));
        if (k < length) pattern += letters[random() % (round % 2 == 0 ? 31 : letters.size())];
      }
      patterns.push_back(pattern);
    }
    for (Alphabet alphabet : {Alphabet::design, Alphabet::ownLetters}) {
      const TableTrie table = ofTable(patterns, alphabet);
      // An empty image here would mean that the table gave no trie, and the comparison below would
      // have nothing to test.
      ASSERT_FALSE(table.image.empty());
      // Compared with the trie's patterns, not the random list, which may hold patterns that later
      // ones replace.
      EXPECT_EQ(patternsOfImage(table.image), table.patterns) << "round " << round;
    }
  }
}

// Writes the header's checksum again, so that damage behind it reaches the
// checks of the structure.
void resum(Bytes& image) {
  // The sum covers byte 24 to the end. The magic, the version, the length and the sum itself lie
  // before that, so changing them does not call for a new sum.
  const std::uint64_t sum = imageChecksum(image.data() + 24, image.size() - 24);
  // Stored in bytes 16 to 23, lowest byte first.
  for (int i = 0; i < 8; ++i) image[16 + i] = static_cast<unsigned char>(sum >> (8 * i));
}
// Writes four bytes, lowest first: 6 becomes 06 00 00 00. The image must reach at least to at + 4,
// as nothing here checks it.
void putU32(Bytes& image, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) image[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// A small image whose sections lie where the cases below reach them:
// own letters é (one), then the shapes, the symbols, one list, the records.
//   patterns: a1b, a2c, 3é
Bytes smallImage() { return ofTable({"a1b", "a2c", "3\xE9"}, Alphabet::ownLetters).image; }
// The one own letter stands between the header and the shapes; the cases that write byte 48 change
// that letter. Nodes are stored depth first, so a's children b and c come before é.
constexpr std::size_t shapes = setImageHeaderBytes + 1;  // root, a, b, c, é
// Five shapes come first, one for each node. The root has no symbol, so there are four symbols and
// each lies one place earlier than its node's shape.
constexpr std::size_t symbols = shapes + 5;              // a, b, c, é

struct Damage {
  const char* name;
  // Changes the image in place and may resize it. A change from byte 24 on must end with resum,
  // unless the checksum is what the case tests or the caller sums again.
  std::function<void(Bytes&)> damage;
  ImageProblem problem;
};

// Each case does one kind of damage and expects the reason of the first check that meets it. An
// appended byte gives wrongLength although the sum no longer fits either, so length is checked
// before checksum, and the checksum before the structure. That is why structural cases sum again.
TEST(SetImage, RefusesDamagedAndForeignImagesWithTheirReason) {
  // Shows that the undamaged image opens, so a refusal below comes from the damage. It also fixes
  // the depth-first order that the offsets rely on.
  ASSERT_EQ(patternsOfImage(smallImage()), (std::vector<std::string>{"a1b", "a2c", "3\xE9"}));
  // The structural cases lean on small numbers: the image has five nodes, so 6 records are too
  // many. In a shape the low bits count children, so adding 1 to a's shape claims a third child.
  // Masking b's shape with 0x3F clears bit 0x40, which marks a record, and leaves the records one
  // more than the marked nodes.
  const Damage cases[] = {
      {"empty", [](Bytes& b) { b.clear(); }, ImageProblem::notAnImage},
      {"a pattern file", [](Bytes& b) { b.assign({'a', '1', 'b', '\n', 'a', '2', 'c', '\n'}); }, ImageProblem::notAnImage},
      {"the magic's line feed made CR LF", [](Bytes& b) { b[7] = '\r'; }, ImageProblem::notAnImage},
      {"only the magic", [](Bytes& b) { b.resize(8); }, ImageProblem::notAnImage},
      {"version 2", [](Bytes& b) { b[8] = 2; }, ImageProblem::otherVersion},
      {"version 0", [](Bytes& b) { b[8] = 0; }, ImageProblem::otherVersion},
      {"cut inside the header", [](Bytes& b) { b.resize(30); }, ImageProblem::wrongLength},
      {"cut by one byte", [](Bytes& b) { b.pop_back(); }, ImageProblem::wrongLength},
      {"a byte appended", [](Bytes& b) { b.push_back(0); }, ImageProblem::wrongLength},
      {"a bit flipped in the body", [](Bytes& b) { b[symbols] ^= 0x04; }, ImageProblem::badChecksum},
      {"a bit flipped in the checksum", [](Bytes& b) { b[20] ^= 0x80; }, ImageProblem::badChecksum},
      {"cut, its length and checksum made again",
       [](Bytes& b) {
         // The cut must come first, since both the length and the sum are taken from the new size.
         // With those two right again, the header's own check has to find the missing byte.
         b.pop_back();
         putU32(b, 12, static_cast<std::uint32_t>(b.size()));
         resum(b);
       },
       ImageProblem::badHeader},
      {"no nodes", [](Bytes& b) { putU32(b, 28, 0); resum(b); }, ImageProblem::badHeader},
      {"more records than nodes", [](Bytes& b) { putU32(b, 32, 6); resum(b); }, ImageProblem::badHeader},
      {"an alphabet of kind 2", [](Bytes& b) { b[24] = 2; resum(b); }, ImageProblem::badHeader},
      {"reserved bytes set", [](Bytes& b) { b[27] = 1; resum(b); }, ImageProblem::badHeader},
      {"an own letter of the design's", [](Bytes& b) { b[48] = 'e'; resum(b); }, ImageProblem::badAlphabet},
      {"an own letter that is none", [](Bytes& b) { b[48] = '7'; resum(b); }, ImageProblem::badAlphabet},
      {"own letters with the design's alphabet", [](Bytes& b) { b[24] = 0; resum(b); }, ImageProblem::badAlphabet},
      {"a shape's high bit", [](Bytes& b) { b[shapes + 2] |= 0x80; resum(b); }, ImageProblem::badShape},
      {"a child too many", [](Bytes& b) { b[shapes + 1] += 1; resum(b); }, ImageProblem::badShape},
      {"a child too few", [](Bytes& b) { b[shapes + 1] -= 1; resum(b); }, ImageProblem::badShape},
      {"children out of order", [](Bytes& b) { std::swap(b[symbols + 1], b[symbols + 2]); resum(b); },
       ImageProblem::badSymbol},
      {"a child twice", [](Bytes& b) { b[symbols + 2] = b[symbols + 1]; resum(b); }, ImageProblem::badSymbol},
      {"a symbol outside the alphabet", [](Bytes& b) { b[symbols + 3] = 32; resum(b); }, ImageProblem::badSymbol},
      {"a record's list past the lists", [](Bytes& b) { b.back() = 9; resum(b); }, ImageProblem::badRecords},
      {"a record taken away", [](Bytes& b) { b[shapes + 2] &= 0x3F; resum(b); }, ImageProblem::badRecords},
  };
  for (const Damage& c : cases) {
    // A fresh image for each case, since the damage works in place.
    Bytes image = smallImage();
    c.damage(image);
    const ImageBuild built = buildImageTrie(image.data(), image.size(), silentSink);
    EXPECT_EQ(built.problem, c.problem) << c.name << ": " << imageProblemText(built.problem);
    // A refusal hands over no trie, so there is nothing to free here.
    EXPECT_EQ(built.build.trie, nullptr) << c.name;
    // Byte 8 is read for these cases alone: they keep the image's full length, while the empty
    // image has no such byte.
    if (c.problem == ImageProblem::otherVersion) {
      EXPECT_EQ(built.imageVersion, image[8]) << c.name;
    }
  }
}

// The priority lists' own checks, on an image of one list: "a1b".
TEST(SetImage, RefusesPriorityListsThatCantBe) {
  const Bytes plain = ofTable({"a1b"}, Alphabet::design).image;
  // The design's alphabet stores no own letters, so the shapes follow the header at once: three
  // shapes (root, a, b), then two symbols, then the list at header + 5.
  const std::size_t lists = setImageHeaderBytes + 3 + 2;  // count, gap, value
  // Three bytes of list and one record complete the image. If the layout changes, this stops the
  // test before the offsets below damage the wrong bytes.
  ASSERT_EQ(plain.size(), lists + 3 + 1);
  // Two letters leave three places for a priority, 0 to 2, so gap 3 is the first one past the
  // pattern. 0x7F is the largest number one byte can hold here, as a set high bit (0x80) says that
  // another byte follows. A count of 2 asks for a second gap and value that the list does not
  // have.
  const Damage cases[] = {
      {"a gap past its pattern", [](Bytes& b) { b[lists + 1] = 3; }, ImageProblem::badPriorities},
      {"a gap past any pattern", [](Bytes& b) { b[lists + 1] = 0x7F; }, ImageProblem::badPriorities},
      {"a value of 0", [](Bytes& b) { b[lists + 2] = 0; }, ImageProblem::badPriorities},
      {"a number that does not end", [](Bytes& b) { b[lists + 2] = 0x80; }, ImageProblem::badPriorities},
      {"a count past the list", [](Bytes& b) { b[lists] = 2; }, ImageProblem::badPriorities},
  };
  for (const Damage& c : cases) {
    Bytes image = plain;
    c.damage(image);
    // Done here for all cases; otherwise each would be refused for its checksum and never reach
    // the lists.
    resum(image);
    EXPECT_EQ(buildImageTrie(image.data(), image.size(), silentSink).problem, c.problem) << c.name;
  }
}

// Any one bit flipped, anywhere in the built-in set's image, is refused.
TEST(SetImage, RefusesEveryFlippedBitOfTheBuiltinImage) {
  const Bytes image = imageOf(library::defaultNamedSet());
  Bytes flipped = image;
  // Tries each bit of the first 64 bytes, then every 61st, which keeps a large image quick to
  // test. As 61 is odd, the samples move through all eight bit positions: after bit 512 (byte 64,
  // bit 0) comes 573 (byte 71, bit 5).
  for (std::size_t bit = 0; bit < 8 * image.size(); bit += bit < 8 * 64 ? 1 : 61) {
    flipped[bit / 8] ^= static_cast<unsigned char>(1u << (bit % 8));
    const ImageBuild built = buildImageTrie(flipped.data(), flipped.size(), silentSink);
    EXPECT_NE(built.problem, ImageProblem::none) << "bit " << bit;
    EXPECT_EQ(built.build.trie, nullptr) << "bit " << bit;
    // Puts the byte back, so that each round differs from the image in exactly one bit.
    flipped[bit / 8] = image[bit / 8];
  }
}

TEST(SetImage, EachRefusedRequestGivesOutOfMemoryWithTheHeapBalanced) {
  // Made outside the tested call, so that its own requests are not among those refused.
  const Bytes image = smallImage();
  testing::refuseEachRequest(
      [&] { return buildImageTrie(image.data(), image.size(), silentSink); },
      [](const ImageBuild& built, const testing::RefusedRequest& refused) {
        // Running out of memory is no fault of the image: the problem stays none and the outcome
        // alone tells the failure.
        EXPECT_EQ(built.problem, ImageProblem::none);
        // When the refusal was never reached, the build had all it asked for and must have
        // succeeded.
        EXPECT_EQ(built.build.outcome, refused.reached ? TrieOutcome::outOfMemory : TrieOutcome::built);
        // Frees the trie of the successful build, without which the heap would not balance.
        freeTrie(built.build.trie);
      });
}

// Gives the flags as a string, so that two sets' breaks compare with a plain ==. The text must be
// UTF-8.
std::string breaksOf(const syllabix_set* set, const std::string& text) {
  // One flag for each byte of the text and one more.
  std::vector<unsigned char> flags(text.size() + 1);
  EXPECT_EQ(syllabix_breaks(set, text.data(), text.size(), SYLLABIX_UTF8, 2, 2, flags.data(), flags.size()),
            SYLLABIX_OK);
  return std::string(flags.begin(), flags.end());
}

// Through the C API, a committed image file in memory and from its path
// opens to the named set's breaks; a damaged one gives its reason.
TEST(SetImage, OpensThroughTheApisAndSaysWhyItRefuses) {
  const std::string text = "Silbentrennung Schifffahrt Donaudampfschiffahrt Caf\xC3\xA9 Mañana Fußgängerübergänge";
  for (const library::NamedSet& named : library::namedSets) {
    syllabix_set* byName = nullptr;
    syllabix_set* inMemory = nullptr;
    syllabix_set* fromFile = nullptr;
    const Bytes image = committedImage(named.name);
    ASSERT_EQ(syllabix_open_named(named.name, &byName), SYLLABIX_OK);
    ASSERT_EQ(syllabix_open_memory(reinterpret_cast<const char*>(image.data()), image.size(), SYLLABIX_SET_IMAGE,
                                   &inMemory),
              SYLLABIX_OK);
    const std::string path = SYLLABIX_SOURCE_DIR "/library/sets/images/" + std::string(named.name) + ".set";
    ASSERT_EQ(syllabix_open_file(path.c_str(), SYLLABIX_SET_IMAGE, &fromFile), SYLLABIX_OK);
    // The set opened by name is the reference; the other two ways in must flag the same places.
    EXPECT_EQ(breaksOf(inMemory, text), breaksOf(byName, text)) << named.name;
    EXPECT_EQ(breaksOf(fromFile, text), breaksOf(byName, text)) << named.name;
    syllabix_close(byName);
    syllabix_close(inMemory);
    syllabix_close(fromFile);
  }

  struct Refusal {
    Bytes image;
    const char* message;
  };
  Bytes flipped = committedImage("de-1996");
  // The middle byte lies in the summed part, so the checksum refuses it.
  flipped[flipped.size() / 2] ^= 1;
  Bytes newer = committedImage("de-1996");
  // Byte 8 is the version. It is checked before the checksum, and the message repeats the number
  // found.
  newer[8] = 9;
  Bytes cut = committedImage("builtin");
  // Keeps the whole header, so magic and version still pass and the stored length no longer fits.
  cut.resize(100);
  const Refusal refusals[] = {
      {flipped, "the patterns in memory: a damaged pattern set image (its checksum does not match)"},
      {newer, "the patterns in memory: a pattern set image of a version this library does not read (version 9; "
              "this library reads version 1)"},
      {Bytes{'a', '1', 'b', '\n'}, "the patterns in memory: not a pattern set image"},
      {cut, "the patterns in memory: a pattern set image truncated or too long"},
  };
  for (const Refusal& r : refusals) {
    syllabix_set* set = nullptr;
    EXPECT_EQ(syllabix_open_memory(reinterpret_cast<const char*>(r.image.data()), r.image.size(), SYLLABIX_SET_IMAGE,
                                   &set),
              SYLLABIX_BAD_PATTERNS);
    // The message is read through the handle of the failed open, so it must come before the close;
    // the handle is closed although the open failed.
    EXPECT_STREQ(syllabix_errmsg(set), r.message);
    syllabix_close(set);
  }

  const Bytes image = committedImage("de-1996");
  // A view into image, which must therefore outlive it.
  const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
  const auto set = syllabix::PatternSet::fromMemory(bytes, syllabix::Format::setImage);
  ASSERT_TRUE(set.ok()) << set.error().message;
  // Dropping the first byte breaks the magic, so the bytes are no longer taken for an image.
  const auto damaged = syllabix::PatternSet::fromMemory(bytes.substr(1), syllabix::Format::setImage);
  ASSERT_FALSE(damaged.ok());
  EXPECT_EQ(damaged.error().status, syllabix::Status::badPatterns);
}

}  // namespace
}  // namespace syllabix
