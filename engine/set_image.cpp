/*
 * Turns the bytes of a set image into a pattern trie, and holds the checksum that images and
 * packed images share. buildImageTrie drives the steps in a fixed order: the header, then the
 * letters, the priority lists and the nodes, since each step relies on counts or symbols the one
 * before has checked. The steps share one ImageHeader, whose pointers and readers look into the
 * caller's bytes, so those must stay in place until the build returns. A step can end early in two
 * ways: with an ImageProblem, or with none while the trie's storageRefused is set, so callers test
 * both.
 */
#include "engine/set_image.h"

#include <cstring>
#include <limits>

#include "engine/module_heap.h"
#include "engine/pattern_file.h"

namespace syllabix {
namespace {

// The deepest node an image may have: a pattern of a table or a file has at
// most longestPatternRead bytes, so at most that many symbols.
constexpr std::uint32_t deepestNode = static_cast<std::uint32_t>(longestPatternRead);
constexpr std::uint32_t largestPriorityValue = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
// A shape of 0x43 is a node with a record (0x40) and three children.
constexpr unsigned char childCountBits = 0x3F;
constexpr unsigned char recordBit = 0x40;

// Put together byte by byte, so p needs no alignment and the host's byte order does not matter.
// Each byte is widened before its shift, which keeps p[3] << 24 out of signed arithmetic.
std::uint32_t readU32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t readU64(const unsigned char* p) {
  return static_cast<std::uint64_t>(readU32(p)) | static_cast<std::uint64_t>(readU32(p + 4)) << 32;
}

// A section of the image, read front to back; a number that runs past its
// end, or past 32 bits, sets failed and reads as 0.
struct SectionReader {
  const unsigned char* at;
  const unsigned char* end;
  bool failed;

