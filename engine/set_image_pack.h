// A packed set image: a version-1 set image (engine/set_image.h) made small
// for download. Its sections are coded by one adaptive binary range coder,
// each value under a context of its node (depth, symbol, parent's symbol,
// previous sibling), so gzip finds nothing more to take out of it. Unpacked,
// it gives back the image byte for byte; the image is then checked and
// built as any other.
//
// A packed image is checked as it is read: its magic, its version, its
// length and a checksum of its body; the image it claims may be at most
// largestUnpackRatio times its own size; the coded tree must close where the
// header says, the coded stream end where the packed image ends, and the
// bytes unpacked match the image's own checksum. Nothing is read outside
// the packed image or written outside the caller's buffer, and the work
// is bounded by the claimed image's length.
//
// Layout, version 1 (numbers little-endian):
//   0  magic        8 bytes: 89 'S' 'Y' 'L' 'P' 'A' 'K' 0A
//   8  version      u32, 1
//  12  length       u32, the whole packed image
//  16  checksum     u64, of bytes 24 to the end (imageChecksum)
//  24  image checksum  u64, the image's own (its bytes 16 to 24)
//  32  alphabet, own letters, reserved (u8, u8, u16), nodes, records,
//      priority lists, list bytes, record bytes (u32 each): the image's
//      header fields, as at its bytes 24 to 48
//  56  the own letters, as in the image
//      the coded stream to the end: the priority lists' bytes, then each
//        node depth first: its symbol (but the root's), its shape and, when
//        it has one, its record's list number
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace syllabix {

inline constexpr unsigned char packedImageMagic[8] = {0x89, 'S', 'Y', 'L', 'P', 'A', 'K', 0x0A};
inline constexpr std::uint32_t packedImageVersion = 1;
inline constexpr std::size_t packedImageHeaderBytes = 56;
// The largest image a packed image may claim, as a multiple of its own
// length: well above what any trie packs to, so that a small input can't
// ask for a large block.
inline constexpr std::size_t largestUnpackRatio = 256;

// Why a packed image was refused; packProblemText gives each one's words.
enum class PackProblem : std::uint8_t {
  none,
  notPacked,     // too short for a header, or the magic is not there
  otherVersion,  // a version this library does not read
  wrongLength,   // the header's length is not the packed image's
  badChecksum,   // the body is not the one the checksum was made of
  badHeader,     // a count of the header that can't be
  tooLarge,      // it claims an image too large for its size
  badTree,       // the coded nodes make no tree of the header's size
  badStream,     // the coded stream ends before or after the packed image
  badImage,      // the bytes unpacked are not the image of the checksum
  outOfMemory,   // no storage for the coder's model
};

// The words for a problem, such as "a packed pattern set image truncated or too long".
const char* packProblemText(PackProblem problem);

// True when the bytes start with a packed image's magic.
bool isPackedImage(const unsigned char* bytes, std::size_t length);

struct PackedImageHeader {
  PackProblem problem;    // none when the header is whole and checked
  std::uint32_t version;  // with otherVersion: the one the packed image has
  std::size_t imageLength;  // the image it unpacks to
};

// The header of a packed image, bytes[0, length), checked; its imageLength
// is the buffer unpackSetImage needs.
PackedImageHeader readPackedHeader(const unsigned char* bytes, std::size_t length);

// Unpacks bytes[0, length) into image[0, imageLength), imageLength as
// readPackedHeader gave it. On a problem the buffer's bytes mean nothing.
PackProblem unpackSetImage(const unsigned char* bytes, std::size_t length, unsigned char* image,
                           std::size_t imageLength);

// The packed form of a version-1 image, image[0, length); empty when the
// image does not open, or does not come back byte for byte.
std::vector<unsigned char> packSetImage(const unsigned char* image, std::size_t length);

}  // namespace syllabix
