// A set image: a pattern trie written out as bytes, read back by a build
// that appends nodes in the order they were written (no search, no parse).
// Every image is checked whole while it is read: its magic, its version,
// its length, a checksum of its body and every count and number in it, so
// that a truncated, damaged or foreign image is refused with its reason and
// nothing is ever read outside it.
//
// Layout, version 1 (numbers little-endian; "var" is LEB128, at most 5 bytes):
//   0  magic        8 bytes: 89 'S' 'Y' 'L' 'S' 'E' 'T' 0A
//   8  version      u32, 1
//  12  length       u32, the whole image
//  16  checksum     u64, of bytes 24 to the end (imageChecksum)
//  24  alphabet     u8: 0 the design's 31 symbols, 1 the set's own letters
//  25  own letters  u8: k, the Latin-1 small letters after the 31
//  26  reserved     u16, 0
//  28  nodes        u32: n, the root among them
//  32  records      u32
//  36  priority lists  u32: p
//  40  list bytes   u32
//  44  record bytes u32
//  48  the own letters, k bytes, in the order the set first uses them
//      node shapes, n bytes: each node in depth-first order, its number of
//        children (bits 0-5) and 0x40 when it has a record
//      child symbols, n - 1 bytes: each node but the root, its position in
//        the alphabet, rising among the children of one node
//      priority lists, list bytes: p of them, each a var count and count
//        pairs of var gap (the first as it is, the next as the rise over the
//        one before) and var value (1 to 2^31 - 1)
//      record lists, record bytes: each record in node order, the var
//        number of its priority list
// A node's record holds the list's priorities, shared by every record of
// that list; a gap of the list lies within the node's pattern.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/diagnostics.h"
#include "engine/pattern_sources.h"

namespace syllabix {

inline constexpr unsigned char setImageMagic[8] = {0x89, 'S', 'Y', 'L', 'S', 'E', 'T', 0x0A};
inline constexpr std::uint32_t setImageVersion = 1;
inline constexpr std::size_t setImageHeaderBytes = 48;

// Why an image was refused; imageProblemText gives each one's words.
enum class ImageProblem : std::uint8_t {
  none,
  notAnImage,     // too short for a header, or the magic is not there
  otherVersion,   // a version this library does not read
  wrongLength,    // the header's length is not the image's
  badChecksum,    // the body is not the one the checksum was made of
  badHeader,      // a count or length of the header that can't be
  badAlphabet,    // an own letter that is none, or letters with the design's alphabet
  badShape,       // the nodes do not make one tree
  badSymbol,      // a child's symbol outside the alphabet, or out of order
  badPriorities,  // a priority list that can't be, or a gap past its pattern
  badRecords,     // a record naming no list, or bytes left over
};

// The words for a problem, such as "truncated or too long".
const char* imageProblemText(ImageProblem problem);

// The checksum of an image's body: each 8-byte word (the last one filled
// with zeros) mixed in by a step that changes for any change of the word.
std::uint64_t imageChecksum(const unsigned char* bytes, std::size_t length);

// Writes the length and the checksum into the header of bytes[0, length),
// which images and packed images share (length at 12, checksum at 16 of
// the bytes from 24); length is at least 24.
void sealImage(unsigned char* bytes, std::size_t length);

struct ImageBuild {
  TrieBuild build;          // built, or outOfMemory; none when refused
  ImageProblem problem;     // none unless refused
  std::uint32_t imageVersion;  // with otherVersion: the one the image has
};

// The trie of an image, bytes[0, length). A refused image gives no trie
// and its problem; storage refused gives outOfMemory after its message to
// the sink. patternCount is the number of records.
ImageBuild buildImageTrie(const unsigned char* bytes, std::size_t length, const DiagnosticSink& sink);

}  // namespace syllabix
