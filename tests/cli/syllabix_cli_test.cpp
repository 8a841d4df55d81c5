// The built program syllabix, run as a user runs it: arguments, standard
// input, standard output and error, exit statuses, both encodings, pattern
// files, --export-patterns and --check-patterns.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "cli/io/messages.h"
#include "engine/builtin_patterns.h"
#include "engine/module_heap.h"
#include "scripting/text_hyphenation.h"
#include "tests/cli/syllabix_program.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/program_run.h"
#include "tests/support/test_data.h"

namespace syllabix {
namespace {

using testing::readFile;
using testing::writeTempFile;

using Outcome = testing::ProgramOutcome;

using testing::runSyllabix;

// The tail of the invalid UTF-8 message. The tests that feed bad bytes through standard input,
// through -f and through the bad-input rows append this one string, so a change of wording in the
// program is followed here once.
const std::string latin1Hint = "; use -e latin-1 for a Latin-1 (Windows-1252) text";

// Joins the .u8 files of the fortunes folder, each converted to Latin-1. A folder that can't be
// opened sets the error code instead of throwing and yields no entries, so the result is then an
// empty string. The order of the files is whatever the directory gives; callers must compare two
// results for the same text and not expect a fixed one.
std::string fortunesInLatin1() {
  std::string text;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(SYLLABIX_FORTUNES_DIR, error)) {
    if (entry.path().extension() == ".u8") text += testing::utf8ToLatin1(readFile(entry.path().string()));
  }
  return text;
}

// hyphenateText over a whole text, with the built-in set and these settings.
std::string hyphenatedInProcess(const std::string& text, char hyphen) {
  // The engine reads its settings from this global, so they must be set before the call. Apart
  // from the hyphen they have to agree with what the program uses by default, because the runs
  // compared with this pass only -e and -c.
  hyphenationSettings = {hyphen, {}, 2, 2};
  // The text goes in as a C string without a length, so a NUL byte inside it would end it early;
  // the texts passed here must have none.
  TextHyphenation result = hyphenateText(text.c_str());
  // The copy is made before the block is released, and by length. A null result becomes an empty
  // string, which then fails the caller's comparison instead of crashing the test.
  std::string output = result.text != nullptr ? std::string(result.text, result.length) : std::string();
  releaseBlock(result.text);
  // Puts '+' back so that a later in-process call doesn't inherit the hyphen of this one.
  hyphenationSettings = {'+', {}, 2, 2};
  return output;
}

TEST(SyllabixProgram, HyphenatesEachTextOnItsOwnLine) {
  // The empty argument is still a text and gives an empty line. "--" ends the options, which is
  // what lets "-Fußball-" through as a text in spite of its leading dash.
  Outcome outcome = runSyllabix({"Silbentrennung", "Kinder und Hunde.", "", "--", "-Fußball-"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "Sil+ben+tren+nung\nKin+der und Hun+de.\n\n-Fuß+ball-\n");
  EXPECT_EQ(outcome.err, "");
}

TEST(SyllabixProgram, FiltersStandardInputWhenNoTextIsGiven) {
  Outcome outcome = runSyllabix({}, "Übersetzung der Straße\nDonaudampfschiffahrt");
  EXPECT_EQ(outcome.status, 0);
  // Filtered input gets no newline added: the last line had none, so the output has none. Text
  // arguments differ, as each of them is ended with a newline.
  EXPECT_EQ(outcome.out, "Über+set+zung der Stra+ße\nDo+nau+dampf+schif+fahrt");
  EXPECT_EQ(outcome.err, "");

  Outcome empty = runSyllabix({});
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.err, "");

  // The NULs are appended as characters, since a plain literal converted to std::string would stop
  // at the first one.
  std::string zeros = "Kinder";
  zeros += '\0';
  zeros += "Hunde";
  zeros += '\0';
  // A NUL separates words and is passed on. The length 15 is spelled out for the same reason as
  // above: 7 for "Kin+der", 1, 6 for "Hun+de", 1.
  EXPECT_EQ(runSyllabix({}, zeros).out, std::string("Kin+der\0Hun+de\0", 15));
}

// One run of the program: its arguments and standard input, and the exact bytes expected on
// standard output. The name becomes the last part of the test's name, so it may hold only letters,
// digits and underscores.
struct EncodingCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string input;
  std::string expected;
};

class Encodings : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(Encodings, ReadAndWriteTheirOwnBytes) {
  const EncodingCase& c = GetParam();
  std::vector<std::string> arguments = c.arguments;
  for (std::string& argument : arguments) {
    // NDFILE in a row stands for a file with the single pattern n1d, which allows a break between
    // n and d and nothing else. It is written when the test runs, as its path isn't known when the
    // rows are built.
    if (argument == "NDFILE") argument = writeTempFile("nd.txt", "n1d\n");
  }
  Outcome outcome = runSyllabix(arguments, c.input);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, c.expected);
  EXPECT_EQ(outcome.err, "");
}

