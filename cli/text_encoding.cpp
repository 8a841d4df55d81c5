#include "cli/text_encoding.h"

namespace syllabix::cli {
namespace {

// Continuation bytes have the top bits 10, which is the range 0x80 to 0xBF.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

// Decodes one character at the start of bytes. Length 0 means there is none: no input, an invalid
// sequence, or one cut by the end. Only the cut one sets incompleteAtEnd.
Utf8Char decodeUtf8(const unsigned char* bytes, std::size_t available, bool* incompleteAtEnd) {
  if (incompleteAtEnd != nullptr) *incompleteAtEnd = false;
  if (available == 0) return {0, 0};
  const unsigned char lead = bytes[0];
  if (lead < 0x80) return {lead, 1};

  // The lead byte fixes the length and the range of the second byte, which
  // excludes the overlong forms, the surrogates and what lies past U+10FFFF.
  std::size_t length = 0;
  unsigned char secondLow = 0x80, secondHigh = 0xBF;
  std::uint32_t codePoint = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0Fu;
    // E0 A0 80 is U+0800, the first character that needs three bytes; a lower second byte would be
    // an overlong form. In the same way ED A0 would begin U+D800, and F4 90 would begin U+110000.
    if (lead == 0xE0) secondLow = 0xA0;
    if (lead == 0xED) secondHigh = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07u;
    if (lead == 0xF0) secondLow = 0x90;
    if (lead == 0xF4) secondHigh = 0x8F;
  } else {
    return {0, 0};
  }
  for (std::size_t k = 1; k < length; ++k) {
    // Tested before the byte is read, and after the earlier bytes have passed their checks: E2 82
    // alone is incomplete, while E2 41 is invalid whatever follows.
    if (k == available) {
      if (incompleteAtEnd != nullptr) *incompleteAtEnd = true;
      return {0, 0};
    }
    const unsigned char c = bytes[k];
    if (k == 1 ? (c < secondLow || c > secondHigh) : !isContinuation(c)) return {0, 0};
    // Each continuation byte adds six bits: C3 A4 gives (0x03 << 6) | 0x24 = U+00E4.
    codePoint = (codePoint << 6) | (c & 0x3Fu);
  }
  return {codePoint, length};
}

}  // namespace syllabix::cli
