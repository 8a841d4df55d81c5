// The built program syllabix with the pattern set tools: --import-patterns,
// --exceptions and the UTF-8 note of --check-patterns, run as a user runs
// them, with their output, messages and exit statuses.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "library/patterns/pattern_import.h"
#include "engine/builtin_patterns.h"
#include "tests/support/engine_fixture.h"
#include "tests/cli/syllabix_program.h"
#include "tests/support/program_run.h"
#include "tests/support/test_data.h"

namespace syllabix {
namespace {

using testing::readFile;
using testing::writeTempFile;

const std::string hyphUtf8Dir = SYLLABIX_HYPH_UTF8_DIR;

using Outcome = testing::ProgramOutcome;

using testing::runSyllabix;

std::string builtinPatternFile() {
  std::string text;
  for (std::size_t slot = 0; builtinPatterns[slot] != nullptr; ++slot) text += builtinPatterns[slot] + std::string("\n");
  return text;
}

TEST(ImportPatternsOption, WritesThe1996SetThatHyphenatesInTheReformedSpelling) {
  const std::string tex = hyphUtf8Dir + "/hyph-de-1996.tex";
  Outcome imported = runSyllabix({"--import-patterns", tex});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out, library::patternFileText(library::importPatternSet(readFile(tex)).patterns));
  EXPECT_NE(imported.err.find("syllabix: patterns with \xC3\xA9 (U+00E9): "), std::string::npos) << imported.err;
  EXPECT_NE(imported.err.find("syllabix: wrote "), std::string::npos) << imported.err;