// Literals are split after a hex escape wherever the next character is itself a hex digit: "\xDF"
// "ball" would otherwise read the b and a as part of the escape. Arguments are given in UTF-8 even
// for a Latin-1 run, so the hyphen U+00AD goes in as two bytes and comes out as the one byte 0xAD.
// With n1d alone, "Kin€der" stays whole because the euro sign stands between n and d.
INSTANTIATE_TEST_SUITE_P(
    Cases, Encodings,
    ::testing::Values(
        EncodingCase{"Utf8", {}, "Straße über Fußball", "Stra+ße über Fuß+ball"},
        EncodingCase{"Utf8SoftHyphen", {"-c", "\xC2\xAD"}, "Fußball", "Fu\xC3\x9F\xC2\xAD" "ball"},
        EncodingCase{"Latin1", {"-e", "latin-1"}, "Stra\xDF" "e Fu\xDF" "ball", "Stra+\xDF" "e Fu\xDF+ball"},
        EncodingCase{"Latin1SoftHyphen", {"--encoding=latin1", "--hyphen=\u00AD"}, "Fu\xDF" "ball",
                     "Fu\xDF\xAD" "ball"},
        EncodingCase{"Latin1ReadsUtf8BytesAsTwoCharacters", {"-e", "latin-1", "-p", "NDFILE"},
                     "Kinder\xC3\xBCHunde", "Kin+der\xC3\xBCHun+de"},
        EncodingCase{"OutsideLatin1IsASeparator", {"-p", "NDFILE"}, "Kinder€Hunde Kin€der Kinder😀Hunde",
                     "Kin+der€Hun+de Kin€der Kin+der😀Hun+de"},
        EncodingCase{"OutsideLatin1InATextArgument", {"-p", "NDFILE", "Kin‐der Kinder‐Hunde"}, "",
                     "Kin‐der Kin+der‐Hun+de\n"}),
    [](const ::testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.name); });

// For Latin-1 input the program gives what hyphenateText gives over the
// whole text, though it reads it in pieces: here 3 MB of German prose.
TEST(SyllabixProgram, Latin1OutputEqualsHyphenateText) {
  const std::string text = fortunesInLatin1();
  // Without the data the text would be empty and the comparison would prove nothing, so the test
  // stops here and says which data is missing.
  ASSERT_GT(text.size(), 1000000u) << testing::missingData(testing::germanFortunes);
  Outcome outcome = runSyllabix({"-e", "latin-1", "-c", "\u00AD"}, text);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  // Compared inside EXPECT_TRUE so that a failure prints a short note; EXPECT_EQ would print both
  // texts, megabytes each. The program takes the hyphen as UTF-8, while the in-process call takes
  // the Latin-1 byte 0xAD.
  EXPECT_TRUE(outcome.out == hyphenatedInProcess(text, '\xAD')) << "outputs differ";

  // The same check for a text argument, which takes another way in: it arrives in UTF-8, is
  // converted to the encoding of the run and gets a newline at the end.
  const std::string sentence = "Die Silbentrennung übersetzt Straßennamen.";
  EXPECT_EQ(runSyllabix({"-e", "latin-1", sentence}).out,
            hyphenatedInProcess(testing::utf8ToLatin1(sentence), '+') + "\n");
}

TEST(SyllabixProgram, InvalidUtf8IsRefusedWithItsOffset) {
  Outcome input = runSyllabix({}, "Kinder und\nHunde\xFF");
  EXPECT_EQ(input.status, 2);
  // The first line is out before the error is found, but "Hunde", the word that touches the bad
  // byte, is not written. The offset counts bytes from 0: "Kinder und\n" has 11 and "Hunde" 5, so
  // 0xFF is at 16.
  EXPECT_EQ(input.out, "Kin+der und\n");
  EXPECT_EQ(input.err, "syllabix: Error: invalid UTF-8 at byte offset 16 of standard input (0xFF)" + latin1Hint + "\n");
}

// The hyphen is any string, written in the encoding of the run.
TEST(SyllabixProgram, HyphenIsAStringInTheEncodingOfTheRun) {
  EXPECT_EQ(runSyllabix({"-c", "\xE2\x80\x90", "Kinder"}).out, "Kin\xE2\x80\x90" "der\n");
  EXPECT_EQ(runSyllabix({"-c", "&shy;", "Fußball"}).out, "Fuß&shy;ball\n");
  EXPECT_EQ(runSyllabix({"-e", "latin-1", "-c", "\u00AD+", "Fußball"}).out, "Fu\xDF\xAD+ball\n");
}

// Each parameter is a whole argument list that the program must refuse before it does any work.
class UsageError : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(UsageError, GivesStatusTwoAndAOneLineHint) {
  // Standard input holds a word on purpose: an empty standard output then shows that the arguments
  // were refused before any text was hyphenated.
  Outcome outcome = runSyllabix(GetParam(), "Kinder");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.out, "");
  const std::string hint = "; try 'syllabix --help'\n";
  // rfind with position 0 can only match at the start, so this is a test for a prefix.
  EXPECT_EQ(outcome.err.rfind("syllabix: Error: ", 0), 0u) << outcome.err;
  // Must come before the substr below and must be an ASSERT: with a shorter message the unsigned
  // subtraction would wrap round and substr would throw.
  ASSERT_GE(outcome.err.size(), hint.size());
  EXPECT_EQ(outcome.err.substr(outcome.err.size() - hint.size()), hint) << outcome.err;
  // The first newline is also the last character, so the message is a single line.
  EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
}

