// Writes one of the library's named pattern sets as a set image
// (engine/set_image.h): the image file, a C++ source holding the same bytes,
// which the library opens, and, when asked, the image packed for download
// (engine/set_image_pack.h), which the web package fetches. A TeX set is
// made from its hyph-utf8 .tex file, with the patterns as `syllabix
// --import-patterns FILE` makes them (the same importer), and also those
// with the set's other Latin-1 letters (é, ñ), which the set's trie takes
// into its alphabet; builtin is made from the engine's built-in table, over
// the design's alphabet.
//
//   generate_pattern_set de-1996 tests/data/hyph-de-1996.tex library/sets/de_1996.cpp
//       library/sets/images/de-1996.set library/sets/images/de-1996.pack
//   generate_pattern_set builtin - library/sets/builtin.cpp
//       library/sets/images/builtin.set library/sets/images/builtin.pack
//
// The image is that of the trie the table builds (buildTableTrie), so it
// opens to the same patterns, letters and breaks. Its array is named after
// the set (de-ch-1901: deCh1901Image) and declared in
// library/sets/named_sets.h. A TeX file's opening comment, its title,
// copyright and licence, up to its "% source:" line, goes into the source's
// header comment, as the MIT licence asks. What the import left out is shown
// on standard error; an import that fails, or finds no pattern, is an error.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/builtin_patterns.h"
#include "engine/pattern_sources.h"
#include "engine/set_image_pack.h"
#include "library/patterns/pattern_import.h"
#include "library/sets/set_images.h"

namespace {

int fail(const std::string& why) {
  std::cerr << "generate_pattern_set: " << why << "\n";
  return 1;
}

// de-ch-1901 -> deCh1901Image
std::string arrayName(const std::string& setName) {
  std::string name;
  bool upper = false;
  for (char c : setName) {
    if (c == '-') {
      upper = true;
      continue;
    }
    name += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
    upper = false;
  }
  return name + "Image";
}

// The leading "%" lines of the .tex file, up to "% source:", as "//" lines.
std::string headerComment(const std::string& tex) {
  std::string comment;
  std::size_t start = 0;
  while (start < tex.size() && tex[start] == '%') {
    std::size_t end = tex.find('\n', start);
    if (end == std::string::npos) end = tex.size();
    std::string line = tex.substr(start + 1, end - start - 1);
    if (line.compare(0, 8, " source:") == 0) break;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    comment += "//" + line + "\n";
    start = end + 1;
  }
  return comment;
}

// de-ch-1901 -> de_ch_1901.cpp
std::string sourceName(std::string setName) {
  for (char& c : setName) c = c == '-' ? '_' : c;
  return setName + ".cpp";
}

std::string fileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// The bytes as the initializer of an array, 18 a line.
void writeBytes(std::ostream& out, const std::vector<unsigned char>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out << (i % 18 == 0 ? "    " : " ") << static_cast<unsigned>(bytes[i]) << ",";
    if (i % 18 == 17 || i + 1 == bytes.size()) out << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::cerr << "usage: generate_pattern_set NAME HYPH_TEX OUTPUT_CPP OUTPUT_SET [OUTPUT_PACK]\n"
                 "       generate_pattern_set builtin - OUTPUT_CPP OUTPUT_SET [OUTPUT_PACK]\n";
    return 2;
  }
  const std::string setName = argv[1];
  const std::string texPath = argv[2];
  const bool builtin = setName == "builtin";
  std::string tex;
  std::vector<std::string> patterns;
  if (!builtin) {
    std::ifstream in(texPath, std::ios::binary);
    if (!in) return fail("cannot open " + texPath);
    tex.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return fail("cannot read " + texPath);
    const syllabix::library::ImportedPatternSet imported =
        syllabix::library::importPatternSet(tex, syllabix::Alphabet::ownLetters);
    if (!imported.error.empty()) return fail(texPath + ": " + imported.error);
    if (imported.patterns.empty()) return fail(texPath + ": no pattern");
    for (const std::string& line : syllabix::library::importReport(imported)) {
      std::cerr << texPath << ": " << line << "\n";
    }
    patterns = imported.patterns;
  }

  std::vector<const char*> table;
  for (const std::string& pattern : patterns) table.push_back(pattern.c_str());
  table.push_back(nullptr);
  const syllabix::Alphabet alphabet = builtin ? syllabix::Alphabet::design : syllabix::Alphabet::ownLetters;
  const syllabix::TrieBuild built =
      syllabix::buildTableTrie(builtin ? syllabix::builtinPatterns : table.data(), alphabet, syllabix::silentSink);
  if (built.trie == nullptr) return fail("out of memory while building the trie");
  const std::vector<unsigned char> image = syllabix::library::writeSetImage(*built.trie, alphabet);
  syllabix::freeTrie(built.trie);

  std::ofstream set(argv[4], std::ios::binary);
  set.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  if (!set.flush()) return fail(std::string("cannot write ") + argv[4]);
  if (argc == 6) {
    const std::vector<unsigned char> packed = syllabix::packSetImage(image.data(), image.size());
    if (packed.empty()) return fail("the image does not pack");
    std::ofstream pack(argv[5], std::ios::binary);
    pack.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
    if (!pack.flush()) return fail(std::string("cannot write ") + argv[5]);
  }

  const std::string command = builtin ? "generate_pattern_set builtin - library/sets/builtin.cpp"
                                      : "generate_pattern_set " + setName + " tests/data/" + fileName(texPath) +
                                            " library/sets/" + sourceName(setName);
  std::ofstream out(argv[3], std::ios::binary);
  if (builtin) {
    out << "// Generated from the engine's built-in table (engine/builtin_patterns.cpp,\n"
        << "// from dehypht.tex) by tools/generate_pattern_set, as a set image:\n";
  } else {
    out << "// Generated from " << fileName(texPath) << " (hyph-utf8, kept in tests/data) by\n"
        << "// tools/generate_pattern_set, as a set image of the patterns --import-patterns\n"
        << "// makes, with the set's own letters:\n";
  }
  out << "//   " << command << " library/sets/images/" << setName << ".set\n"
      << "// Do not edit by hand.\n";
  if (!builtin) out << "//\n" << headerComment(tex);
  out << "#include \"library/sets/named_sets.h\"\n\n"
      << "namespace syllabix::library {\n\n"
      << "extern const unsigned char " << arrayName(setName) << "[" << image.size() << "] = {\n";
  writeBytes(out, image);
  out << "};\n"
      << "extern const std::size_t " << arrayName(setName) << "Length = sizeof " << arrayName(setName) << ";\n\n"
      << "}  // namespace syllabix::library\n";
  return out ? 0 : fail(std::string("cannot write ") + argv[3]);
}
