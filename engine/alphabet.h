// The 31 pattern symbols, the word letters and the case folding of the
// engine. Text is Windows Latin-1, one byte per character; the tests here
// are fixed tables, no locale widens them.
#pragma once

#include <cstdint>

#include "engine/module_state.h"

namespace syllabix {

// Positions 0-25 a-z, 26 ß, 27 ä, 28 ö, 29 ü, 30 the full stop.
inline constexpr unsigned char alphabet[alphabetSize + 1] =
    "abcdefghijklmnopqrstuvwxyz\xDF\xE4\xF6\xFC.";
inline constexpr int fullStopPosition = 30;
inline constexpr std::int32_t notASymbol = 255;

// The word letters outside ASCII: ß ä ö ü Ä Ö Ü.
inline constexpr unsigned char extraLetters[7] = {0xDF, 0xE4, 0xF6, 0xFC, 0xC4, 0xD6, 0xDC};

// Fills symbolIndex: 255 everywhere, then each alphabet symbol's position.
void buildSymbolIndex();

// 1 for A-Z, a-z and the seven extraLetters, else 0.
inline int isWordChar(unsigned char c) {
  if ((c >= 0x41 && c <= 0x5A) || (c >= 0x61 && c <= 0x7A)) return 1;
  for (unsigned char extra : extraLetters) {
    if (c == extra) return 1;
  }
  return 0;
}

// A-Z to a-z, Ä Ö Ü to ä ö ü; every other byte unchanged.
inline unsigned char foldCase(unsigned char c) {
  if (c >= 0x41 && c <= 0x5A) return static_cast<unsigned char>(c + 0x20);
  if (c == 0xC4) return 0xE4;
  if (c == 0xD6) return 0xF6;
  if (c == 0xDC) return 0xFC;
  return c;
}

}  // namespace syllabix
