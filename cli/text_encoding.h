// The two encodings of the tool's input and output. The engine works on
// Latin-1 bytes; in UTF-8 mode each character of U+0000 to U+00FF becomes
// its Latin-1 byte and comes back as UTF-8, and every other character is
// kept as it was written (the text filter hands it around the engine).
#pragma once

#include <cstddef>
#include <cstdint>

namespace syllabix::cli {

enum class TextEncoding { utf8, latin1 };

// One strictly decoded UTF-8 character: no overlong forms, no surrogates,
// nothing above U+10FFFF.
struct Utf8Char {
  std::uint32_t codePoint;
  std::size_t length;  // 1 to 4 bytes; 0: no valid character starts here
};

// Decodes the character at bytes[0]. A sequence cut short by the end of
// the available bytes counts as invalid (length 0); incompleteAtEnd tells
// that case apart for a reader that will get more bytes.
Utf8Char decodeUtf8(const unsigned char* bytes, std::size_t available, bool* incompleteAtEnd = nullptr);

// Appends the UTF-8 form of a Latin-1 byte (1 or 2 bytes); gives the end.
inline char* appendLatin1AsUtf8(char* out, unsigned char latin1) {
  if (latin1 < 0x80) {
    *out++ = static_cast<char>(latin1);
  } else {
    *out++ = static_cast<char>(0xC0 | (latin1 >> 6));
    *out++ = static_cast<char>(0x80 | (latin1 & 0x3F));
  }
  return out;
}

}  // namespace syllabix::cli