  const std::string path = writeTempFile("de-1996.pat", imported.out);
  Outcome check = runSyllabix({"--check-patterns", path});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(runSyllabix({"-p", path, "Zucker Fenster"}).out, "Zu+cker Fens+ter\n");
  EXPECT_EQ(runSyllabix({"Zucker Fenster"}).out, "Zucker Fen+ster\n");
}

TEST(ImportPatternsOption, RefusesWhatItCannotRead) {
  Outcome missing = runSyllabix({"--import-patterns", "/nonexistent/hyph.tex"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "syllabix: Error: can't open pattern file: /nonexistent/hyph.tex: No such file or directory\n");
  const std::string koi8 = writeTempFile("hyph_ru.dic", "KOI8-R\na1b\n");
  Outcome unsupported = runSyllabix({"--import-patterns", koi8});
  EXPECT_EQ(unsupported.status, 2);
  EXPECT_EQ(unsupported.out, "");
  EXPECT_EQ(unsupported.err, "syllabix: Error: " + koi8 +
                                 ": charset KOI8-R is not supported (UTF-8, ISO8859-1, ISO8859-15, cp1252)\n");
  EXPECT_EQ(runSyllabix({"--import-patterns"}).status, 2);
  EXPECT_EQ(runSyllabix({"--import-patterns", koi8, "--exceptions", koi8}).status, 2);
  EXPECT_EQ(runSyllabix({"--import-patterns", koi8, "Text"}).status, 2);
}

// An import that yields no pattern is an error, and no file is written.
TEST(ImportPatternsOption, AnImportOfNothingIsAnError) {
  const std::string folder = std::filesystem::path(writeTempFile("anchor", "")).parent_path().string();
  const std::string empty = writeTempFile("empty.tex", "\\patterns{\xC3\xA8" "1a}\n");
  Outcome outcome = runSyllabix({"--import-patterns", empty, "-o", folder + "/out.pat"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "syllabix: read as TeX patterns\n"
                         "syllabix: patterns with \xC3\xA8 (U+00E8): 1 left out\n"
                         "syllabix: Error: " + empty + " yields no pattern for the plug-in\n");
  EXPECT_FALSE(std::filesystem::exists(folder + "/out.pat"));
}

// The dictionary of hyphen-de has two levels; the hyphenation level alone
// breaks compounds where the two together broke inside them.
TEST(ImportPatternsOption, ReadsTheHyphenationLevelOfATwoLevelDictionary) {
  ASSERT_TRUE(std::filesystem::is_regular_file(SYLLABIX_HYPHEN_DE_DIC))
      << testing::missingData(testing::hyphenDeDictionary);
  Outcome imported = runSyllabix({"--import-patterns", SYLLABIX_HYPHEN_DE_DIC});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_NE(imported.err.find("syllabix: two levels: read the hyphenation level after NEXTLEVEL; the compound "
                              "level before it ("),
            std::string::npos)
      << imported.err;
  EXPECT_NE(imported.err.find(" patterns are not closed under substrings"), std::string::npos) << imported.err;
  const std::string path = writeTempFile("de.pat", imported.out);
  EXPECT_EQ(runSyllabix({"-p", path, "Fortschritt"}).out, "Fort+schritt\n");
}

// "encoding:" once per comment, not a search back to the line's start for
// each of them: 160,000 of them on one line took 27 s.
TEST(ImportPatternsOption, ReadsALongCommentLineInLinearTime) {
  std::string tex = "\\patterns{a1b}%";
  for (int i = 0; i < 160000; ++i) tex += "encoding:";
  testing::RunLimits limits;
  limits.seconds = 10;
  Outcome outcome = testing::runProgram(SYLLABIX_CLI, {"--import-patterns", writeTempFile("e.tex", tex + "\n")}, "",
                                        limits);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "a1b\n");
}

// "-" is standard input for every action that reads a file, a pipe as well
// as a redirected file; a pipe can't seek.
TEST(StandardInput, IsTheFileNamedDash) {
  struct Case {
    std::vector<std::string> arguments;
    std::string input, out;
  };
  const std::string words = writeTempFile("words.txt", "Zu-cker\n");
  const std::string longLines = std::string(1500, 'a') + "\n" + std::string(5000, 'b') + "1c\x1A" "rest";
  const Case cases[] = {
      {{"--import-patterns", "-"}, "\\patterns{a1b .c3d}", "a1b\n.c3d\n"},
      {{"--exceptions", "-"}, "Ur-instinkt\n", ".1000u1000r1001i1000n1000s1000t1000i1000n1000k1000t.\n"},
      {{"--check-patterns", "-"}, "a1b\n", "standard input: 1 pattern kept, no line needs attention\n"},
      {{"--check-patterns", "-"}, "a1b\nb1c\n", "standard input: 2 patterns kept, no line needs attention\n"},
      {{"--exceptions", words, "-p", "-"}, "a1001b\n", ".1002z1002u1003c1002k1002e1002r.\n"},
  };
  for (bool throughPipe : {false, true}) {
    testing::RunLimits limits;
    limits.inputThroughPipe = throughPipe;
    for (const Case& c : cases) {
      Outcome outcome = testing::runProgram(SYLLABIX_CLI, c.arguments, c.input, limits);
      EXPECT_EQ(outcome.status, 0) << c.arguments[0] << outcome.err;
      EXPECT_EQ(outcome.out, c.out) << c.arguments[0];
    }
    // Lines cut and a Ctrl-Z read across the pipe's blocks as from the file.
    Outcome fromPipe = testing::runProgram(SYLLABIX_CLI, {"--check-patterns", "-"}, longLines, limits);
    Outcome fromFile = testing::runProgram(SYLLABIX_CLI, {"--check-patterns", "-"}, longLines);
    EXPECT_EQ(fromPipe.status, 1);
    EXPECT_EQ(fromPipe.out, fromFile.out);
    EXPECT_NE(fromPipe.out.find("the 5 bytes from there on are not read"), std::string::npos) << fromPipe.out;
  }
  EXPECT_EQ(testing::runProgram(SYLLABIX_CLI, {"--exceptions", "-"}, "caf\xC3\xA9\n").err,
            "syllabix: WARNING: standard input, line 1: \"caf\xC3\xA9\": \"\xC3\xA9\" is not a letter of the plug-in; "
            "left out\n");
}

TEST(ExceptionsOption, WritesPatternsThatTheSetThenFollows) {
  const std::string words = writeTempFile("words.txt", "Zu-cker\nStra-\xC3\x9F" "e\n");
  Outcome made = runSyllabix({"--exceptions", words});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out, ".1000z1000u1001c1000k1000e1000r.\n.1000s1000t1000r1000a1001\xDF" "1000e.\n");
  EXPECT_EQ(made.err, "");

  const std::string set = writeTempFile("set.pat", builtinPatternFile() + made.out);
  EXPECT_EQ(runSyllabix({"-p", set, "Zucker, STRASSE und Stra\xC3\x9F" "e am Zuckerhut"}).out,
            "Zu+cker, STRAS+SE und Stra+\xC3\x9F" "e am Zucker+hut\n");

  // Above the priorities of the set of -p; the words in Latin-1 by -e.
  const std::string high = writeTempFile("high.pat", "a1001b\n");
  const std::string latin1 = writeTempFile("latin1.txt", "Stra-\xDF" "e\n");
  EXPECT_EQ(runSyllabix({"-p", high, "-e", "latin-1", "--exceptions", latin1}).out,
            ".1002s1002t1002r1002a1003\xDF" "1002e.\n");
}

TEST(ExceptionsOption, ReportsEachWordItLeavesOut) {
  const std::string words = writeTempFile("words.txt", "Zu-cker\ncaf\xC3\xA9\nab-\n");
  Outcome made = runSyllabix({"--exceptions", words});
  EXPECT_EQ(made.status, 2);
  EXPECT_EQ(made.out, ".1000z1000u1001c1000k1000e1000r.\n");
  EXPECT_EQ(made.err, "syllabix: WARNING: " + words + ", line 2: \"caf\xC3\xA9\": \"\xC3\xA9\" is not a letter of the plug-in; left out\n"
                      "syllabix: WARNING: " + words + ", line 3: \"ab-\": a hyphen after the last letter; left out\n");
  EXPECT_EQ(runSyllabix({"--exceptions", "/nonexistent/words.txt"}).status, 1);
  EXPECT_EQ(runSyllabix({"-p", "/nonexistent/set.pat", "--exceptions", words}).status, 1);
}

// The finding about the file comes first, then each line once, its text in
// UTF-8 as the file has it.
TEST(CheckPatternsOption, RecognisesAFileSavedInUtf8) {
  const std::string utf8 = writeTempFile("utf8.pat", "a1b\nst\xC3\xA4" "1b\n");
  Outcome check = runSyllabix({"--check-patterns", utf8});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out, "WARNING: " + utf8 + " is saved in UTF-8, but a pattern file is Latin-1 (\xC3\xA4 is the "
                       "one byte 0xE4, not 0xC3 0xA4): lines with UTF-8 characters, which will not match: 1; "
                       "convert it with: syllabix --import-patterns " + utf8 + " -o OUT.pat\n" +
                       utf8 + ":2: outside the alphabet: '\xC3\xA4' (0xC3 0xA4) at column 3; the engine leaves the "
                       "pattern \"st\xC3\xA4" "1b\" out\n" +
                       utf8 + ": 1 pattern kept, 1 line needs attention\n");
  const std::string latin1 = writeTempFile("latin1.pat", "a1b\nst\xE4" "1b\n");
  EXPECT_EQ(runSyllabix({"--check-patterns", latin1}).out.find("UTF-8"), std::string::npos);
}

