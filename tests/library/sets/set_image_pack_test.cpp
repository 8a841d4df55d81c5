// Packed set images (engine/set_image_pack.h): each named set packs to its
// committed file and back to its image byte for byte, and so do random
// sets; a packed set opened through the C API breaks as its image does; a
// truncated, damaged, foreign or other-version packed image is refused
// with its reason.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/set_image.h"
#include "engine/set_image_pack.h"
#include "library/sets/named_sets.h"
#include "library/sets/set_images.h"
#include "syllabix/syllabix.h"
#include "tests/support/heap_checks.h"
#include "tests/support/test_data.h"

namespace syllabix {
namespace {

using Bytes = std::vector<unsigned char>;

// Opened in binary mode, so that no byte is translated as a line end. A file that can't be opened
// gives an empty vector and no error, so a missing file shows up only in the checks of the caller.
Bytes committedFile(const std::string& name) {
  std::ifstream in(SYLLABIX_SOURCE_DIR "/library/sets/images/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds a trie from a pattern table in memory and writes it as a set image. An empty result means
// that the trie was not built, which callers have to check for themselves. The slots only borrow
// the strings' characters, so patterns must stay unchanged until the build is done.
Bytes imageOfTable(const std::vector<std::string>& patterns, Alphabet alphabet) {
  std::vector<const char*> slots;
  for (const std::string& pattern : patterns) slots.push_back(pattern.c_str());
  // The table carries no count: the null pointer marks its end, so an empty pattern among the
  // slots doesn't end it.
  slots.push_back(nullptr);
  const OwnedTrie trie(buildTableTrie(slots.data(), alphabet, silentSink).trie);
  return trie == nullptr ? Bytes{} : library::writeSetImage(*trie, alphabet);
}

// The image a packed image unpacks to, or its problem.
struct Unpacked {
  PackProblem problem;
  // Empty unless problem is none.
  Bytes image;
};
// The header is read first because it alone says how long the image will be, and the caller has to
// supply a buffer of that length. A refusal by the header and one by the stream come back in the
// same way, so the tests can compare a single problem whichever stage found it.
Unpacked unpack(const Bytes& packed) {
  const PackedImageHeader header = readPackedHeader(packed.data(), packed.size());
  if (header.problem != PackProblem::none) return {header.problem, {}};
  Bytes image(header.imageLength);
  const PackProblem problem = unpackSetImage(packed.data(), packed.size(), image.data(), image.size());
  // After a failure the buffer may be partly written, so it is dropped and not handed on.
  return {problem, problem == PackProblem::none ? image : Bytes{}};
}

// Equality with the committed file also pins the packer's exact output: a change that still
// unpacks correctly but chooses other bytes fails here until the .pack files are written anew.
TEST(SetImagePack, EachNamedSetPacksToItsCommittedFileAndBack) {
  for (const library::NamedSet& set : library::namedSets) {
    const Bytes image(set.image, set.image + *set.imageLength);
    const Bytes packed = packSetImage(image.data(), image.size());
    EXPECT_EQ(packed, committedFile(std::string(set.name) + ".pack")) << set.name;
    const Unpacked unpacked = unpack(packed);
    EXPECT_EQ(unpacked.problem, PackProblem::none) << set.name;
    EXPECT_TRUE(unpacked.image == image) << set.name;
  }
}

// Random sets over wide alphabets, long digit runs, many lists (as the set
// image tests make them): each comes back byte for byte. A foreign or
// damaged image does not pack.
TEST(SetImagePack, RandomSetsComeBackByteForByte) {
  // A fixed seed gives the same sets on every run, so the round number in a failure message is
  // enough to find the set again. One more or one fewer call of random() changes every set after
  // it.
  std::mt19937 random(11);
  // The order matters: the first 31 characters are a to z, the dot and ß ä ö ü, and even rounds
  // draw from these alone. Odd rounds draw from the whole string.
  const std::string letters = "abcdefghijklmnopqrstuvwxyz.\xDF\xE4\xF6\xFC\xE0\xE1\xE2\xE3\xE5\xE6\xE7\xE8\xE9\xEA"
                              "\xEB\xEC\xED\xEE\xEF\xF0\xF1\xF2\xF3\xF4\xF5\xF8\xF9\xFA\xFB\xFD\xFE\xFF";
  // The remainders of the round number mix the extremes independently. Round 0 has them all but
  // the wide alphabet: up to 3000 patterns, up to 39 letters, huge numbers. Round 35 has long
  // patterns and huge numbers over the wide alphabet, but at most 400 patterns.
  for (int round = 0; round < 40; ++round) {
    std::vector<std::string> patterns;
    const int count = 1 + static_cast<int>(random() % (round % 8 == 0 ? 3000 : 400));
    for (int i = 0; i < count; ++i) {
      std::string pattern;
      const int length = static_cast<int>(random() % (round % 7 == 0 ? 40 : 9));
      // Runs once more than there are letters, since a number can stand before, between and after
      // them: two letters have three gaps. Length 0 leaves a bare number or an empty pattern, and
      // duplicates are not filtered out.
      for (int k = 0; k <= length; ++k) {
        // About one gap in three gets a number. In every fifth round it can reach 3999999999,
        // which is more than a signed 32-bit integer holds; otherwise it is a single digit, 0
        // included.
        if (random() % 3 == 0) pattern += std::to_string(random() % (round % 5 == 0 ? 4000000000u : 10u));
        if (k < length) pattern += letters[random() % (round % 2 == 0 ? 31 : letters.size())];
      }
      patterns.push_back(pattern);
    }
    for (Alphabet alphabet : {Alphabet::design, Alphabet::ownLetters}) {
      const Bytes image = imageOfTable(patterns, alphabet);
      ASSERT_FALSE(image.empty());
      const Bytes packed = packSetImage(image.data(), image.size());
      ASSERT_FALSE(packed.empty()) << "round " << round;
      const Unpacked unpacked = unpack(packed);
      EXPECT_EQ(unpacked.problem, PackProblem::none) << "round " << round;
      EXPECT_TRUE(unpacked.image == image) << "round " << round;
    }
  }
  Bytes damaged = imageOfTable({"a1b", "b2c"}, Alphabet::design);
  damaged[damaged.size() / 2] ^= 1;
  EXPECT_TRUE(packSetImage(damaged.data(), damaged.size()).empty());
  // A packed image is not a set image, so packing it a second time must give nothing.
  const Bytes packed = committedFile("builtin.pack");
  EXPECT_TRUE(packSetImage(packed.data(), packed.size()).empty());
}

// Writes the packed header's length and checksum again, so that damage
// behind them reaches the checks of the stream.
void resum(Bytes& packed) { sealImage(packed.data(), packed.size()); }
// Lowest byte first: the value 900 (0x384) is stored as 84 03 00 00. The four bytes from at on
// must exist already, as nothing here grows the vector.
void putU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// patterns: a1b, a2c, 3é (own letters é; five nodes, three records, three lists)
Bytes smallImage() { return imageOfTable({"a1b", "a2c", "3\xE9"}, Alphabet::ownLetters); }

// The cases follow the stages of the checks. For the small image, 6 records exceed its five nodes
// and the header is refused, while 6 nodes pass the header and fail only once the tree is read.
TEST(SetImagePack, RefusesDamagedAndForeignPackedImagesWithTheirReason) {
  const Bytes image = smallImage();
  const Bytes packed = packSetImage(image.data(), image.size());
  ASSERT_FALSE(packed.empty());
  struct Case {
    const char* name;
    Bytes bytes;
    PackProblem problem;
  };
  // Works on a copy, so packed stays intact for the next case. Without again the stored length and
  // checksum no longer fit the change; with it they do, and the refusal has to come from a later
  // check.
  auto changed = [&](auto change, bool again) {
    Bytes bytes = packed;
    change(bytes);
    if (again) resum(bytes);
    return bytes;
  };
  const Case cases[] = {
      {"empty", {}, PackProblem::notPacked},
      {"a set image", image, PackProblem::notPacked},
      {"a pattern file", {'a', '1', 'b', '\n', 'a', '2', 'c', '\n', 'x', 'y', 'z', '\n', '\n', '\n', '\n', '\n'},
       PackProblem::notPacked},
      {"version 2", changed([](Bytes& b) { b[8] = 2; }, false), PackProblem::otherVersion},
      {"a byte appended", changed([](Bytes& b) { b.push_back(0); }, false), PackProblem::wrongLength},
      {"a bit flipped in the stream", changed([](Bytes& b) { b[b.size() - 3] ^= 0x10; }, false),
       PackProblem::badChecksum},
      {"no nodes", changed([](Bytes& b) { putU32(b, 36, 0); }, true), PackProblem::badHeader},
      {"more records than nodes", changed([](Bytes& b) { putU32(b, 40, 6); }, true), PackProblem::badHeader},
      {"more lists than list bytes", changed([](Bytes& b) { putU32(b, 44, 900); }, true), PackProblem::badHeader},
      {"own letters past its end", changed([](Bytes& b) { b[33] = 255; }, true), PackProblem::badHeader},
      {"a huge tree claimed", changed([](Bytes& b) { putU32(b, 36, 0x7FFFFFFF); }, true), PackProblem::tooLarge},
      {"huge records claimed", changed([](Bytes& b) { putU32(b, 52, 0xFFFFFFFF); }, true), PackProblem::tooLarge},
      {"a node too many", changed([](Bytes& b) { putU32(b, 36, 6); }, true), PackProblem::badTree},
      {"a record byte more", changed([](Bytes& b) { putU32(b, 52, 4); }, true), PackProblem::badStream},
      {"a byte appended, summed", changed([](Bytes& b) { b.push_back(0); }, true), PackProblem::badStream},
      {"the image's checksum", changed([](Bytes& b) { b[30] ^= 1; }, true), PackProblem::badImage},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unpack(c.bytes).problem, c.problem) << c.name << ": " << packProblemText(unpack(c.bytes).problem);
  }
  // Picks the "version 2" case by its index, so a case inserted before it breaks this line. The
  // version must be filled in even when the header is refused, because the error message quotes
  // it.
  EXPECT_EQ(readPackedHeader(cases[3].bytes.data(), cases[3].bytes.size()).version, 2u);

  // Cut at every length: refused by its length, or by the summed stream.
  for (std::size_t length = 0; length < packed.size(); ++length) {
    Bytes cut(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_NE(unpack(cut).problem, PackProblem::none) << length;
    // Sealing writes into the header, so a cut shorter than the header can't be sealed.
    if (length >= packedImageHeaderBytes) {
      resum(cut);
      EXPECT_NE(unpack(cut).problem, PackProblem::none) << length;
    }
  }
  // Every bit flipped, with the header summed again: refused, or (a flip
  // the model happens to absorb) the same image.
  for (std::size_t bit = 0; bit < packed.size() * 8; ++bit) {
    Bytes flipped = packed;
    // Bit 13, for example, is bit 5 of byte 1, so that byte is changed by 0x20.
    flipped[bit / 8] ^= static_cast<unsigned char>(1u << (bit % 8));
    EXPECT_NE(unpack(flipped).problem, PackProblem::none) << bit;
    // Flips in the first 24 bytes are tried only without a new seal.
    if (bit / 8 >= 24) {
      resum(flipped);
      const Unpacked unpacked = unpack(flipped);
      EXPECT_TRUE(unpacked.problem != PackProblem::none || unpacked.image == image) << bit;
    }
  }
  // No storage for the model: outOfMemory, the heap balanced.
  testing::refuseEachRequest([&] { return unpack(packed).problem; },
                             [](PackProblem problem, const testing::RefusedRequest& refused) {
                               // A run that never gets to the refused request must unpack as
                               // usual.
                               EXPECT_EQ(problem, refused.reached ? PackProblem::outOfMemory : PackProblem::none);
                             });
}

// Passes the whole text, line ends included, in one call and returns the flag bytes, one per text
// byte and one more. A failed call is reported here but still returns the buffer.
std::string breaksOf(const syllabix_set* set, const std::string& text) {
  std::string flags(text.size() + 1, '\0');
  EXPECT_EQ(syllabix_breaks(set, text.data(), text.size(), SYLLABIX_UTF8, 2, 2,
                            reinterpret_cast<unsigned char*>(flags.data()), flags.size()),
            SYLLABIX_OK);
  return flags;
}

// Each packed set, in memory and from its file, breaks every word of
// ngerman as its image does; a damaged one says why.
TEST(SetImagePack, EachPackedSetBreaksEveryWordAsItsImage) {
  std::ifstream in(testing::ngermanWords.path, std::ios::binary);
  const std::string words((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Without this check a missing word list would leave almost nothing to compare, and the sets
  // would agree trivially.
  ASSERT_GT(words.size(), 1'000'000u) << testing::missingData(testing::ngermanWords);
  for (const library::NamedSet& named : library::namedSets) {
    const Bytes image = committedFile(std::string(named.name) + ".set");
    const Bytes packed = committedFile(std::string(named.name) + ".pack");
    syllabix_set* fromImage = nullptr;
    syllabix_set* inMemory = nullptr;
    syllabix_set* fromFile = nullptr;
    // The image and the packed image are opened with the same format constant; the library tells
    // them apart by their bytes.
    ASSERT_EQ(syllabix_open_memory(reinterpret_cast<const char*>(image.data()), image.size(), SYLLABIX_SET_IMAGE,
                                   &fromImage),
              SYLLABIX_OK);
    ASSERT_EQ(syllabix_open_memory(reinterpret_cast<const char*>(packed.data()), packed.size(), SYLLABIX_SET_IMAGE,
                                   &inMemory),
              SYLLABIX_OK)
        << syllabix_errmsg(inMemory);
    const std::string path = SYLLABIX_SOURCE_DIR "/library/sets/images/" + std::string(named.name) + ".pack";
    ASSERT_EQ(syllabix_open_file(path.c_str(), SYLLABIX_SET_IMAGE, &fromFile), SYLLABIX_OK);
    const std::string expected = breaksOf(fromImage, words);
    EXPECT_TRUE(breaksOf(inMemory, words) == expected) << named.name;
    EXPECT_TRUE(breaksOf(fromFile, words) == expected) << named.name;
    syllabix_close(fromImage);
    syllabix_close(inMemory);
    syllabix_close(fromFile);
  }

  Bytes newer = committedFile("de-1996.pack");
  // Byte 8 holds the version. The checksum is not written again, yet the expected message names
  // the version, so that check has to come first.
  newer[8] = 7;
  Bytes flipped = committedFile("de-1996.pack");
  flipped[flipped.size() / 2] ^= 1;
  const struct {
    Bytes bytes;
    const char* message;
  } refusals[] = {
      {newer, "the patterns in memory: a packed pattern set image of a version this library does not read "
              "(version 7; this library reads version 1)"},
      {flipped, "the patterns in memory: a damaged packed pattern set image (its checksum does not match)"},
  };
  // A refused open still sets the handle through which the message is read, so it is closed like
  // any other, after the message has been compared.
  for (const auto& r : refusals) {
    syllabix_set* set = nullptr;
    EXPECT_EQ(syllabix_open_memory(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size(), SYLLABIX_SET_IMAGE,
                                   &set),
              SYLLABIX_BAD_PATTERNS);
    EXPECT_STREQ(syllabix_errmsg(set), r.message);
    syllabix_close(set);
  }
}

}  // namespace
}  // namespace syllabix