// The numbers refused lie just past the 32-bit range: 2147483648 is one above the largest value
// and -2147483649 one below the smallest, while the twenty nines don't fit 64 bits either. "+" has
// a sign and no digits, "+-2" has two signs. In the last row both options ask for standard input,
// which can be read only once.
INSTANTIATE_TEST_SUITE_P(
    Arguments, UsageError,
    ::testing::Values(std::vector<std::string>{"--bogus"}, std::vector<std::string>{"-x"},
                      std::vector<std::string>{"-c"}, std::vector<std::string>{"-c", ""},
                      std::vector<std::string>{"-l", "abc"}, std::vector<std::string>{"-l", ""},
                      std::vector<std::string>{"-l", "1.5"}, std::vector<std::string>{"-l", " 2"},
                      std::vector<std::string>{"-l", "2147483648"}, std::vector<std::string>{"-r", "-2147483649"},
                      std::vector<std::string>{"--right-min=99999999999999999999"},
                      std::vector<std::string>{"-e", "ebcdic"}, std::vector<std::string>{"-p", ""},
                      std::vector<std::string>{"--help=yes"}, std::vector<std::string>{"--version", "Kinder"},
                      std::vector<std::string>{"--export-patterns", "--check-patterns", "x"},
                      std::vector<std::string>{"-l", "+-2"}, std::vector<std::string>{"-l", "+"},
                      std::vector<std::string>{"-f"}, std::vector<std::string>{"-f", ""},
                      std::vector<std::string>{"-o", ""}, std::vector<std::string>{"-f", "x", "Kinder"},
                      std::vector<std::string>{"--export-patterns", "-f", "x"},
                      std::vector<std::string>{"-p", "-", "--exceptions", "-"}));

TEST(SyllabixProgram, MinimumsTakeAnyThirtyTwoBitValue) {
  // A pattern that is a lone 1 matches at each gap between letters, so in the runs that use it
  // only the two minimums decide which breaks are left.
  const std::string everyGap = writeTempFile("one.txt", "1\n");
  // Even the smallest minimums put no hyphen before the first letter or after the last.
  EXPECT_EQ(runSyllabix({"-p", everyGap, "-l", "-2147483648", "-r", "-2147483648", "banana"}).out,
            "b+a+n+a+n+a\n");
  EXPECT_EQ(runSyllabix({"-p", everyGap, "--left-min=2147483647", "banana"}).out, "banana\n");
  // Shows two more spellings of a value: joined to the short option, and with a plus sign. A word
  // of one letter has no gap, so nothing is inserted.
  EXPECT_EQ(runSyllabix({"-p", everyGap, "-l0", "-r", "+1", "a"}).out, "a\n");
  // Needs -r 1 for its last break: with the default minimums the same word ends in "fahrt"
  // unbroken.
  EXPECT_EQ(runSyllabix({"-l", "1", "-r", "1", "Donaudampfschiffahrt"}).out, "Do+nau+dampf+schif+fahr+t\n");
}