// UTF-16 (with its mark or without, either byte order) and CR-only line
// ends: -p and --check-patterns say so in one line with the fix, and the
// fix gives the file as it was meant.
TEST(SavedForms, AreNamedWithTheirFixAndImported) {
  const std::string text = "zu1c\nc1k\n";
  const auto utf16 = [&](bool bigEndian, bool mark) {
    std::string bytes = mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
    for (char c : text) bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return bytes;
  };
  struct Case {
    const char* name;
    std::string bytes;
    std::string finding;  // of the warning, after the file's name
  };
  const std::string inUtf16 = " is saved in UTF-16 (\"Unicode\"), but a pattern file is Latin-1, one byte per "
                              "character; convert it with: syllabix --import-patterns ";
  const std::string crOnly = " ends its lines with CR alone (old Mac), but the plug-in ends a line at LF, so its "
                             "lines run together; convert it with: syllabix --import-patterns ";
  const Case cases[] = {
      {"utf16le.pat", utf16(false, true), inUtf16},
      {"utf16be.pat", utf16(true, true), inUtf16},
      {"utf16le-nomark.pat", utf16(false, false), inUtf16},
      {"cr.pat", "zu1c\rc1k\r", crOnly},
  };
  for (const Case& c : cases) {
    const std::string path = writeTempFile(c.name, c.bytes);
    const std::string warning = "WARNING: " + path + c.finding + path + " -o OUT.pat\n";
    Outcome hyphenated = runSyllabix({"-p", path, "Zucker"});
    EXPECT_EQ(hyphenated.out, "Zucker\n") << c.name;
    EXPECT_EQ(hyphenated.err, "syllabix: " + warning + "syllabix: WARNING: pattern may be truncated\n") << c.name;
    Outcome check = runSyllabix({"--check-patterns", path});
    EXPECT_EQ(check.status, 1) << c.name;
    EXPECT_EQ(check.out.substr(0, warning.size()), warning) << c.name;
    EXPECT_EQ(check.out.find("--check-patterns"), std::string::npos) << c.name;
    Outcome imported = runSyllabix({"--import-patterns", path});
    EXPECT_EQ(imported.out, text) << c.name << imported.err;
    EXPECT_EQ(runSyllabix({"-p", writeTempFile("fixed.pat", imported.out), "Zucker"}).out, "Zu+c+ker\n") << c.name;
  }
}

