// The two encodings of texts, the one UTF-8 decoder and encoder, and the
// word rule's view of a character, which every filter and the library's
// breaks share. The engine works on Latin-1 bytes; in
// UTF-8 mode each character of U+0000 to U+00FF becomes its Latin-1 byte and
// comes back as UTF-8, and every other character is kept as it was written
// (the text filter hands it around the engine).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace syllabix::library {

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

// The Latin-1 letter a character stands for in a word, or -1: U+0000 to
// U+00FF as themselves, and U+1E9E (capital sharp s), which Latin-1 lacks,
// as ß. Whether it is a letter is the set's to say (its isLetter table).
inline constexpr char32_t capitalSharpS = 0x1E9E;
inline constexpr unsigned char sharpS = 0xDF;
inline int wordLatin1Of(char32_t c) {
  if (c < 0x100) return static_cast<int>(c);
  return c == capitalSharpS ? sharpS : -1;
}

// The number of ASCII bytes at the start, taken eight at a time: the
// UTF-8 check and the filters' splits into Latin-1 runs spend most of their
// time here (text/utf-8 of filter_benchmark against decoding character by
// character).
inline std::size_t asciiPrefix(const unsigned char* bytes, std::size_t length) {
  std::size_t p = 0;
  for (; p + 8 <= length; p += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, bytes + p, 8);
    if ((eight & 0x8080808080808080u) != 0) break;
  }
  while (p < length && bytes[p] < 0x80) ++p;
  return p;
}

// The strict UTF-8 check: the offset of the first sequence that is not a
// well-formed character, or length when there is none. The one scan that
// the filters and the library's calls share.
std::size_t firstInvalidUtf8(const unsigned char* bytes, std::size_t length);

// Appends the UTF-8 form of a code point up to U+10FFFF (1 to 4 bytes);
// gives the end.
inline char* appendUtf8(char* out, char32_t c) {
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | (c >> 6));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (c >> 18));
    *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// A Latin-1 byte as UTF-8 (1 or 2 bytes); gives the end.
inline char* appendLatin1AsUtf8(char* out, unsigned char latin1) { return appendUtf8(out, latin1); }

// A code point as a UTF-8 string.
std::string utf8Of(char32_t c);

// Strict UTF-8 decoding of a whole text into code points; false on a
// malformed sequence. A byte order mark at the start is dropped.
bool decodeUtf8Text(std::string_view bytes, std::u32string& codePoints);

// Tells, over bytes given piece by piece, whether a file was saved in
// UTF-8: at least one multi-byte sequence (a byte order mark is one), and
// every byte from 0x80 up part of a well-formed one. Latin-1
// German text almost never passes, since its ä, ö, ü and ß stand alone.
// Holds no more than a character cut by a piece's end.
class Utf8Survey {
 public:
  void take(const unsigned char* bytes, std::size_t length);
  bool looksLikeUtf8() const { return valid_ && carried_ == 0 && multiByte_; }
  // Pieces that held a multi-byte sequence, counted once each.
  std::size_t piecesWithMultiByte() const { return piecesWithMultiByte_; }

 private:
  unsigned char carry_[4] = {};
  std::size_t carried_ = 0;
  bool valid_ = true;
  bool multiByte_ = false;
  std::size_t piecesWithMultiByte_ = 0;
};

// True when the bytes look like a file saved in UTF-8 (Utf8Survey).
bool looksLikeUtf8(std::string_view bytes);

// How a text was saved, as its first bytes tell: in UTF-16 by its byte
// order mark, or without one by a NUL beside each ASCII character (no
// UTF-8 or Latin-1 text holds a NUL; at most textFormBytes are looked at);
// else as bytes, UTF-8 (with its mark or without) or Latin-1. The one rule
// that the importer, the check and the tool's reading of a text share.
enum class TextForm { bytes, utf16LittleEndian, utf16BigEndian };
inline constexpr std::size_t textFormBytes = 4096;
struct SavedTextForm {
  TextForm form;
  std::size_t markLength;  // of its byte order mark: 2 in UTF-16, 3 in UTF-8; 0 for none
};
SavedTextForm textFormOf(std::string_view firstBytes);

// The encoding named by an -e value (any case): utf-8, utf8; latin-1,
// latin1, iso-8859-1, and Windows-1252's names cp1252 and windows-1252,
// for the Latin-1 mode passes the bytes 0x80 to 0x9F through as they are.
// False for any other name.
bool encodingNamed(std::string_view name, TextEncoding& encoding);

// The byte of a character in the Latin-1 mode: U+0000 to U+00FF as
// themselves, and Windows-1252's characters at 0x80 to 0x9F (the euro sign,
// the typographic quotes, the dashes) as their Windows-1252 byte, so that a
// text written on a Windows-1252 command line comes through byte for byte.
// False for any other character.
bool latin1ByteOf(char32_t c, unsigned char& byte);


}  // namespace syllabix::library