TEST(SyllabixProgram, PatternFileIsReadOncePerRun) {
  // The last line has no newline, which makes the reader warn. The pattern on it is read all the
  // same.
  const std::string unended = writeTempFile("unended.txt", "n1d\n1de.");
  Outcome outcome = runSyllabix({"-p", unended, "Kinder", "Hunde"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "Kin+der\nHun+de\n");
  // Two texts but one warning: reading the file again for the second text would print it twice.
  EXPECT_EQ(outcome.err, "syllabix: WARNING: pattern may be truncated\n");
}

TEST(SyllabixProgram, UnreadablePatternFileGivesStatusOne) {
  const std::string directory = std::filesystem::path(writeTempFile("x", "")).parent_path().string();
  const std::pair<std::string, std::string> unreadable[] = {
      {"/nonexistent/patterns.txt", "No such file or directory"}, {directory, "not a regular file"}};
  for (const auto& [path, reason] : unreadable) {
    // The empty input matters: the pattern file must be opened, and its failure reported, even
    // when there is no text to hyphenate.
    for (const std::string& input : {std::string("Kinder"), std::string()}) {
      Outcome outcome = runSyllabix({"-p", path}, input);
      EXPECT_EQ(outcome.status, 1);
      EXPECT_EQ(outcome.out, "");
      EXPECT_EQ(outcome.err, "syllabix: Error: can't open pattern file: " + path + ": " + reason + "\n");
    }
  }
}

// The exported set, read back with -p, gives the built-in hyphenation; so
// the file is where an extended set starts.
TEST(SyllabixProgram, ExportedPatternsGiveTheBuiltinHyphenation) {
  Outcome exported = runSyllabix({"--export-patterns"});
  EXPECT_EQ(exported.status, 0);
  std::string expected;
  // The built-in set is an array that ends with a null pointer and has no separate count. The
  // export must keep its order, one entry to a line.
  for (std::size_t slot = 0; builtinPatterns[slot] != nullptr; ++slot) expected += builtinPatterns[slot] + std::string("\n");
  EXPECT_TRUE(exported.out == expected) << "the export is not the built-in set, one entry a line";

  const std::string path = writeTempFile("exported.txt", exported.out);
  // Both runs get the same piece of text, so a difference can come only from where the patterns
  // were read.
  const std::string text = fortunesInLatin1().substr(0, 200000);
  Outcome builtin = runSyllabix({"-e", "latin-1"}, text);
  Outcome fromFile = runSyllabix({"-e", "latin-1", "-p", path}, text);
  EXPECT_EQ(fromFile.status, 0);
  EXPECT_EQ(fromFile.err, "");
  EXPECT_TRUE(fromFile.out == builtin.out) << "the exported file hyphenates differently";

  Outcome check = runSyllabix({"--check-patterns", path});
  EXPECT_EQ(check.status, 0);
  // 5719 belongs to the present built-in set and has to follow a change in the number of patterns
  // it yields.
  EXPECT_EQ(check.out, path + ": 5719 patterns kept, no line needs attention\n");
}

TEST(SyllabixProgram, CheckPatternsListsTheLinesThatNeedAttention) {
  using namespace std::string_literals;
  const std::string file = "a1b\n"                            // 1
                           "A1b\r\n"                          // 2 upper case; CR LF is a line ending
                           "c\rd\n"                           // 3 a carriage return inside
                           "\n"                               // 4 blank
                           "a2b\n"                            // 5 same letters as line 1
                           "x\0yz\n"s                         // 6 NUL
                           + std::string(1500, 'e') + "\n"    // 7 cut at 1023
                           + "\xE4\xDF" "1\xFC\xE9\n"         // 8 é is outside
                           + "q1r\x1A" "after\n";             // 9 Ctrl-Z
  const std::string path = writeTempFile("patterns.txt", file);
  Outcome outcome = runSyllabix({"--check-patterns", path});
  // Lines that need attention give status 1 although the file could be read. The engine's warnings
  // are quoted inside the report, so standard error stays empty.
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "");
  const std::string p = path + ":";
  EXPECT_EQ(outcome.out,
            p + "2: outside the alphabet: 'A' (0x41) at column 1; the engine leaves the pattern \"A1b\" out\n" +
            p + "3: outside the alphabet: carriage return (0x0D) at column 2; the engine leaves the pattern "
                "\"c\\rd\" out\n" +
            p + "4: blank line: an empty pattern, which does nothing\n" +
            p + "5: replaces the pattern of line 1 (the same letters \"ab\"); only this one counts\n" +
            p + "6: NUL byte at column 2 ends the pattern (WARNING: pattern may be truncated): the 2 characters "
                "after it in this read are lost\n" +
            p + "7: longer than 1022 characters: cut after 1023 (WARNING: pattern may be truncated); what follows "
                "on the line is read as another pattern\n" +
            p + "8: outside the alphabet: 'é' (0xE9) at column 5; the engine leaves the pattern \"äß1üé\" out\n" +
            p + "9: Ctrl-Z at column 4 ends the text: the 7 bytes from there on are not read; the line is read up "
                "to it, with WARNING: pattern may be truncated\n" +
            path + ": 2 patterns kept, 8 lines need attention\n");

  // A last line without a newline is kept and flagged at once, so the count is 2 patterns and the
  // status line names 1 line, in the singular.
  const std::string unended = writeTempFile("unended.txt", "a1b\nn1d");
  EXPECT_EQ(runSyllabix({"--check-patterns", unended}).out,
            unended + ":2: no line ending at the end of the file: read all the same, with WARNING: pattern may be "
                      "truncated\n" +
                unended + ": 2 patterns kept, 1 line needs attention\n");

  // CR LF endings and the dot that marks a word boundary are part of a correct file and must not
  // be flagged.
  const std::string clean = writeTempFile("clean.txt", "a1b\r\nn1d\n.ab3a4s\n");
  Outcome cleanOutcome = runSyllabix({"--check-patterns", clean});
  EXPECT_EQ(cleanOutcome.status, 0);
  EXPECT_EQ(cleanOutcome.out, clean + ": 3 patterns kept, no line needs attention\n");

  Outcome missing = runSyllabix({"--check-patterns", "/nonexistent/patterns.txt"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "syllabix: Error: can't open pattern file: /nonexistent/patterns.txt: No such file or directory\n");
}

// --- Bad input --------------------------------------------------------------------
// What the tool prints and answers for the bad input of docs/bad-input.md
// where the plug-in's cases apply to it too.

// Stand-ins in a row's arguments for the pattern files a row reads.
const std::map<std::string, std::string> badPatternFiles = {
    {"JUNK", testing::binaryJunk(4096)},
    {"LONGLINE", std::string(100000, 'a') + "\nn1d\n"},
    {"ODDRUN", "n" + std::string(49, '9') + "1d\n"},
    {"EVENRUN", "n" + std::string(49, '9') + "0d\n"},
    {"OUTSIDE", "N1D\nn1D\nn1d\xE9\n"},
};

// One run with its full outcome. An argument that is a key of badPatternFiles is replaced by the
// path of a file with that content, and PATH in err by the same path.
struct BadInputCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string input;
  std::string out;
  std::string err;
  int status;
};

// GoogleTest finds this by the type of its argument, so it must stay in the same namespace as the
// struct. Without it a failure would show the row as a dump of raw bytes instead of its name.
void PrintTo(const BadInputCase& c, std::ostream* out) { *out << c.name; }