  // Seven bits a byte, lowest first: AC 02 gives 0x2C + (2 << 7) = 300. Since failed stays set
  // once it is set, a caller may read several numbers and test it once after them.
  std::uint32_t var() {
    std::uint32_t value = 0;
    for (int shift = 0; shift < 35; shift += 7) {
      if (at == end) break;
      const unsigned char byte = *at++;
      // The fifth byte has room for bits 28 to 31. The test also catches a continuation bit there,
      // as 0x80 is above 0x0F.
      if (shift == 28 && byte > 0x0F) break;  // past 32 bits
      value |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) return value;
    }
    failed = true;
    return 0;
  }
};

// One priority list of the image, as the records share it.
struct PriorityList {
  // Taken from the trie's storage, so it outlives the array of lists; null for an empty list.
  GapPriority* priorities;
  std::uint32_t count;
  std::uint32_t lastGap;  // 0 for an empty list
};

struct ImageHeader {
  bool ownLetters;
  std::uint32_t ownLetterCount;
  std::uint32_t nodeCount;
  std::uint32_t recordCount;
  std::uint32_t listCount;
  const unsigned char* letters;  // the own letters
  const unsigned char* shapes;   // nodeCount
  const unsigned char* symbols;  // nodeCount - 1
  SectionReader lists;
  SectionReader records;
};

// The header's fields and sections, checked against each other and the
// image's length.
ImageProblem readHeader(const unsigned char* bytes, std::size_t length, ImageHeader& header,
                        std::uint32_t& version) {
  // Sixteen bytes hold the magic, the version and the length. The full header size is asked for
  // after the version test, so an image of another version is reported as that and not as
  // truncated.
  if (length < 16 || std::memcmp(bytes, setImageMagic, sizeof setImageMagic) != 0) return ImageProblem::notAnImage;
  version = readU32(bytes + 8);
  if (version != setImageVersion) return ImageProblem::otherVersion;
  if (length < setImageHeaderBytes || readU32(bytes + 12) != length) return ImageProblem::wrongLength;
  // The body starts past the checksum field itself. The length test above has made sure that
  // length - 24 can't wrap.
  if (imageChecksum(bytes + 24, length - 24) != readU64(bytes + 16)) return ImageProblem::badChecksum;
  if (bytes[24] > 1 || bytes[26] != 0 || bytes[27] != 0) return ImageProblem::badHeader;
  header.ownLetters = bytes[24] == 1;
  header.ownLetterCount = bytes[25];
  header.nodeCount = readU32(bytes + 28);
  header.recordCount = readU32(bytes + 32);
  header.listCount = readU32(bytes + 36);
  const std::uint64_t listBytes = readU32(bytes + 40);
  const std::uint64_t recordBytes = readU32(bytes + 44);
  // Summed in 64 bits so that large counts can't wrap round to the right length. With 3 nodes, no
  // own letters, 4 list bytes and 2 record bytes: 48 + 0 + 6 - 1 + 4 + 2 = 59.
  const std::uint64_t needed = setImageHeaderBytes + std::uint64_t{header.ownLetterCount} +
                               2 * std::uint64_t{header.nodeCount} - 1 + listBytes + recordBytes;
  // A list takes at least the byte of its count, so more lists than list bytes can't be; this also
  // bounds the array buildImageTrie allocates. Refusing zero nodes keeps nodeCount - 1 below from
  // wrapping.
  if (header.nodeCount == 0 || header.recordCount > header.nodeCount || header.listCount > listBytes ||
      needed != length) {
    return ImageProblem::badHeader;
  }
  const unsigned char* at = bytes + setImageHeaderBytes;
  header.letters = at;
  at += header.ownLetterCount;
  header.shapes = at;
  at += header.nodeCount;
  header.symbols = at;
  at += header.nodeCount - 1;
  header.lists = {at, at + listBytes, false};
  at += listBytes;
  header.records = {at, at + recordBytes, false};
  return ImageProblem::none;
}

// The trie's letters: the design's, and the own letters in their order,
// each one that addPatternLetters takes as a new symbol.
ImageProblem readLetters(const ImageHeader& header, LetterClasses& letters) {
  setDesignLetters(letters);
  if (!header.ownLetters) return header.ownLetterCount == 0 ? ImageProblem::none : ImageProblem::badAlphabet;
  for (std::uint32_t i = 0; i < header.ownLetterCount; ++i) {
    const std::uint32_t before = letters.symbolCount;
    addPatternLetters(letters, header.letters + i, 1);
    // A letter that repeats an earlier one adds no symbol. Accepting it would shift the symbol
    // numbers of the letters after it away from their positions in the image.
    if (letters.symbolCount != before + 1) return ImageProblem::badAlphabet;
  }
  return ImageProblem::none;
}

// The priority lists into the trie's bytes, each checked: gaps rising, at
// most deepestNode, values from 1 to 2^31 - 1.
ImageProblem readLists(PatternTrie& trie, ImageHeader& header, PriorityList* lists) {
  SectionReader& reader = header.lists;
  for (std::uint32_t i = 0; i < header.listCount; ++i) {
    const std::uint32_t count = reader.var();
    // Rising gaps from 0 to deepestNode leave room for deepestNode + 1 entries, so a larger count
    // is refused before storage is taken for it.
    if (reader.failed || count > deepestNode + 1) return ImageProblem::badPriorities;
    GapPriority* priorities = nullptr;
    if (count > 0) {
      priorities = reinterpret_cast<GapPriority*>(takeBytes(trie, sizeof(GapPriority) * count));
      if (priorities == nullptr) return ImageProblem::none;  // storageRefused tells
    }
    std::uint32_t gap = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
      const std::uint32_t step = reader.var();
      const std::uint32_t value = reader.var();
      // The first step may be 0, a later one may not: steps 0, 2, 1 give gaps 0, 2, 3. Comparing
      // with deepestNode - gap, and not gap + step with deepestNode, avoids overflow.
      if (reader.failed || (k > 0 && step == 0) || step > deepestNode - gap || value == 0 ||
          value > largestPriorityValue) {
        return ImageProblem::badPriorities;
      }
      gap += step;
      priorities[k] = {gap, static_cast<std::int32_t>(value)};
    }
    lists[i] = {priorities, count, gap};
  }
  return reader.at == reader.end ? ImageProblem::none : ImageProblem::badPriorities;
}

// One step down the depth-first path: a node and the children it has yet
// to take.
struct PathStep {
  std::uint32_t node;
  std::uint32_t childrenLeft;
  // Starting at -1 lets symbol 0 be a first child.
  int lastSymbol;  // of the children taken so far, or -1
};

