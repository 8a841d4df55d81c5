#include "engine/alphabet.h"

namespace syllabix {

void buildSymbolIndex() {
  for (std::int32_t& entry : symbolIndex) entry = notASymbol;
  for (int position = 0; position < alphabetSize; ++position) {
    symbolIndex[alphabet[position]] = position;
  }
}

}  // namespace syllabix