std::string repeated(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

const std::string truncatedWarning = "syllabix: WARNING: pattern may be truncated\n";
// PATH occurs twice in this message, so the test has to replace it until none is left.
const std::string noPatternWarning =
    "syllabix: WARNING: PATH yields no pattern, so nothing is hyphenated; see why with: syllabix --check-patterns "
    "PATH\n";
const std::string digits50 = repeated("1234567890", 5);

class ProgramBadInput : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(ProgramBadInput, OutputErrorsAndStatus) {
  const BadInputCase& c = GetParam();
  std::vector<std::string> arguments = c.arguments;
  std::string err = c.err;
  for (std::string& argument : arguments) {
    if (auto file = badPatternFiles.find(argument); file != badPatternFiles.end()) {
      argument = writeTempFile("patterns.txt", file->second);
      // Each search starts again from the front, so the loop ends only if the path put in doesn't
      // contain "PATH" itself.
      for (std::size_t at; (at = err.find("PATH")) != std::string::npos;) err.replace(at, 4, argument);
    }
  }
  const Outcome outcome = runSyllabix(arguments, c.input);
  EXPECT_EQ(outcome.status, c.status);
  // Some rows write over 100000 characters, so a failure shows only the first 200.
  EXPECT_TRUE(outcome.out == c.out) << outcome.out.substr(0, 200);
  EXPECT_EQ(outcome.err, err);
}

// The statuses follow the kind of trouble: a pattern file that can be read but yields nothing is a
// warning with status 0, a pattern file that can't be opened is 1, and invalid text is 2. The long
// input is 14285 times 7 bytes plus "Hunde", exactly 100000 before its newline. In a run of digits
// the last one decides: ending in 1 the pattern allows the break, ending in 0 it doesn't. The long
// pattern line is cut many times but warned about once, and n1d after it still counts.
INSTANTIATE_TEST_SUITE_P(
    BadInput, ProgramBadInput,
    ::testing::Values(
        BadInputCase{"BinaryJunkAsPatternFile", {"-p", "JUNK", "Kinder und Hunde"}, "", "Kinder und Hunde\n",
                     noPatternWarning + truncatedWarning, 0},
        BadInputCase{"DeviceAsPatternFile", {"-p", "/dev/zero", "Kinder"}, "", "",
                     "syllabix: Error: can't open pattern file: /dev/zero: not a regular file\n", 1},
        BadInputCase{"BinaryJunkAsInput", {}, testing::binaryJunk(4096), "",
                     "syllabix: Error: invalid UTF-8 at byte offset 0 of standard input (0x9F)" + latin1Hint + "\n",
                     2},
        BadInputCase{"PatternLineOf100000Characters", {"-p", "LONGLINE", "Kinder"}, "", "Kin+der\n",
                     truncatedWarning, 0},
        BadInputCase{"LineOf100000CharactersAsInput", {}, repeated("Kinder ", 14285) + "Hunde\n",
                     repeated("Kin+der ", 14285) + "Hun+de\n", "", 0},
        BadInputCase{"DigitRunOf50InAPatternEndingOdd", {"-p", "ODDRUN", "Kinder"}, "", "Kin+der\n", "", 0},
        BadInputCase{"DigitRunOf50InAPatternEndingEven", {"-p", "EVENRUN", "Kinder"}, "", "Kinder\n", "", 0},
        BadInputCase{"DigitRunOf50InTheText", {"Kinder" + digits50 + "Hunde"}, "",
                     "Kin+der" + digits50 + "Hun+de\n", "", 0},
        BadInputCase{"UpperCaseAndOutsideSymbolsInPatterns", {"-p", "OUTSIDE", "Kinder KINDER"}, "",
                     "Kinder KINDER\n", noPatternWarning, 0}),
    [](const ::testing::TestParamInfo<BadInputCase>& info) { return std::string(info.param.name); });

// The tool hands any path to the system: one of 2,000 characters is read
// when it names a file, unlike the plug-in, which opens none over 511.
TEST(SyllabixProgram, PathOf2000CharactersIsOpenedWhenItNamesAFile) {
  const std::string path = testing::writeTempFileOfPathLength(2000, "n1d\n");
  // Confirms that the helper built the length the test is about; with a shorter path the rest
  // would pass without testing it.
  ASSERT_EQ(path.size(), 2000u);
  Outcome named = runSyllabix({"-p", path, "Kinder"});
  EXPECT_EQ(named.status, 0);
  EXPECT_EQ(named.out, "Kin+der\n");
  EXPECT_EQ(named.err, "");

  // Keeps the length and changes only the last character, so the error comes from the missing file
  // and not from a limit on length. The path made above must not end in "m" itself.
  const std::string missing = path.substr(0, path.size() - 1) + "m";
  Outcome none = runSyllabix({"-p", missing, "Kinder"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "syllabix: Error: can't open pattern file: " + missing + ": No such file or directory\n");
}

// --- Files, outputs and memory ----------------------------------------------------

// Every action on each kind of file that is no regular file, or can't be
// read: exit 1 at once with the file's name and the reason, nothing on
// standard output. A FIFO without a writer and /dev/zero used to hold the
// run for ever, a folder given to -p with --exceptions to pass.
struct FileKind {
  const char* name;
  std::string path;
  const char* reason;  // "": the read fails
};

struct FileAction {
  const char* name;
  std::vector<std::string> arguments;  // FILE stands for the file, WORDS for a word list
  const char* head;                    // of the "can't open" message
  bool streamsToo;                     // also for /dev/zero and a FIFO (not -f, which reads any stream)
};

// One test of the table that badFileCases builds: a kind of file combined with an action.
struct BadFileCase {
  FileKind kind;
  FileAction action;
};

void PrintTo(const BadFileCase& c, std::ostream* out) { *out << c.action.name << " " << c.kind.name; }

std::string fifoPath() {
  // Made once per process, on the first call, which comes when the test parameters are generated
  // and so before any test body runs. The process id in the name keeps test processes that run
  // side by side from sharing a FIFO.
  static const std::string path = [] {
    const std::string made = std::filesystem::temp_directory_path() / "syllabix-tests" /
                              ("fifo-without-writer." + std::to_string(getpid()));
    std::filesystem::create_directories(std::filesystem::path(made).parent_path());
    // mkfifo fails if the name exists, so a FIFO left by an earlier process with the same id is
    // used again.
    if (!std::filesystem::is_fifo(made)) mkfifo(made.c_str(), 0600);
    return made;
  }();
  return path;
}

// Crosses the actions with the kinds of file and leaves out the pairs that don't apply. Six
// actions take all 4 kinds and TextFile only 2, which makes 26 cases.
std::vector<BadFileCase> badFileCases() {
  const std::string folder = std::filesystem::temp_directory_path().string();
  // /proc/self/mem passes as a regular file and opens, but reading from its start fails because
  // nothing is mapped there. It stands for a file that goes wrong only at the read, which its
  // empty reason marks.
  const FileKind kinds[] = {{"DevZero", "/dev/zero", cli::reasonNotARegularFile},
                            {"FifoWithoutWriter", fifoPath(), cli::reasonNotARegularFile},
                            {"Folder", folder, cli::reasonNotARegularFile},
                            {"ProcSelfMem", "/proc/self/mem", ""}};
  const FileAction actions[] = {
      {"Patterns", {"-p", "FILE", "Kinder"}, messageCantOpenPatternFile, true},
      {"PatternsOfStandardInput", {"-p", "FILE"}, messageCantOpenPatternFile, true},
      {"CheckPatterns", {"--check-patterns", "FILE"}, messageCantOpenPatternFile, true},
      {"ImportPatterns", {"--import-patterns", "FILE"}, messageCantOpenPatternFile, true},
      {"Exceptions", {"--exceptions", "FILE"}, cli::messageCantOpenWordList, true},
      {"PatternsOfExceptions", {"-p", "FILE", "--exceptions", "WORDS"}, messageCantOpenPatternFile, true},
      {"TextFile", {"-f", "FILE"}, cli::messageCantOpenTextFile, false},
  };
  std::vector<BadFileCase> cases;
  for (const FileAction& action : actions) {
    for (const FileKind& kind : kinds) {
      const bool stream = std::string(kind.name) == "DevZero" || std::string(kind.name) == "FifoWithoutWriter";
      // -f accepts streams, so it would read /dev/zero without end and wait at the FIFO for a
      // writer.
      if (stream && !action.streamsToo) continue;
      cases.push_back({kind, action});
    }
  }
  return cases;
}

class BadFile : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(BadFile, EndsTheRunWithTheNameAndTheReason) {
  const BadFileCase& c = GetParam();
  const std::string words = writeTempFile("words.txt", "Ur-instinkt\n");
  std::vector<std::string> arguments = c.action.arguments;
  for (std::string& argument : arguments) {
    // The placeholders must match a whole argument; FILE inside a longer one would stay as it is.
    if (argument == "FILE") argument = c.kind.path;
    if (argument == "WORDS") argument = words;
  }
  // A run that waits at the FIFO or reads /dev/zero without end would hold up the whole suite, so
  // it gets a limit of 10 seconds.
  testing::RunLimits limits;
  limits.seconds = 10;
  const Outcome outcome = testing::runProgram(SYLLABIX_CLI, arguments, "Kinder", limits);
  std::string expected;
  // An empty reason means that the file opened and the read failed. The message then starts with
  // the "can't read" text, whichever action was asked for.
  if (c.kind.reason[0] == '\0') {
    expected = std::string("syllabix: ") + cli::messageCantRead + " " + c.kind.path + ": Input/output error\n";
  } else {
    // -f has no rule against files that aren't regular, so for a folder it passes on the system's
    // own reason. The folder is the only kind that gets here with TextFile: the streams are left
    // out of the table and /proc/self/mem takes the branch above.
    const char* reason = std::string(c.action.name) == "TextFile" ? "Is a directory" : c.kind.reason;
    expected = std::string("syllabix: ") + c.action.head + ": " + c.kind.path + ": " + reason + "\n";
  }
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, expected);
}

// The names join action and kind, as in Patterns_DevZero. GoogleTest needs them to be unique, so
// no two rows of either table may share a name.
INSTANTIATE_TEST_SUITE_P(Files, BadFile, ::testing::ValuesIn(badFileCases()),
                         [](const ::testing::TestParamInfo<BadFileCase>& info) {
                           return std::string(info.param.action.name) + "_" + info.param.kind.name;
                         });

#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSpaceCanBeLimited = false;  // AddressSanitizer reserves terabytes up front
#else
constexpr bool addressSpaceCanBeLimited = true;
#endif

// Under `ulimit -v`: storage that runs out ends the run with a message and
// status 1, where std::bad_alloc used to abort it; and --check-patterns
// reads a file far larger than the limit, a line at a time.
TEST(SyllabixProgram, MemoryRunningOutIsAnErrorNotAnAbort) {
  if (!addressSpaceCanBeLimited) GTEST_SKIP() << "the address space can't be limited under AddressSanitizer";
  testing::RunLimits endless;
  // Given through "-", as /dev/zero named as the file would be refused for not being a regular
  // file. The input never ends, so whatever stores it must reach the limit of 200 MB; the 30
  // seconds bound a run that doesn't.
  endless.inputPath = "/dev/zero";
  endless.addressSpace = 200ull << 20;
  endless.seconds = 30;
  for (const char* action : {"--import-patterns", "--exceptions"}) {
    const Outcome outcome = testing::runProgram(SYLLABIX_CLI, {action, "-"}, "", endless);
    EXPECT_EQ(outcome.status, 1) << action;
    EXPECT_EQ(outcome.out, "") << action;
    EXPECT_EQ(outcome.err, std::string("syllabix: ") + messageOutOfMemory + "\n") << action;
  }

  // 48 MB of NUL bytes, in a file with nothing on disk, under 24 MB.
  const std::string large = writeTempFile("large.pat", "");
  // Growing the empty file sets its size without writing data. It reads as 48 MB of NUL bytes
  // without a newline, a single line twice as large as the whole address space allowed below.
  std::filesystem::resize_file(large, 48ull << 20);
  testing::RunLimits small;
  small.addressSpace = 24ull << 20;
  const Outcome check = testing::runProgram(SYLLABIX_CLI, {"--check-patterns", large}, "", small);
  // Status 1 is here the ordinary answer for a file with a line to look at; the empty standard
  // error below tells it apart from a run that ran out of memory.
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.err, "");
  const std::string summary = " patterns kept, 1 line needs attention\n";
  // Guards the subtraction in the next line, which would wrap round for a shorter report.
  ASSERT_GE(check.out.size(), summary.size());
  EXPECT_EQ(check.out.substr(check.out.size() - summary.size()), summary);
}

