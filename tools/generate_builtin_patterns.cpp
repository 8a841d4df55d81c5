// Reads dehypht.tex (the traditional German TeX patterns) and writes the
// built-in pattern table of the engine as C++ source.
//
//   generate_builtin_patterns dehypht.tex engine/builtin_patterns.cpp
//
// Inside \patterns{...}: "a "o "u become ä ö ü, \3 becomes ß, \n{...} keeps
// its content, and the \c{...} duplicates (another font encoding) are left
// out. The entries are sorted by their symbols with the digits left out, in
// the order full stop, a-z, ä, ö, ü, ß; two entries with the same symbols
// are an error.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/pattern_letters.h"
#include "tools/pattern_table_source.h"

namespace {

int sortRank(unsigned char c) {
  if (c == '.') return 0;
  if (c >= 'a' && c <= 'z') return 1 + (c - 'a');
  switch (c) {
    case 0xE4: return 27;
    case 0xF6: return 28;
    case 0xFC: return 29;
    case 0xDF: return 30;
    default: return 31;
  }
}

bool symbolsBefore(const std::string& a, const std::string& b) {
  std::string x = syllabix::patternLetters(a), y = syllabix::patternLetters(b);
  return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
    return sortRank(static_cast<unsigned char>(p)) < sortRank(static_cast<unsigned char>(q));
  });
}

bool fail(const std::string& why) {
  std::cerr << "generate_builtin_patterns: " << why << "\n";
  return false;
}

bool readPatterns(const std::string& tex, std::vector<std::string>& patterns) {
  std::size_t p = tex.find("\n\\patterns{");
  if (p == std::string::npos) return fail("no \\patterns{ block");
  p += 11;
  std::string current;
  int keptGroups = 0;
  auto finish = [&] {
    if (!current.empty()) patterns.push_back(current);
    current.clear();
  };
  while (p < tex.size()) {
    char c = tex[p];
    if (c == '%') {
      while (p < tex.size() && tex[p] != '\n') ++p;
    } else if (c == '\\' && tex.compare(p, 3, "\\n{") == 0) {
      ++keptGroups;
      p += 3;
    } else if (c == '\\' && tex.compare(p, 3, "\\c{") == 0) {
      std::size_t close = tex.find('}', p);
      if (close == std::string::npos) return fail("unclosed \\c{");
      p = close + 1;
    } else if (c == '\\' && tex.compare(p, 2, "\\3") == 0) {
      current += '\xDF';
      p += 2;
    } else if (c == '\\') {
      return fail("unknown macro at byte " + std::to_string(p));
    } else if (c == '"') {
      char vowel = p + 1 < tex.size() ? tex[p + 1] : '\0';
      if (vowel == 'a') current += '\xE4';
      else if (vowel == 'o') current += '\xF6';
      else if (vowel == 'u') current += '\xFC';
      else return fail("unknown umlaut at byte " + std::to_string(p));
      p += 2;
    } else if (c == '}') {
      ++p;
      if (keptGroups == 0) {
        finish();
        return true;
      }
      --keptGroups;
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      finish();
      ++p;
    } else {
      current += c;
      ++p;
    }
  }
  return fail("unclosed \\patterns{");
}

void writeTable(std::ostream& out, const std::vector<std::string>& patterns) {
  out << "// Generated from dehypht.tex (Debian texlive-lang-german, tex/generic/dehyph)\n"
         "// by tools/generate_builtin_patterns. Do not edit by hand.\n"
         "//\n"
         "// German hyphenation patterns, traditional spelling:\n"
         "// Copyright (C) 1988,1991 Rechenzentrum der Ruhr-Universitaet Bochum\n"
         "// Copyright (C) 1993,1994,1999 Bernd Raichle/DANTE e.V.\n"
         "// Distributed under the LaTeX Project Public License (LPPL).\n"
         "#include \"engine/builtin_patterns.h\"\n\n"
         "namespace syllabix {\n\n"
         "const char* const builtinPatterns[builtinSlotCount] = {\n";
  writePatternSlots(out, patterns);
  out << "};\n\n}  // namespace syllabix\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: generate_builtin_patterns DEHYPHT_TEX OUTPUT_CPP\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) return fail(std::string("cannot read ") + argv[1]), 1;
  std::ostringstream tex;
  tex << in.rdbuf();
  std::vector<std::string> patterns;
  if (!readPatterns(tex.str(), patterns)) return 1;
  std::stable_sort(patterns.begin(), patterns.end(), symbolsBefore);
  for (std::size_t i = 1; i < patterns.size(); ++i) {
    if (syllabix::patternLetters(patterns[i]) == syllabix::patternLetters(patterns[i - 1])) {
      return fail("two patterns with the symbols of " + patterns[i]), 1;
    }
  }
  if (patterns.size() != 5719) {
    return fail("expected 5719 patterns, found " + std::to_string(patterns.size())), 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  writeTable(out, patterns);
  return out ? 0 : 1;
}