// Gives the node at depth its record, when its shape says it has one.
template <typename Node>
ImageProblem takeRecord(PatternTrie& trie, ImageHeader& header, const PriorityList* lists, Node& node,
                        std::uint32_t depth) {
  if (trie.recordCount == header.recordCount) return ImageProblem::badRecords;
  const std::uint32_t index = header.records.var();
  if (header.records.failed || index >= header.listCount) return ImageProblem::badRecords;
  // A node at depth 2 has a pattern of two symbols and so gaps 0 to 2. Gaps rise within a list, so
  // testing the last one covers them all.
  if (lists[index].lastGap > depth) return ImageProblem::badPriorities;
  const std::uint32_t number = newRecord(trie);
  if (number == noRecord) return ImageProblem::none;  // storageRefused tells
  node.record = static_cast<decltype(node.record)>(number);
  recordAt(trie, number) = {lists[index].priorities, lists[index].count};
  return ImageProblem::none;
}

// The nodes in the order written: each new node is the next child of the
// deepest node on the path that has children left, so a node is appended
// and never looked for.
template <typename Node>
ImageProblem appendNodes(PatternTrie& trie, ImageHeader& header, const PriorityList* lists) {
  using Number = decltype(Node::record);
  // Holds node numbers, with a step for each ancestor of the node being taken. A step stays until
  // its last child's subtree is done, so depth is also that node's depth.
  PathStep path[deepestNode + 1];
  std::uint32_t depth = 0;  // steps on the path
  const unsigned symbolCount = trie.letters.symbolCount;
  std::uint32_t shapesRead = 0;
  // Reads the next shape for the trie node of this number, gives it its record and, if it has
  // children, puts it on the path. The caller makes sure a shape is left; for the root, the
  // header's nonzero node count does.
  auto take = [&](std::uint32_t number) -> ImageProblem {
    const unsigned char shape = header.shapes[shapesRead++];
    if ((shape & 0x80) != 0) return ImageProblem::badShape;
    if ((shape & recordBit) != 0) {
      const ImageProblem problem = takeRecord(trie, header, lists, nodeAt<Node>(trie, number), depth);
      if (problem != ImageProblem::none || trie.storageRefused) return problem;
    }
    const std::uint32_t children = shape & childCountBits;
    if (children > 0) {
      if (depth == deepestNode + 1) return ImageProblem::badShape;
      path[depth++] = {number, children, -1};
    }
    return ImageProblem::none;
  };
  ImageProblem problem = take(rootNode);
  // Shapes 02 01 40 40 with symbols 00 03 05: the root takes node 1 under 0, node 1 takes node 2
  // under 3 and is dropped from the path, then the root takes node 3 under 5. The records belong
  // to the patterns 0-3 and 5.
  while (problem == ImageProblem::none && !trie.storageRefused && depth > 0) {
    PathStep& step = path[depth - 1];
    if (step.childrenLeft == 0) {
      --depth;
      continue;
    }
    --step.childrenLeft;
    if (shapesRead == header.nodeCount) return ImageProblem::badShape;
    // The root has no symbol, so the node whose shape comes next has its symbol one place earlier.
    const unsigned symbol = header.symbols[shapesRead - 1];
    // Strictly rising symbols also rule out duplicates, so no child slot is written twice.
    if (symbol >= symbolCount || static_cast<int>(symbol) <= step.lastSymbol) return ImageProblem::badSymbol;
    step.lastSymbol = static_cast<int>(symbol);
    const std::uint32_t child = newNode<Node>(trie);
    if (child == noNode) break;
    nodeAt<Node>(trie, step.node).children[symbol] = static_cast<Number>(child);
    problem = take(child);
  }
  if (problem != ImageProblem::none || trie.storageRefused) return problem;
  // The path can empty before the nodes run out; those left over would hang from no parent.
  if (shapesRead != header.nodeCount) return ImageProblem::badShape;
  if (trie.recordCount != header.recordCount || header.records.at != header.records.end) {
    return ImageProblem::badRecords;
  }
  return ImageProblem::none;
}

}  // namespace