TEST(SyllabixProgram, FilesReplaceTextArguments) {
  const std::string first = writeTempFile("first.txt", "Kinder\nund ");
  const std::string second = writeTempFile("second.txt", "Hunde\n");
  // The files are read in the order given, with standard input in the place of "-", and joined
  // with nothing between them: "und " from the first, "spielen " from standard input and "Hunde"
  // from the second end up on one line.
  Outcome outcome = runSyllabix({"-f", first, "--file", "-", "-f", second}, "spielen ");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "Kin+der\nund spie+len Hun+de\n");
  EXPECT_EQ(outcome.err, "");

  Outcome missing = runSyllabix({"-f", first, "-f", "/nonexistent/text.txt"});
  EXPECT_EQ(missing.status, 1);
  // A file is opened only when its turn comes, so the output of the first one is already written
  // when the second is found missing.
  EXPECT_EQ(missing.out, "Kin+der\nund ");
  EXPECT_EQ(missing.err, std::string("syllabix: ") + cli::messageCantOpenTextFile +
                             ": /nonexistent/text.txt: No such file or directory\n");

  const std::string invalid = writeTempFile("invalid.txt", "Kinder\xFF");
  // Offset 6 is the byte after the six letters of "Kinder". The message names the file where a run
  // on standard input names that.
  EXPECT_EQ(runSyllabix({"-f", invalid}).err,
            "syllabix: Error: invalid UTF-8 at byte offset 6 of " + invalid + " (0xFF)" + latin1Hint + "\n");
}