// The fix for a file saved in UTF-8 keeps the plug-in's reading of a list:
// an override appended to a set still counts after the import.
TEST(ImportPatternsOption, KeepsTheLaterOfTwoPatternsOfAList) {
  const std::string set = runSyllabix({"--export-patterns"}).out;
  const std::string appended = writeTempFile("appended.pat", set + "c1k\n");
  EXPECT_EQ(runSyllabix({"-p", appended, "Zucker"}).out, "Zuc+ker\n");
  const Outcome imported = runSyllabix({"--import-patterns", appended});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(runSyllabix({"-p", writeTempFile("imported.pat", imported.out), "Zucker"}).out, "Zuc+ker\n");
}

// A dictionary line of 100,000 letters, dropped as too long, is passed over
// by the substring count at once. The limit only keeps a hang from holding
// the run.
TEST(ImportPatternsOption, ReadsALongDictionaryLineInLinearTime) {
  testing::RunLimits limits;
  limits.seconds = 10;
  const std::string dic = "ISO8859-1\na1b" + std::string(100000, 'c') + "\nx1y\n" + std::string(100000, 'd') + "2e\n";
  Outcome outcome = testing::runProgram(SYLLABIX_CLI, {"--import-patterns", writeTempFile("long.dic", dic)}, "",
                                        limits);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "x1y\n");
}

// A NUL in a message is shown, not where the message ends.
TEST(ImportPatternsOption, ShowsANulInTheCharsetLine) {
  const std::string dic = writeTempFile("nul.dic", std::string("UTF-8\0x\na1b\n", 13));
  EXPECT_EQ(runSyllabix({"--import-patterns", dic}).err,
            "syllabix: Error: " + dic + ": charset UTF-8\\x00x is not supported (UTF-8, ISO8859-1, ISO8859-15, "
            "cp1252)\n");
}

// Each action opens the pattern file once, as strace sees it: -p used to
// read it for its warnings and again for the trie. The file lacks its last
// line feed and is saved in UTF-8, so the run's warnings come from the one
// reading too.
TEST(PatternFileOption, OpensThePatternFileOnce) {
  const std::string path = writeTempFile("once.pat", "z1u\n\xC3\xA4" "1b\nc1k");
  const std::string words = writeTempFile("once.txt", "Zu-cker\n");
  const std::string log = writeTempFile("once.strace", "");
  struct Case {
    std::vector<std::string> arguments;
    std::string out, err;
  };
  const std::string utf8Warning = "syllabix: WARNING: " + path +
                                  " is saved in UTF-8, but a pattern file is Latin-1 (\xC3\xA4 is the one byte 0xE4, "
                                  "not 0xC3 0xA4): lines with UTF-8 characters, which will not match: 1; convert it "
                                  "with: syllabix --import-patterns " + path + " -o OUT.pat\n";
  const Case cases[] = {
      {{"-p", path, "Zucker"}, "Zuc+ker\n", utf8Warning + "syllabix: WARNING: pattern may be truncated\n"},
      {{"--exceptions", words, "-p", path}, ".1000z1000u1001c1000k1000e1000r.\n", ""},
      {{"--check-patterns", path}, runSyllabix({"--check-patterns", path}).out, ""},
  };
  for (const Case& c : cases) {
    // LeakSanitizer can't run under ptrace: the sanitizers' build leaves it out here.
    std::vector<std::string> arguments = {"-f", "-qq", "-e", "trace=openat", "-o", log, "-E", "ASAN_OPTIONS=detect_leaks=0",
                                          SYLLABIX_CLI};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Outcome outcome = testing::runProgram(SYLLABIX_STRACE, arguments);
    EXPECT_EQ(outcome.out, c.out) << c.arguments[0];
    EXPECT_EQ(outcome.err, c.err) << c.arguments[0];
    std::size_t opens = 0;
    for (const std::string& line : testing::linesOf(readFile(log))) opens += line.find(path) != std::string::npos;
    EXPECT_EQ(opens, 1u) << c.arguments[0] << "\n" << readFile(log);
  }
}

}  // namespace
}  // namespace syllabix