const char* imageProblemText(ImageProblem problem) {
  switch (problem) {
    case ImageProblem::none: return "no problem";
    case ImageProblem::notAnImage: return "not a pattern set image";
    case ImageProblem::otherVersion: return "a pattern set image of a version this library does not read";
    case ImageProblem::wrongLength: return "a pattern set image truncated or too long";
    case ImageProblem::badChecksum: return "a damaged pattern set image (its checksum does not match)";
    case ImageProblem::badHeader: return "a damaged pattern set image (its header does not add up)";
    case ImageProblem::badAlphabet: return "a damaged pattern set image (its alphabet)";
    case ImageProblem::badShape: return "a damaged pattern set image (its nodes make no tree)";
    case ImageProblem::badSymbol: return "a damaged pattern set image (a symbol outside its alphabet or out of order)";
    case ImageProblem::badPriorities: return "a damaged pattern set image (its priorities)";
    case ImageProblem::badRecords: return "a damaged pattern set image (its records)";
  }
  // Reached by a value that is none of the enumerators.
  return "a damaged pattern set image";
}

// The rotation, the xor and the odd multiplier can each be undone, so a change in one word carries
// through to the result. Writer and reader must agree on every step here.
std::uint64_t imageChecksum(const unsigned char* bytes, std::size_t length) {
  std::uint64_t sum = 0x243F6A8885A308D3u;
  std::size_t at = 0;
  auto mix = [&sum](std::uint64_t word) {
    sum = ((sum << 23) | (sum >> 41)) ^ word;
    sum *= 0x9E3779B97F4A7C15u;
  };
  for (; at + 8 <= length; at += 8) mix(readU64(bytes + at));
  // Mixed in even when no bytes are left over, as a zero word. Of 20 bytes, two whole words go in
  // above and the last 4 here.
  unsigned char tail[8] = {};
  std::memcpy(tail, bytes + at, length - at);
  mix(readU64(tail));
  // Tells apart bodies that differ just in trailing zeros, which the filled tail would make equal.
  mix(length);
  return sum;
}

// Call it after the last change to any byte from 24 on. The fields it writes lie before the
// checksummed part, so they don't affect the sum.
void sealImage(unsigned char* bytes, std::size_t length) {
  const auto whole = static_cast<std::uint32_t>(length);
  const std::uint64_t checksum = imageChecksum(bytes + 24, length - 24);
  for (int i = 0; i < 4; ++i) bytes[12 + i] = static_cast<unsigned char>(whole >> (8 * i));
  for (int i = 0; i < 8; ++i) bytes[16 + i] = static_cast<unsigned char>(checksum >> (8 * i));
}

ImageBuild buildImageTrie(const unsigned char* bytes, std::size_t length, const DiagnosticSink& sink) {
  // A refused image and refused storage both return with no trie and the outcome outOfMemory, so
  // look at problem first: none there means storage ran out.
  ImageBuild result{{nullptr, TrieOutcome::outOfMemory, 0, 0}, ImageProblem::none, 0};
  ImageHeader header{};
  result.problem = readHeader(bytes, length, header, result.imageVersion);
  if (result.problem != ImageProblem::none) return result;
  LetterClasses letters;
  result.problem = readLetters(header, letters);
  if (result.problem != ImageProblem::none) return result;

  // The header gives the node count before the first node is made, so the width is settled once
  // and the trie needs no widening later.
  const NodeWidth width = header.nodeCount <= largestNodeNumber<NarrowNode> ? NodeWidth::narrow : NodeWidth::wide;
  PatternTrie* trie = newTrie(width, letters, sink);
  if (trie == nullptr) return result;
  PriorityList* lists = nullptr;
  if (header.listCount > 0) {
    lists = static_cast<PriorityList*>(allocateBlock(sizeof(PriorityList) * header.listCount));
    if (lists == nullptr) {
      report(sink, Diagnostic::outOfMemory);
      // This array is not the trie's own storage, so the flag is set by hand to skip both steps
      // below and reach the shared clean-up.
      trie->storageRefused = true;
    }
  }
  if (!trie->storageRefused) result.problem = readLists(*trie, header, lists);
  if (result.problem == ImageProblem::none && !trie->storageRefused) {
    result.problem = withNodeType(*trie, [&](auto type) {
      return appendNodes<typename decltype(type)::type>(*trie, header, lists);
    });
  }
  // The records point at priorities in the trie's storage, not into this array, so it can go on
  // success as well as on failure.
  releaseBlock(lists);
  if (result.problem != ImageProblem::none || trie->storageRefused) {
    freeTrie(trie);
    return result;
  }
  result.build = {trie, TrieOutcome::built, 0, trie->recordCount};
  return result;
}

}  // namespace syllabix
