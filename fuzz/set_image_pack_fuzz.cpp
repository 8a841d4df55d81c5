// Fuzz target: arbitrary bytes as a packed set image, unpacked by
// unpackSetImage. The first byte chooses how: bit 0 set, the packed image's
// length and checksum are written into its header first, so that a
// mutation reaches the coded stream behind them; else the bytes are taken
// as they are.
//
// A refused packed image gives a problem with words, and never asks for
// more than largestUnpackRatio times its length. One that unpacks gives a
// version-1 image whose own checksum holds; when that opens, it packs
// again to a packed image that unpacks to the same bytes. A second run
// refuses one heap request: outOfMemory or the same outcome, and the heap
// balanced either way.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/module_heap.h"
#include "engine/set_image.h"
#include "engine/set_image_pack.h"
#include "fuzz/fuzz_check.h"

namespace syllabix::fuzzing {
namespace {

struct Outcome {
  PackProblem problem;
  std::vector<unsigned char> image;
};

Outcome unpackAndCheck(const std::vector<unsigned char>& packed) {
  HeapBalance balance;
  Outcome outcome{PackProblem::none, {}};
  const PackedImageHeader header = readPackedHeader(packed.data(), packed.size());
  outcome.problem = header.problem;
  if (header.problem == PackProblem::none) {
    require(header.imageLength <= packed.size() * largestUnpackRatio, "a packed image claims too much");
    outcome.image.resize(header.imageLength);
    outcome.problem = unpackSetImage(packed.data(), packed.size(), outcome.image.data(), outcome.image.size());
  }
  require(packProblemText(outcome.problem)[0] != '\0', "a problem without words");
  if (outcome.problem != PackProblem::none) outcome.image.clear();
  balance.requireBalanced();
  return outcome;
}

void checkImage(const std::vector<unsigned char>& image) {
  const ImageBuild built = buildImageTrie(image.data(), image.size(), silentSink);
  require(built.problem != ImageProblem::badChecksum && built.problem != ImageProblem::wrongLength &&
              built.problem != ImageProblem::notAnImage && built.problem != ImageProblem::otherVersion,
          "an unpacked image fails the checks of its header");
  if (built.build.trie == nullptr) return;
  freeTrie(built.build.trie);
  const std::vector<unsigned char> again = packSetImage(image.data(), image.size());
  if (again.empty()) return;  // a record's number written longer than it need be
  const Outcome reopened = unpackAndCheck(again);
  require(reopened.problem == PackProblem::none && reopened.image == image,
          "an image packed again does not come back byte for byte");
}

}  // namespace
}  // namespace syllabix::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace syllabix;
  using namespace syllabix::fuzzing;
  if (size == 0) return 0;
  std::vector<unsigned char> packed(data + 1, data + size);
  if ((data[0] & 1) != 0 && packed.size() >= 24) sealImage(packed.data(), packed.size());
  const std::uint64_t before = moduleHeapStats().requests;
  const Outcome outcome = unpackAndCheck(packed);
  if (outcome.problem == PackProblem::none) checkImage(outcome.image);
  refuseOneRequest(inputHash(data, size), moduleHeapStats().requests - before);
  const Outcome refused = unpackAndCheck(packed);
  failHeapRequest(0);
  require(refused.problem == outcome.problem || refused.problem == PackProblem::outOfMemory,
          "a refused request changed the outcome");
  return 0;
}
