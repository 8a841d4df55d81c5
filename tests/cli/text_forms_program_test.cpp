// The built program syllabix on the file forms that Windows programs write:
// texts and pattern files saved in UTF-16 (Notepad's "Unicode", with its
// byte order mark or without), with a UTF-8 byte order mark, with CR LF,
// and the export as PowerShell's > captures it (read in code page 850,
// written in UTF-16 by PowerShell 5, in UTF-8 by 7). Each action that reads them, from -f and a pipe.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/io/messages.h"
#include "syllabix/syllabix.h"
#include "tests/cli/syllabix_program.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/program_run.h"

namespace syllabix {
namespace {

using namespace std::string_literals;
using Outcome = testing::ProgramOutcome;
using testing::runSyllabix;
using testing::writeTempFile;

// A UTF-8 text in one of the forms, its mark first when it has one.
enum class Form { utf8, utf8Marked, utf16le, utf16leMarked, utf16beMarked, utf16be };
const char* const formNames[] = {"UTF-8", "UTF-8 with its mark", "UTF-16LE", "UTF-16LE with its mark",
                                 "UTF-16BE with its mark", "UTF-16BE"};

std::u32string codePointsOf(const std::string& utf8) {
  std::u32string text;
  for (std::size_t p = 0; p < utf8.size();) {
    unsigned long c = 0;
    const std::size_t n = syllabix_utf8_decode(utf8.data() + p, utf8.size() - p, &c, nullptr);
    text += static_cast<char32_t>(c);
    p += n == 0 ? 1 : n;
  }
  return text;
}

std::string utf16(const std::u32string& text, bool bigEndian) {
  std::string bytes;
  const auto unit = [&](char32_t u) {
    const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  };
  for (char32_t c : text) {
    if (c < 0x10000) {
      unit(c);
    } else {
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return bytes;
}

std::string inForm(const std::string& utf8, Form form) {
  const std::u32string text = codePointsOf(utf8);
  switch (form) {
    case Form::utf8: return utf8;
    case Form::utf8Marked: return "\xEF\xBB\xBF" + utf8;
    case Form::utf16le: return utf16(text, false);
    case Form::utf16leMarked: return utf16(U"\uFEFF" + text, false);
    case Form::utf16beMarked: return utf16(U"\uFEFF" + text, true);
    case Form::utf16be: return utf16(text, true);
  }
  return utf8;
}

bool isUtf16(Form form) { return form != Form::utf8 && form != Form::utf8Marked; }

// Each reading action, from -f and from a pipe, gives the text back in its
// own form with its line ends; -e latin-1 changes nothing for UTF-16.
TEST(TextForms, AreReadAndWrittenBackInTheirForm) {
  struct Case {
    std::vector<std::string> options;
    std::string input, output;  // UTF-8
  };
  const Case cases[] = {
      {{}, "Fu\xC3\x9F" "ball \xC3\x9C" "bersetzung\r\nKinder \xE1\xBA\x9E\nHunde\r",
       "Fu\xC3\x9F+ball \xC3\x9C" "ber+set+zung\r\nKin+der \xE1\xBA\x9E\nHun+de\r"},
      {{"--html"}, "<meta charset=\"utf-16\"><p>Silbentrennung</p><code>Kinder</code>\r\n",
       "<meta charset=\"utf-16\"><p>Sil&shy;ben&shy;tren&shy;nung</p><code>Kinder</code>\r\n"},
      {{"--strip", "-c", "+"}, "Fu\xC3\x9F+ball\r\nKin+der\n", "Fu\xC3\x9F" "ball\r\nKinder\n"},
  };
  for (const Case& c : cases) {
    for (int f = 0; f < 6; ++f) {
      const Form form = static_cast<Form>(f);
      const std::string input = inForm(c.input, form), expected = inForm(c.output, form);
      const std::string path = writeTempFile("text.txt", input);
      std::vector<std::vector<std::string>> runs;
      std::vector<std::string> withFile = c.options;
      withFile.insert(withFile.end(), {"-f", path});
      runs.push_back(withFile);
      runs.push_back(c.options);
      if (isUtf16(form)) {
        std::vector<std::string> latin1 = withFile;
        latin1.insert(latin1.begin(), {"-e", "latin-1"});
        runs.push_back(latin1);
      }
      for (const std::vector<std::string>& arguments : runs) {
        testing::RunLimits limits;
        limits.inputThroughPipe = true;
        const Outcome run = testing::runProgram(SYLLABIX_CLI, arguments, input, limits);
        const std::string what = std::string(formNames[f]) + ", " + ::testing::PrintToString(arguments);
        EXPECT_EQ(run.status, 0) << what << run.err;
        EXPECT_EQ(run.out, expected) << what;
        EXPECT_EQ(run.err, "") << what;
      }
    }
  }
}

// Half a UTF-16 character is refused as invalid UTF-16, never with the hint
// for Latin-1, and as UTF-8 is: a block with a lone surrogate inside gives
// nothing of itself, not even the mark; a text cut inside its last
// character keeps what comes before. Blocks before the bad one stand.
TEST(TextForms, HalfAUtf16CharacterIsRefused) {
  struct Case {
    std::string input, message, output;
  };
  const std::string invalidAt6 = cli::formatted(cli::messageInvalidUtf16, 6ull, "standard input");
  // Lines of "Kinder" in many blocks, then a lone surrogate.
  std::string lines;
  for (int k = 0; k < 20000; ++k) lines += "Kinder\n";
  const std::string manyBlocks = inForm(lines, Form::utf16leMarked) + "\x00\xD8\n\0"s;
  const Case cases[] = {
      {"\xFF\xFEK\0i\0\x00\xD8n\0"s, invalidAt6, ""},
      {"\xFF\xFEK\0i\0n\0d\0e\0r\0 \0\x00\xD8\n\0"s,
       cli::formatted(cli::messageInvalidUtf16, 16ull, "standard input"), ""},
      {"\xFF\xFEK\0i\0\x00\xDC"s, invalidAt6, ""},
      {"\xFE\xFF\0K\0i\xD8\x00"s, invalidAt6, "\xFE\xFF\0K\0i"s},
      {"K\0i\0n\0d"s, cli::formatted(cli::messageUtf16CutShort, "standard input"), "K\0i\0n\0"s},
      {manyBlocks,
       cli::formatted(cli::messageInvalidUtf16, static_cast<unsigned long long>(manyBlocks.size() - 4),
                      "standard input"),
       "many"},
  };
  for (const Case& c : cases) {
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--html"}}) {
      const Outcome run = runSyllabix(options, c.input);
      EXPECT_EQ(run.status, 2) << c.message;
      EXPECT_EQ(run.err, "syllabix: " + c.message + "\n");
      EXPECT_EQ(run.err.find("latin-1"), std::string::npos);
      if (c.output != "many") {
        EXPECT_EQ(run.out, c.output) << c.message;
        continue;
      }
      // A part of the text, hyphenated: what the blocks before the bad one hold.
      std::string hyphenated;
      for (int k = 0; k < 20000; ++k) hyphenated += options.empty() ? "Kin+der\n" : "Kin&shy;der\n";
      const std::string all = inForm(hyphenated, Form::utf16leMarked);
      EXPECT_GT(run.out.size(), 1000u);
      EXPECT_LT(run.out.size(), all.size());
      EXPECT_EQ(run.out, all.substr(0, run.out.size()));
    }
  }
}

std::string exported() { return runSyllabix({"--export-patterns"}).out; }

// The export as a PowerShell console shows it: its Latin-1 bytes read in
// code page 850 (the export holds no byte from 0x80 up but ä ö ü ß), with
// CR LF. PowerShell 5's > writes that in UTF-16LE with its mark, 7's in
// UTF-8 without one.
std::u32string shownInConsole(const std::string& export_) {
  std::u32string text;
  for (char c : export_) {
    switch (static_cast<unsigned char>(c)) {
      case 0xE4: text += U'\u00F5'; break;  // ä as õ
      case 0xF6: text += U'\u00F7'; break;  // ö as ÷
      case 0xFC: text += U'\u00B3'; break;  // ü as ³
      case 0xDF: text += U'\u2580'; break;  // ß as ▀
      case '\n': text += U"\r\n"; break;
      default:
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);
        text += static_cast<char32_t>(c);
    }
  }
  return text;
}

std::string powerShellCapture(const std::string& export_) { return utf16(U"\uFEFF" + shownInConsole(export_), false); }

std::string powerShell7Capture(const std::string& export_) {
  std::string bytes;
  for (char32_t c : shownInConsole(export_)) {
    char utf8[4];
    bytes.append(utf8, syllabix_utf8_encode(c, utf8));
  }
  return bytes;
}

// A mis-decoded capture is refused by the import with each character it
// would leave out and its count, and named by --check-patterns and -p, with
// the fix; Notepad's UTF-16 of the same export imports as the export.
TEST(PatternFileForms, APowerShellCaptureIsNamedAndNotImported) {
  const std::string set = exported();
  const std::string capture = writeTempFile("german.pat", powerShellCapture(set));
  const std::string out = capture + ".out";
  std::filesystem::remove(out);
  for (const std::string& from : {capture, std::string("-")}) {
    const Outcome imported = runSyllabix({"--import-patterns", from, "-o", out}, from == "-" ? testing::readFile(capture) : "");
    EXPECT_EQ(imported.status, 2);
    EXPECT_NE(imported.err.find("looks mis-decoded: its \xC3\xB7 \xC2\xB3 \xC3\xB5 \xE2\x96\x80 were \xC3\xB6 \xC3\xBC "
                                "\xC3\xA4 \xC3\x9F, read in code page 850"),
              std::string::npos)
        << imported.err;
    EXPECT_NE(imported.err.find("left out: \xC3\xB7 (U+00F7) 152, \xC2\xB3 (U+00B3) 166, \xC3\xB5 (U+00F5) 276, "
                                "\xE2\x96\x80 (U+2580) 64;"),
              std::string::npos)
        << imported.err;
    EXPECT_NE(imported.err.find("(in PowerShell: syllabix --export-patterns -o FILE, not > FILE)"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  const std::string warning = cli::formatted(cli::warningMisdecoded, capture.c_str(), "850", capture.c_str());
  const Outcome check = runSyllabix({"--check-patterns", capture});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out.substr(0, warning.size() + 1), warning + "\n");
  const Outcome hyphenated = runSyllabix({"-p", capture, "Gr\xC3\xBC\xC3\x9F" "e"});
  EXPECT_EQ(hyphenated.err.substr(0, warning.size() + 11), "syllabix: " + warning + "\n");

  // The same export saved by Notepad as "Unicode": read as its text.
  std::u32string latin1 = U"\uFEFF";
  for (char c : set) latin1 += c == '\n' ? std::u32string(U"\r\n") : std::u32string(1, static_cast<unsigned char>(c));
  const std::string notepad = writeTempFile("notepad.pat", utf16(latin1, false));
  const Outcome fixed = runSyllabix({"--import-patterns", notepad});
  EXPECT_EQ(fixed.status, 0) << fixed.err;
  EXPECT_EQ(fixed.out, set);
}

// PowerShell 7's capture, the same characters in UTF-8: refused by the
// import as PowerShell 5's is, and named by --check-patterns and -p with
// the same fix, not as a file to import.
TEST(PatternFileForms, APowerShell7CaptureIsNamedAndNotImported) {
  const std::string capture = writeTempFile("german7.pat", powerShell7Capture(exported()));
  const Outcome imported = runSyllabix({"--import-patterns", capture});
  EXPECT_EQ(imported.status, 2);
  EXPECT_NE(imported.err.find("looks mis-decoded: its \xC3\xB7 \xC2\xB3 \xC3\xB5 \xE2\x96\x80 were \xC3\xB6 \xC3\xBC "
                              "\xC3\xA4 \xC3\x9F, read in code page 850"),
            std::string::npos)
      << imported.err;
  const std::string warning = cli::formatted(cli::warningMisdecodedUtf8, capture.c_str(), "850", capture.c_str());
  const Outcome check = runSyllabix({"--check-patterns", capture});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out.substr(0, warning.size() + 1), warning + "\n");
  EXPECT_EQ(check.out.find("--import-patterns"), std::string::npos) << "an import that would fail is no fix";
  const Outcome hyphenated = runSyllabix({"-p", capture, "Gr\xC3\xBC\xC3\x9F" "e"});
  EXPECT_EQ(hyphenated.err.substr(0, warning.size() + 11), "syllabix: " + warning + "\n");
  EXPECT_EQ(hyphenated.err.find("--import-patterns"), std::string::npos);
}

// A word list for --exceptions in UTF-16 (either order, with CR LF) gives
// the patterns of the same list in UTF-8.
TEST(PatternFileForms, AWordListInUtf16IsReadAsItsText) {
  const std::string words = "Zu-cker\r\nStau-becken\r\nFu\xC3\x9F-ball\r\n";
  const std::string expected = runSyllabix({"--exceptions", writeTempFile("words.txt", words)}).out;
  ASSERT_NE(expected.find("\xDF"), std::string::npos);
  for (Form form : {Form::utf16leMarked, Form::utf16beMarked, Form::utf16le}) {
    const Outcome made = runSyllabix({"--exceptions", writeTempFile("words16.txt", inForm(words, form))});
    EXPECT_EQ(made.status, 0) << formNames[static_cast<int>(form)] << made.err;
    EXPECT_EQ(made.out, expected) << formNames[static_cast<int>(form)];
  }
}

// What is not text is refused as no pattern file; a UTF-8 mark is named.
TEST(PatternFileForms, AProgramIsRefusedAndAMarkIsNamed) {
  const std::string program = writeTempFile("program", "\x7F" "ELF\x01\x01\x01\0\0\0a1b\nc1d\n"s);
  const Outcome imported = runSyllabix({"--import-patterns", program});
  EXPECT_EQ(imported.status, 2);
  EXPECT_EQ(imported.err, "syllabix: Error: " + program + ": is not a text file (a control character 0x01 on line "
                          "1), so it holds no patterns\n");
  const std::string marked = writeTempFile("marked.pat", "\xEF\xBB\xBF" "a1b\nc1d\n");
  const Outcome check = runSyllabix({"--check-patterns", marked});
  EXPECT_NE(check.out.find(marked + ":1: outside the alphabet: a UTF-8 byte order mark (0xEF 0xBB 0xBF) at column "
                                    "1; the engine leaves the pattern \"a1b\" with the mark out\n"),
            std::string::npos)
      << check.out;
}

// A single TEXT that names a file (one dropped onto syllabix.exe) is
// hyphenated as text, with a hint to use -f.
TEST(TextArgument, ThatNamesAFileGetsAHint) {
  const std::string path = writeTempFile("Silbentrennung", "Kinder\n");
  const Outcome run = runSyllabix({path});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, runSyllabix({}, path).out + "\n");
  EXPECT_EQ(run.err, "syllabix: " + cli::formatted(cli::noteTextNamesFile, path.c_str(), path.c_str()) + "\n");
  EXPECT_EQ(runSyllabix({path, "Kinder"}).err, "");
}

}  // namespace
}  // namespace syllabix