// -o: the output goes to a temporary file beside FILE, which takes FILE's
// name only when the action succeeds; a failed one leaves FILE as it was.
TEST(SyllabixProgram, OutputFileIsReplacedOnlyOnSuccess) {
  const std::string folder = std::filesystem::path(writeTempFile("anchor", "")).parent_path().string();
  const std::string target = folder + "/out.pat";
  // Counts the names in the folder that start with a dot, the form a leftover temporary file would
  // have. The target files have no leading dot and aren't counted.
  auto filesBeside = [&] {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) count += entry.path().filename().string()[0] == '.';
    return count;
  };

  Outcome exported = runSyllabix({"--export-patterns", "-o", target});
  EXPECT_EQ(exported.status, 0);
  EXPECT_EQ(exported.out, "");
  // Holds the plain export from here on, as the reference for what the target must still contain
  // after each failed run.
  exported.out = runSyllabix({"--export-patterns"}).out;
  EXPECT_TRUE(readFile(target) == exported.out) << "-o does not hold the export";

  // A failed import and a failed hyphenation leave the file untouched.
  const std::string unclosed = writeTempFile("unclosed.tex", "\\patterns{a1b\n");
  // The group \patterns{ is never closed, so the import fails although its first line is a usable
  // pattern.
  Outcome failed = runSyllabix({"--import-patterns", unclosed, "--output=" + target});
  EXPECT_EQ(failed.status, 2);
  EXPECT_TRUE(readFile(target) == exported.out) << "a failed import replaced the file";
  EXPECT_EQ(runSyllabix({"-o", target}, "Kinder\xFF").status, 2);
  EXPECT_TRUE(readFile(target) == exported.out) << "a failed hyphenation replaced the file";
  // A target that didn't exist must not exist after a failure either, not even as an empty file.
  const std::string fresh = folder + "/fresh.pat";
  EXPECT_EQ(runSyllabix({"--import-patterns", unclosed, "-o", fresh}).status, 2);
  EXPECT_FALSE(std::filesystem::exists(fresh)) << "a failed import left a file";
  EXPECT_EQ(filesBeside(), 0u) << "a temporary file was left beside the output";

  // A --check-patterns report is kept when it lists lines; "-" is standard output.
  const std::string flagged = writeTempFile("flagged.pat", "a1b\nA1b\n");
  // Status 1 here means that the report lists a line, not that the action failed, so the target is
  // replaced all the same.
  EXPECT_EQ(runSyllabix({"--check-patterns", flagged, "-o", target}).status, 1);
  EXPECT_NE(readFile(target).find("1 pattern kept, 1 line needs attention"), std::string::npos);
  EXPECT_EQ(runSyllabix({"-o", "-", "Kinder"}).out, "Kin+der\n");
  EXPECT_EQ(runSyllabix({"-o", target, "Kinder"}).out, "");
  EXPECT_EQ(readFile(target), "Kin+der\n");

  // A folder can't be replaced by a file. The run must fail with the system's reason and also
  // remove any temporary file it had made.
  Outcome onFolder = runSyllabix({"-o", folder, "Kinder"});
  EXPECT_EQ(onFolder.status, 1);
  EXPECT_EQ(onFolder.err, std::string("syllabix: ") + cli::messageCantWrite + " " + folder + ": Is a directory\n");
  EXPECT_EQ(filesBeside(), 0u) << "a temporary file was left beside the output";

  Outcome nowhere = runSyllabix({"-o", "/nonexistent/out.pat", "Kinder"});
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_EQ(nowhere.out, "");
  EXPECT_EQ(nowhere.err, std::string("syllabix: ") + cli::messageCantWrite +
                             " /nonexistent/out.pat: No such file or directory\n");
}

