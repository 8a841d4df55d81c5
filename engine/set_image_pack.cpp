#include "engine/set_image_pack.h"

#include <cstring>

#include "engine/alphabet.h"
#include "engine/module_heap.h"
#include "engine/pattern_file.h"
#include "engine/pattern_trie.h"
#include "engine/set_image.h"

namespace syllabix {
namespace {

// As deep as an image's trie may go (engine/set_image.cpp).
constexpr std::uint32_t deepestNode = static_cast<std::uint32_t>(longestPatternRead);
constexpr unsigned char childCountBits = 0x3F;

std::uint32_t readU32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t readU64(const unsigned char* p) {
  return static_cast<std::uint64_t>(readU32(p)) | static_cast<std::uint64_t>(readU32(p + 4)) << 32;
}

void putU32(unsigned char* p, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The binary range coder (LZMA's carry handling) over adaptive bits: a
// bit's state holds the probability of a 0 in 1/2048ths (its top 11 bits)
// and how often it was coded (its low 5, up to countLimit). Each coding
// moves the probability by 1/(count + 1.6) of the way towards the bit, so a
// context seen a few times learns fast and one seen often settles; sparse
// contexts pay for themselves that way, where a fixed rate loses them.
constexpr int probabilityBits = 11;
constexpr std::uint16_t evenOdds = std::uint16_t{1u << (probabilityBits - 1)} << 5;
constexpr std::uint32_t rangeTop = 1u << 24;
constexpr int countLimit = 30;
constexpr int nearZero = 16;   // the probabilities a state moves towards,
constexpr int nearOne = 2032;  // kept off 0 and 2048 so a bound never is 0

struct AdaptRates {
  std::int32_t rate[32];  // 65536 / (count + 1.6)
};
constexpr AdaptRates adaptRates = [] {
  AdaptRates rates{};
  for (int count = 0; count < 32; ++count) rates.rate[count] = static_cast<std::int32_t>(65536.0 / (count + 1.6));
  return rates;
}();

// The probability of a 0, and the state after coding value.
inline std::uint32_t probabilityOf(std::uint16_t state) { return state >> 5; }
inline std::uint16_t adapted(std::uint16_t state, int value) {
  const std::int32_t probability = state >> 5;
  const int count = state & 31;
  const std::int32_t target = value == 0 ? nearOne : nearZero;
  const std::int32_t moved = probability + (((target - probability) * adaptRates.rate[count]) >> 16);
  return static_cast<std::uint16_t>(moved << 5 | (count < countLimit ? count + 1 : countLimit));
}

class RangeEncoder {
 public:
  explicit RangeEncoder(std::vector<unsigned char>& out) : out_(out) {}

  int bit(std::uint16_t& state, int value) {
    const std::uint32_t bound = (range_ >> probabilityBits) * probabilityOf(state);
    if (value == 0) {
      range_ = bound;
    } else {
      low_ += bound;
      range_ -= bound;
    }
    state = adapted(state, value);
    while (range_ < rangeTop) {
      range_ <<= 8;
      shiftLow();
    }
    return value;
  }

  void finish() {
    for (int i = 0; i < 5; ++i) shiftLow();
  }

 private:
  // The top byte of low goes out once no carry can reach it; a run of 0xFF
  // waits in pending until one can't.
  void shiftLow() {
    if (static_cast<std::uint32_t>(low_) < 0xFF000000u || (low_ >> 32) != 0) {
      const auto carry = static_cast<unsigned char>(low_ >> 32);
      unsigned char held = cache_;
      do {
        out_.push_back(static_cast<unsigned char>(held + carry));
        held = 0xFF;
      } while (--pending_ != 0);
      cache_ = static_cast<unsigned char>(low_ >> 24);
    }
    ++pending_;
    low_ = (low_ & 0x00FFFFFFu) << 8;
  }

  std::vector<unsigned char>& out_;
  std::uint64_t low_ = 0;
  std::uint32_t range_ = 0xFFFFFFFFu;
  unsigned char cache_ = 0;
  std::uint64_t pending_ = 1;
};

// Reads the coder's bytes; past the end it reads zeros and counts them, so
// a short stream decodes to something and is refused after.
class RangeDecoder {
 public:
  RangeDecoder(const unsigned char* at, const unsigned char* end) : at_(at), end_(end) {
    for (int i = 0; i < 5; ++i) code_ = (code_ << 8) | next();
  }

  int bit(std::uint16_t& state, int /*value*/) {
    // Without a branch on the bit, which no predictor can guess.
    const std::uint32_t bound = (range_ >> probabilityBits) * probabilityOf(state);
    const int value = code_ >= bound ? 1 : 0;
    const std::uint32_t taken = value != 0 ? bound : 0;
    range_ = value != 0 ? range_ - bound : bound;
    code_ -= taken;
    state = adapted(state, value);
    if (range_ < rangeTop) {
      range_ <<= 8;
      code_ = (code_ << 8) | next();
    }
    return value;
  }

  // Every byte read, and none past the end.
  bool endedExactly() const { return at_ == end_ && overrun_ == 0; }

 private:
  std::uint32_t next() {
    if (at_ == end_) {
      ++overrun_;
      return 0;
    }
    return *at_++;
  }

  const unsigned char* at_;
  const unsigned char* end_;
  std::uint32_t code_ = 0;
  std::uint32_t range_ = 0xFFFFFFFFu;
  std::uint32_t overrun_ = 0;
};

// A value of `bits` bits, its highest bit first, each under the bits above it.
template <typename Coder>
std::uint32_t codeTree(Coder& coder, std::uint16_t* tree, int bits, std::uint32_t value) {
  std::uint32_t at = 1;
  for (int i = bits - 1; i >= 0; --i) at = (at << 1) | static_cast<std::uint32_t>(coder.bit(tree[at], (value >> i) & 1));
  return at - (1u << bits);
}

// The models: one adaptive bit a context and a place in its value.
//   list bytes  one tree of 8 bits
//   shapes      for each (node's symbol, depth up to 7, parent's children
//               up to 2): the children as "more than 0", "more than 1", up
//               to "more than 3", then a tree of 6 bits shared by all
//               shapes; then the record bit under the children up to 2
//   symbols     for each (previous sibling's symbol or none, parent's
//               symbol or none, children after this one up to 2): a tree
//               of symbolBits bits, or with 6, one of 5 bits and a second
//               of 5 after its escape (31)
//   records     for each (depth up to 15, leaf or not): whether it has
//               its last sibling's list, then the list number as
//               codeListNumber gives it
constexpr std::size_t listByteModel = 256;
constexpr int unaryChildren = 4;
constexpr std::size_t shapeContexts = (largestAlphabet + 1) * 8 * 3;
constexpr std::size_t shapeModel = unaryChildren + 3;
constexpr std::size_t manyChildrenModel = 64;
constexpr int ownLetterBits = 5;
constexpr std::uint32_t ownLetterEscape = 31;
constexpr int treeMantissaBits = 9;
constexpr std::size_t recordContexts = 32;
constexpr std::size_t lengthModel = 16 + 32;
constexpr std::size_t mantissaModel = (std::size_t{1} << (treeMantissaBits + 1)) + (std::size_t{1} << treeMantissaBits) + 32;
constexpr std::size_t recordModel = lengthModel + mantissaModel + 1;

struct Model {
  int symbolBits;           // enough for the alphabet's positions
  std::uint32_t symbolStates;  // a symbol, or none
  std::size_t size;         // adaptive bits in all
  std::uint16_t* listBytes;
  std::uint16_t* shapes;
  std::uint16_t* manyChildren;
  std::uint16_t* symbols;
  std::uint16_t* records;
};

// The model's size for an alphabet of symbolCount (1 to largestAlphabet).
Model modelFor(std::uint32_t symbolCount) {
  Model model{};
  model.symbolBits = 1;
  while ((1u << model.symbolBits) < symbolCount) ++model.symbolBits;
  model.symbolStates = symbolCount + 1;
  model.size = listByteModel + shapeContexts * shapeModel + manyChildrenModel +
               std::size_t{model.symbolStates} * model.symbolStates * 3 * (std::size_t{1} << model.symbolBits) +
               recordContexts * recordModel;
  return model;
}

void layModel(Model& model, std::uint16_t* states) {
  for (std::size_t i = 0; i < model.size; ++i) states[i] = evenOdds;
  model.listBytes = states;
  model.shapes = model.listBytes + listByteModel;
  model.manyChildren = model.shapes + shapeContexts * shapeModel;
  model.symbols = model.manyChildren + manyChildrenModel;
  model.records = model.symbols + std::size_t{model.symbolStates} * model.symbolStates * 3 * (std::size_t{1} << model.symbolBits);
}

// A list number plus 1 as its length in bits below the top one: up to 14
// in a tree of 4 bits, longer ones as 15 and a tree of 5 more; then the
// bits below its top bit: the first 9 in a tree of their own for each
// length, any below that one bit each.
template <typename Coder>
std::uint32_t codeListNumber(Coder& coder, std::uint16_t* model, std::uint32_t number) {
  const std::uint64_t wide = std::uint64_t{number} + 1;
  std::uint32_t length = 0;
  while (length < 32 && (wide >> length) > 1) ++length;
  std::uint32_t coded = codeTree(coder, model, 4, length < 15 ? length : 15);
  if (coded == 15) coded += codeTree(coder, model + 16, 5, length - 15);
  const int bits = static_cast<int>(coded < 32 ? coded : 32);
  // The tree for a length up to 9 starts at 2^length, which its 2^length
  // places fill; the longer ones share the tree after those.
  const int treeBits = bits < treeMantissaBits ? bits : treeMantissaBits;
  std::uint16_t* mantissa = model + lengthModel + (std::size_t{1} << (bits <= treeMantissaBits ? bits : treeMantissaBits + 1));
  const int restBits = bits - treeBits;
  std::uint64_t decoded = 1;
  if (treeBits > 0) {
    decoded = (decoded << treeBits) |
              codeTree(coder, mantissa, treeBits, static_cast<std::uint32_t>(wide >> restBits) & ((1u << treeBits) - 1));
  }
  std::uint16_t* rest = model + lengthModel + (std::size_t{3} << treeMantissaBits);
  for (int i = restBits - 1; i >= 0; --i) {
    decoded = (decoded << 1) | static_cast<std::uint64_t>(coder.bit(rest[i], static_cast<int>((wide >> i) & 1)));
  }
  return static_cast<std::uint32_t>(decoded - 1);
}

// A shape: its children counted up to unaryChildren, more in the shared
// tree, then its record bit.
template <typename Coder>
unsigned char codeShape(Coder& coder, const Model& model, std::uint16_t* context, unsigned char shape) {
  std::uint32_t children = shape & childCountBits;
  std::uint32_t counted = 0;
  while (counted < unaryChildren && coder.bit(context[counted], children > counted ? 1 : 0) == 1) ++counted;
  if (counted == unaryChildren) counted = codeTree(coder, model.manyChildren, 6, children);
  children = counted;
  const int record = coder.bit(context[unaryChildren + (children < 2 ? children : 2)], (shape >> 6) & 1);
  return static_cast<unsigned char>(children | static_cast<std::uint32_t>(record) << 6);
}

// The image's sections, as the header lays them out. The encoder reads
// them and writes back what it read; the decoder fills them.
struct Sections {
  std::uint32_t nodeCount;
  std::uint32_t listBytes;
  std::uint32_t recordBytes;
  unsigned char* shapes;
  unsigned char* symbols;
  unsigned char* lists;
  unsigned char* records;
};

struct PathStep {
  std::uint32_t childrenLeft;
  std::uint32_t children;
  int symbol;       // the node's own, -1 for the root
  int lastChild;    // of the children coded so far, or -1
  std::uint32_t siblingList;  // of the last of those with a record, or noList
};

constexpr std::uint32_t noList = 0xFFFFFFFFu;

// A record's list number, as the record bytes hold it (LEB128): read by the
// encoder, written by the decoder, with room checked either way.
struct RecordCursor {
  unsigned char* at;
  unsigned char* end;

  bool read(std::uint32_t& number) {
    number = 0;
    for (int shift = 0; shift < 35; shift += 7) {
      if (at == end) return false;
      const unsigned char byte = *at++;
      number |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) return true;
    }
    return false;
  }

  bool write(std::uint32_t number) {
    do {
      if (at == end) return false;
      const auto low = static_cast<unsigned char>(number & 0x7F);
      number >>= 7;
      *at++ = static_cast<unsigned char>(number != 0 ? low | 0x80 : low);
    } while (number != 0);
    return true;
  }
};

template <typename Coder>
constexpr bool encoding = false;
template <>
constexpr bool encoding<RangeEncoder> = true;

// The whole stream, in the order the layout gives: the same walk packs and
// unpacks, the coder either taking each value or giving it.
template <typename Coder>
PackProblem codeSections(Coder& coder, const Model& model, const Sections& sections) {
  for (std::uint32_t i = 0; i < sections.listBytes; ++i) {
    sections.lists[i] = static_cast<unsigned char>(codeTree(coder, model.listBytes, 8, sections.lists[i]));
  }
  RecordCursor records{sections.records, sections.records + sections.recordBytes};
  PathStep path[deepestNode + 2];
  std::uint32_t depth = 0;  // steps on the path
  const std::uint32_t symbolStates = model.symbolStates;
  // The node numbered `node`, of this symbol, at the current depth, a
  // child of a node with parentChildren.
  auto takeNode = [&](std::uint32_t node, int symbol, std::uint32_t parentChildren) -> PackProblem {
    const std::uint32_t shapeContext =
        (static_cast<std::uint32_t>(symbol + 1) * 8 + (depth < 7 ? depth : 7)) * 3 + (parentChildren < 2 ? parentChildren : 2);
    const unsigned char shape = codeShape(coder, model, model.shapes + shapeContext * shapeModel, sections.shapes[node]);
    sections.shapes[node] = shape;
    const std::uint32_t children = shape & childCountBits;
    if ((shape & 0x40) != 0) {
      std::uint32_t number = 0;
      if constexpr (encoding<Coder>) {
        if (!records.read(number)) return PackProblem::badStream;
      }
      const std::uint32_t context = (depth < 15 ? depth : 15) * 2 + (children == 0 ? 1 : 0);
      std::uint16_t* recordContext = model.records + context * recordModel;
      // Siblings often share a list: first whether this one is the last
      // sibling's, when one had a record.
      std::uint32_t* sibling = depth > 0 ? &path[depth - 1].siblingList : nullptr;
      if (sibling != nullptr && *sibling != noList &&
          coder.bit(recordContext[recordModel - 1], number == *sibling ? 1 : 0) == 1) {
        number = *sibling;
      } else {
        number = codeListNumber(coder, recordContext, number);
      }
      if (sibling != nullptr) *sibling = number;
      if constexpr (!encoding<Coder>) {
        if (!records.write(number)) return PackProblem::badStream;
      }
    }
    if (children > 0) {
      if (depth == deepestNode + 1) return PackProblem::badTree;
      path[depth++] = {children, children, symbol, -1, noList};
    }
    return PackProblem::none;
  };
  PackProblem problem = takeNode(0, -1, 1);
  std::uint32_t nodesTaken = 1;
  const std::size_t symbolModel = std::size_t{1} << model.symbolBits;
  while (problem == PackProblem::none && depth > 0) {
    PathStep& step = path[depth - 1];
    if (step.childrenLeft == 0) {
      --depth;
      continue;
    }
    --step.childrenLeft;
    if (nodesTaken == sections.nodeCount) return PackProblem::badTree;
    const std::uint32_t context =
        ((static_cast<std::uint32_t>(step.lastChild + 1) * symbolStates + static_cast<std::uint32_t>(step.symbol + 1)) * 3 +
         (step.childrenLeft < 2 ? step.childrenLeft : 2));
    std::uint32_t symbol = sections.symbols[nodesTaken - 1];
    if constexpr (encoding<Coder>) {
      if (symbol >= symbolStates - 1) return PackProblem::badTree;
    }
    std::uint16_t* tree = model.symbols + context * symbolModel;
    if (model.symbolBits <= ownLetterBits) {
      symbol = codeTree(coder, tree, model.symbolBits, symbol);
    } else {
      // The design's 31 symbols in 5 bits, and an own letter as 31 and 5
      // more: most symbols take 5 steps, not 6.
      const std::uint32_t first = codeTree(coder, tree, ownLetterBits, symbol < ownLetterEscape ? symbol : ownLetterEscape);
      symbol = first < ownLetterEscape ? first
                                       : ownLetterEscape + codeTree(coder, tree + 32, ownLetterBits, symbol - ownLetterEscape);
    }
    if constexpr (!encoding<Coder>) {
      if (symbol >= symbolStates - 1) return PackProblem::badStream;
    }
    sections.symbols[nodesTaken - 1] = static_cast<unsigned char>(symbol);
    step.lastChild = static_cast<int>(symbol);
    problem = takeNode(nodesTaken++, static_cast<int>(symbol), step.children);
  }
  if (problem != PackProblem::none) return problem;
  if (nodesTaken != sections.nodeCount) return PackProblem::badTree;
  if (records.at != records.end) return PackProblem::badStream;
  return PackProblem::none;
}

// The image's fields the packed header carries, at its bytes 24 to 48.
constexpr std::size_t imageFieldsAt = 24;
constexpr std::size_t imageFieldBytes = 24;
constexpr std::size_t packedFieldsAt = 32;

// An image's length from its fields (bytes 24 to 48 of its header); 0 when
// the fields can't be an image's.
std::uint64_t imageLengthOf(const unsigned char* fields) {
  const std::uint64_t nodes = readU32(fields + 4);
  if (nodes == 0) return 0;
  return setImageHeaderBytes + std::uint64_t{fields[1]} + 2 * nodes - 1 + readU32(fields + 16) + readU32(fields + 20);
}

// The sections of an image whose header's fields are in place.
Sections sectionsOf(unsigned char* image) {
  const unsigned char* fields = image + imageFieldsAt;
  Sections sections{};
  sections.nodeCount = readU32(fields + 4);
  sections.listBytes = readU32(fields + 16);
  sections.recordBytes = readU32(fields + 20);
  sections.shapes = image + setImageHeaderBytes + fields[1];
  sections.symbols = sections.shapes + sections.nodeCount;
  sections.lists = sections.symbols + sections.nodeCount - 1;
  sections.records = sections.lists + sections.listBytes;
  return sections;
}

}  // namespace

const char* packProblemText(PackProblem problem) {
  switch (problem) {
    case PackProblem::none: return "no problem";
    case PackProblem::notPacked: return "not a packed pattern set image";
    case PackProblem::otherVersion: return "a packed pattern set image of a version this library does not read";
    case PackProblem::wrongLength: return "a packed pattern set image truncated or too long";
    case PackProblem::badChecksum: return "a damaged packed pattern set image (its checksum does not match)";
    case PackProblem::badHeader: return "a damaged packed pattern set image (its header does not add up)";
    case PackProblem::tooLarge: return "a damaged packed pattern set image (it claims an image too large for its size)";
    case PackProblem::badTree: return "a damaged packed pattern set image (its nodes make no tree)";
    case PackProblem::badStream: return "a damaged packed pattern set image (its coded stream)";
    case PackProblem::badImage: return "a damaged packed pattern set image (it unpacks to another image)";
    case PackProblem::outOfMemory: return "out of memory while unpacking a pattern set image";
  }
  return "a damaged packed pattern set image";
}

bool isPackedImage(const unsigned char* bytes, std::size_t length) {
  return length >= sizeof packedImageMagic && std::memcmp(bytes, packedImageMagic, sizeof packedImageMagic) == 0;
}

PackedImageHeader readPackedHeader(const unsigned char* bytes, std::size_t length) {
  PackedImageHeader header{PackProblem::none, 0, 0};
  if (length < 16 || !isPackedImage(bytes, length)) return {PackProblem::notPacked, 0, 0};
  header.version = readU32(bytes + 8);
  if (header.version != packedImageVersion) return {PackProblem::otherVersion, header.version, 0};
  if (length < packedImageHeaderBytes || readU32(bytes + 12) != length) return {PackProblem::wrongLength, header.version, 0};
  if (imageChecksum(bytes + 24, length - 24) != readU64(bytes + 16)) return {PackProblem::badChecksum, header.version, 0};
  const unsigned char* fields = bytes + packedFieldsAt;
  const std::uint64_t imageLength = imageLengthOf(fields);
  if (imageLength == 0 || readU32(fields + 8) > readU32(fields + 4) || readU32(fields + 12) > readU32(fields + 16) ||
      packedImageHeaderBytes + std::uint64_t{fields[1]} > length || alphabetSize + fields[1] > largestAlphabet) {
    return {PackProblem::badHeader, header.version, 0};
  }
  if (imageLength > std::uint64_t{length} * largestUnpackRatio || imageLength > 0xFFFFFFFFu) {
    return {PackProblem::tooLarge, header.version, 0};
  }
  header.imageLength = static_cast<std::size_t>(imageLength);
  return header;
}

PackProblem unpackSetImage(const unsigned char* bytes, std::size_t length, unsigned char* image,
                           std::size_t imageLength) {
  const PackedImageHeader header = readPackedHeader(bytes, length);
  if (header.problem != PackProblem::none) return header.problem;
  if (header.imageLength != imageLength) return PackProblem::badHeader;
  std::memcpy(image, setImageMagic, sizeof setImageMagic);
  putU32(image + 8, setImageVersion);
  putU32(image + 12, static_cast<std::uint32_t>(imageLength));
  std::memcpy(image + 16, bytes + 24, 8);
  std::memcpy(image + imageFieldsAt, bytes + packedFieldsAt, imageFieldBytes);
  const std::size_t letters = image[imageFieldsAt + 1];
  std::memcpy(image + setImageHeaderBytes, bytes + packedImageHeaderBytes, letters);

  Model model = modelFor(alphabetSize + static_cast<std::uint32_t>(letters));
  HeldBlock<std::uint16_t> states(static_cast<std::uint16_t*>(allocateBlock(sizeof(std::uint16_t) * model.size)));
  if (!states) return PackProblem::outOfMemory;
  layModel(model, states.get());
  RangeDecoder decoder(bytes + packedImageHeaderBytes + letters, bytes + length);
  const PackProblem problem = codeSections(decoder, model, sectionsOf(image));
  if (problem != PackProblem::none) return problem;
  if (!decoder.endedExactly()) return PackProblem::badStream;
  if (imageChecksum(image + 24, imageLength - 24) != readU64(image + 16)) return PackProblem::badImage;
  return PackProblem::none;
}

std::vector<unsigned char> packSetImage(const unsigned char* image, std::size_t length) {
  const ImageBuild built = buildImageTrie(image, length, silentSink);
  if (built.build.trie == nullptr) return {};
  freeTrie(built.build.trie);

  const std::size_t letters = image[imageFieldsAt + 1];
  std::vector<unsigned char> packed(packedImageHeaderBytes + letters);
  std::memcpy(packed.data(), packedImageMagic, sizeof packedImageMagic);
  putU32(packed.data() + 8, packedImageVersion);
  std::memcpy(packed.data() + 24, image + 16, 8);
  std::memcpy(packed.data() + packedFieldsAt, image + imageFieldsAt, imageFieldBytes);
  if (letters > 0) std::memcpy(packed.data() + packedImageHeaderBytes, image + setImageHeaderBytes, letters);

  std::vector<unsigned char> sectionBytes(image, image + length);
  Model model = modelFor(alphabetSize + static_cast<std::uint32_t>(letters));
  std::vector<std::uint16_t> states(model.size);
  layModel(model, states.data());
  RangeEncoder encoder(packed);
  if (codeSections(encoder, model, sectionsOf(sectionBytes.data())) != PackProblem::none) return {};
  encoder.finish();
  sealImage(packed.data(), packed.size());

  // A record's number written longer than it need be would not come back.
  const PackedImageHeader header = readPackedHeader(packed.data(), packed.size());
  if (header.problem != PackProblem::none || header.imageLength != length) return {};
  std::vector<unsigned char> again(length);
  if (unpackSetImage(packed.data(), packed.size(), again.data(), again.size()) != PackProblem::none ||
      std::memcmp(again.data(), image, length) != 0) {
    return {};
  }
  return packed;
}

}  // namespace syllabix
