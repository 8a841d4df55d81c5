/*
 * Escapes patterns into literals and packs them greedily into lines.
 */
#include "tools/pattern_table_source.h"

#include <cstdio>

void writePatternSlots(std::ostream& out, const std::vector<std::string>& patterns) {
  std::size_t column = 0;
  for (const std::string& pattern : patterns) {
    std::string text = "\"";
    for (char c : pattern) {
      auto byte = static_cast<unsigned char>(c);
      if (byte >= 0x80) {
        char octal[5];
        // Exactly three digits end an octal escape, so a digit after it stays separate: 0xE9, then
        // '1', gives \3511.
        std::snprintf(octal, sizeof octal, "\\%03o", byte);
        text += octal;
      } else {
        text += c;
      }
    }
    text += "\",";
    // Without column > 0, an overlong first literal would leave a blank line.
    if (column > 0 && column + 1 + text.size() > 78) {
      out << "\n";
      column = 0;
    }
    out << (column == 0 ? "    " : " ") << text;
    column += (column == 0 ? 4 : 1) + text.size();
  }
  out << "\n    nullptr,\n";
}