// -p takes any file, as the plug-in does, and hyphenates as the plug-in
// would; it warns about the files the plug-in would misread, with the fix.
TEST(SyllabixProgram, PatternFileThePluginWouldMisreadIsNamedWithItsFix) {
  // One pattern file: its bytes, the exact warnings on standard error and what becomes of "Kinder"
  // with it. The name is also used for the file.
  struct Case {
    const char* name;
    std::string bytes;
    std::string warnings;  // PATH for the file
    const char* hyphenated;
  };
  const std::string noPattern =
      "syllabix: WARNING: PATH yields no pattern, so nothing is hyphenated; see why with: syllabix "
      "--check-patterns PATH\n";
  // In the files of a foreign format n1d stands on a line of its own, so it works as a pattern and
  // the word is still broken: the warning doesn't stop the run. The 1 in the UTF-8 message is a
  // count, as the line concerned is the second. "nd" has no digit and so gives no pattern. The
  // last row is the counterpart: ü as the single byte 0xFC is correct and brings no warning.
  const Case cases[] = {
      {"utf8", "n1d\n\xC3\xBC" "1b\n",
       "syllabix: WARNING: PATH is saved in UTF-8, but a pattern file is Latin-1 (\xC3\xA4 is the one byte 0xE4, not "
       "0xC3 0xA4): lines with UTF-8 characters, which will not match: 1; convert it with: syllabix "
       "--import-patterns PATH -o OUT.pat\n",
       "Kin+der"},
      {"tex", "\\patterns{\nn1d\n}\n",
       "syllabix: WARNING: PATH is a TeX source (\\patterns{...}), but the plug-in reads every line of a pattern "
       "file as one pattern; make a pattern file of it with: syllabix --import-patterns PATH -o OUT.pat\n",
       "Kin+der"},
      {"dic", "ISO8859-1\nn1d\n",
       "syllabix: WARNING: PATH is a libhyphen dictionary (its first line names the charset ISO8859-1), but the "
       "plug-in reads every line of a pattern file as one pattern; make a pattern file of it with: syllabix "
       "--import-patterns PATH -o OUT.pat\n",
       "Kin+der"},
      {"empty", "", noPattern, "Kinder"},
      {"blankAndLetters", "\nnd\n", noPattern, "Kinder"},
      {"latin1", "n1d\n\xFC" "1b\n", "", "Kin+der"},
  };
  for (const Case& c : cases) {
    const std::string path = writeTempFile(std::string(c.name) + ".pat", c.bytes);
    std::string warnings = c.warnings;
    for (std::size_t at; (at = warnings.find("PATH")) != std::string::npos;) warnings.replace(at, 4, path);
    Outcome outcome = runSyllabix({"-p", path, "Kinder"});
    EXPECT_EQ(outcome.status, 0) << c.name;
    EXPECT_EQ(outcome.out, c.hyphenated + std::string("\n")) << c.name;
    // Compared as a whole, so a warning too many fails the test as much as a missing one.
    EXPECT_EQ(outcome.err, warnings) << c.name;
  }
}

TEST(SyllabixProgram, FullOutputIsAnError) {
  for (const char* action : {"--help", "--version", "--export-patterns"}) {
    testing::RunLimits full;
    // Runs through the shell for the redirection to /dev/full, a device where writes fail for lack
    // of space. The shell passes on the program's status. The program's path goes into the command
    // unquoted, so it must not contain spaces.
    const Outcome outcome = testing::runProgram("/bin/sh", {"-c", std::string(SYLLABIX_CLI) + " " + action + " > /dev/full"}, "", full);
    EXPECT_EQ(outcome.status, 1) << action;
    EXPECT_EQ(outcome.err, std::string("syllabix: ") + cli::messageCantWrite + " standard output: No space left on device\n")
        << action;
  }
}

TEST(SyllabixProgram, HelpAndVersion) {
  Outcome help = runSyllabix({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: syllabix [OPTIONS] [--] [TEXT ...]\n", 0), 0u);
  // Only the spelling of each option is checked, not its description, so the help text can be
  // reworded freely while a renamed option has to be changed here too.
  for (const char* option : {"-c, --hyphen STRING", "--html", "-p, --patterns FILE", "--set NAME", "-l, --left-min N",
                             "-r, --right-min N", "-e, --encoding ENC", "-f, --file FILE", "-o, --output FILE",
                             "--export-patterns", "--check-patterns FILE", "--import-patterns FILE",
                             "--exceptions FILE", "--version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(runSyllabix({"-h"}).out, help.out);
  Outcome version = runSyllabix({"--version"});
  EXPECT_EQ(version.status, 0);
  // The macro must expand to a string literal, as it is joined to its neighbours by the compiler.
  EXPECT_EQ(version.out, "syllabix " SYLLABIX_PROJECT_VERSION "\n");
}

}  // namespace
}  // namespace syllabix
