// The library's HTML filter: only the text of a page gets breaks, references of
// letters count as letters, links stay whole, and the output is the same
// for every way of cutting the page into reads, with the page given back
// byte for byte once the hyphens are deleted; invalid UTF-8 anywhere in the
// page stops it; its storage does not grow with the page.
#include "library/text/html_filter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/module_heap.h"
#include "tests/library/text/filter_harness.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/heap_checks.h"

namespace syllabix::library {
namespace {

using syllabix::testing::EngineTest;
using syllabix::testing::Filtered;
using syllabix::testing::TestRun;

// The page given in pieces of readBytes.
Filtered filteredPage(const TestRun& run, const std::string& page, std::size_t readBytes,
                      const std::string& hyphen = "|", TextEncoding encoding = TextEncoding::utf8,
                      const PageSettings& settings = PageSettings(), const FilterLimits& limits = FilterLimits()) {
  Filtered result;
  StringSink sink(result.output);
  if (settings.strip) {
    HtmlFilter filter(run.hyphenator().longestWord(), encoding, hyphen, settings, sink, limits);
    result.outcome = syllabix::testing::giveInPieces(filter, page, readBytes);
  } else {
    HtmlFilter filter(run.hyphenator(), encoding, hyphen, settings, sink, limits);
    result.outcome = syllabix::testing::giveInPieces(filter, page, readBytes);
  }
  return result;
}

std::string withoutString(const std::string& text, const std::string& hyphen) {
  std::string result;
  for (std::size_t p = 0;;) {
    const std::size_t found = text.find(hyphen, p);
    result.append(text, p, found == std::string::npos ? std::string::npos : found - p);
    if (found == std::string::npos) return result;
    p = found + hyphen.size();
  }
}

class HtmlFilterTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(run.ready());
  }
  // The run, made before the fixture counted the heap, goes back after it
  // counts again.
  void TearDown() override {
    EngineTest::TearDown();
    runStorage.reset();
  }
  // The page gives the output in one read and in reads of every size up
  // to its length.
  void expectEveryReadGives(const std::string& page, const std::string& expected,
                            const std::string& hyphen = "|", TextEncoding encoding = TextEncoding::utf8,
                            const PageSettings& settings = PageSettings()) {
    for (std::size_t readBytes = 1; readBytes <= page.size() + 1; ++readBytes) {
      Filtered result = filteredPage(run, page, readBytes, hyphen, encoding, settings);
      ASSERT_TRUE(result.ok()) << page;
      ASSERT_EQ(result.output, expected) << "reads of " << readBytes;
    }
  }
  std::unique_ptr<TestRun> runStorage = std::make_unique<TestRun>(4096);
  TestRun& run = *runStorage;
};

struct PageCase {
  const char* name;
  std::string expected;  // the output with '|' as the hyphen; the page is it without '|'
};

class PageCases : public HtmlFilterTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PageCases, BreakOnlyTheTextWhateverTheReads) {
  const std::string& expected = GetParam().expected;
  expectEveryReadGives(withoutString(expected, "|"), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Markup, PageCases,
    ::testing::Values(
        PageCase{"Attributes", "<p class=\"Silbentrennung\" title='Kinder > Hunde' lang=de>Sil|ben|tren|nung</p>"},
        PageCase{"AttributeWithoutQuotes", "<a href=Silbentrennung>Kin|der</a><a b\"c>Hun|de</a>"},
        PageCase{"NamedReferences", "&Uuml;ber|set|zung M&auml;d|chen Fu&szlig;|ball"},
        PageCase{"NumericReferences", "&#220;ber|set|zung &#xDC;ber|set|zung &#xdc;ber|set|zung &#228;r|ger"},
        PageCase{"OtherReferencesSeparate", "Kin|der&amp;Hun|de Kin|der&nbsp;Hun|de Kin|der&#160;Hun|de"},
        PageCase{"UnclosedReferenceIsNeverBroken", "&Uumlbersetzung &auml &#220ber|set|zung & Kin|der"},
        PageCase{"LongReferenceIsNeverBroken",
                 "&#x" + std::string(80, '0') + "abcdefabcdef; &" + std::string(70, 'a') + "bcdefgh; Kin|der"},
        PageCase{"Comments", "<!-- Silbentrennung -->Kin|der<!-->Hun|de<!--->Kin|der<!-- a --!>Hun|de<!---->Kin|der"},
        PageCase{"CommentsThatGoOn", "<!--!>Kinder-->Kin|der<!---!>Kinder--->Hun|de<!--!><script>Kinder-->Kin|der"
                                     "<!-- --!- Kinder -->Hun|de<!--<!-->Kin|der"},
        PageCase{"DoctypeAndBogusComments", "<!DOCTYPE html><?xml Silbentrennung?></ Silbentrennung>Kin|der"},
        PageCase{"CdataInHtmlIsABogusComment", "<![CDATA[ Silbentrennung > Kin|der ]]>Hun|de"},
        PageCase{"CdataInForeignContent",
                 "<svg><![CDATA[ Silbentrennung > Kinder ]]></svg>Kin|der<math><mi><![CDATA[ > Kinder ]]></mi>"
                 "</math><svg/><![CDATA[ > Kin|der<SVG><p><![CDATA[ > Hun|de<svg><foreignObject><p>Kin|der"
                 "</foreignObject><![CDATA[ > Kinder ]]></svg><![CDATA[ > Hun|de"},
        PageCase{"Script", "<script>var s = \"<p>Silbentrennung</p>\"; if (a</scripts) {}</script>Kin|der"},
        PageCase{"ScriptEscaped",
                 "<script><!--\ndocument.write(\"<script src=a.js></script>\");\nvar Silbentrennung = 1;\n//-->"
                 "</script>Kin|der"},
        PageCase{"ScriptEscapedEnds", "<script><!-- Kinder </script>Kin|der<script><!-- <scripts></script>Hun|de"},
        PageCase{"ScriptDoubleEscaped",
                 "<script>a<!--b<SCRIPT >c</script >Kinder--></Script>Kin|der<script><!--<script>--></script>Hun|de"
                 "<script><!--<script/></script/>Kinder--></script\n>Kin|der"},
        PageCase{"ScriptEscapesThatAreNot",
                 "<script><!--->Kinder</script>Kin|der<script><!-></script>Hun|de<script><! --></script>Kin|der"
                 "<script><!--<script>Kinder</script>--><!-- </script>Hun|de"},
        PageCase{"RawTextElements",
                 "<STYLE>p.Silbentrennung {}</Style >Kin|der<title>Silbentrennung</title><textarea>Kinder</textarea>"
                 "<noscript>Kinder</noscript><xmp>Kinder</xmp><iframe>Kinder</iframe>Hun|de"},
        PageCase{"Plaintext", "Kin|der<plaintext>Silbentrennung</plaintext> Kinder"},
        PageCase{"LessThanInTheText", "3 < 4 Kin|der <3 Hun|de"},
        PageCase{"TagsSeparateWords", "<b>Kin|der</b>gar|ten"},
        PageCase{"Links",
                 "https://de.wikipedia.org/wiki/Silbentrennung (www.Silbentrennung.de) info@silbentrennung.de, "
                 "mailto:info@kinder.de Kin|der"},
        PageCase{"LinksWithReferences",
                 "info&#64;kinder.de info&commat;kinder.de info&#x40kinder.de https&#58;//kinder.de "
                 "https:&#x2F;&sol;kinder.de www&#46;kinder.de &#119;ww.kinder.de Kin|der"},
        PageCase{"Utf8Text", "Stra|ße Fuß|ball Kin|der€Hun|de"}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

// What a page says about its text: the language of each element, the
// elements left alone, the author's own soft hyphens. Each case at every
// read size, and taken apart again by --strip.
struct RuleCase {
  const char* name;
  std::string expected;  // with '|' at each break; the page is it without '|'
  PageSettings settings = PageSettings();
};

PageSettings settingsWith(void (*change)(PageSettings&)) {
  PageSettings settings;
  change(settings);
  return settings;
}

// depth open divs.
std::string divs(int depth) {
  std::string open;
  for (int k = 0; k < depth; ++k) open += "<div>";
  return open;
}

class RuleCases : public HtmlFilterTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(RuleCases, BreakWhereTheAuthorWantsWhateverTheReads) {
  const RuleCase& c = GetParam();
  const std::string page = withoutString(c.expected, "|");
  expectEveryReadGives(page, c.expected, "|", TextEncoding::utf8, c.settings);
  // Hyphenated with &shy; and stripped again, the page comes back.
  PageSettings strip = c.settings;
  strip.strip = true;
  const Filtered hyphenated = filteredPage(run, page, 4096, "&shy;", TextEncoding::utf8, c.settings);
  if (page.find("\xC2\xAD") == std::string::npos && page.find("&shy") == std::string::npos &&
      page.find("&#") == std::string::npos) {
    expectEveryReadGives(hyphenated.output, page, "", TextEncoding::utf8, strip);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RuleCases,
    ::testing::Values(
        RuleCase{"LangOfTheElement", "<p lang=\"en\">Understanding international</p><p>Kin|der</p>"},
        RuleCase{"LangOfThePage", "<html lang=en><body><p>Kindergarten</p><p lang=de>Kin|der</p></body></html>"},
        RuleCase{"NestedLanguages",
                 "<div lang=\"en\"><p lang=\"de\">Kin|der</p>Kindergarten<span lang=DE-ch>Hun|de</span></div>Kin|der"},
        RuleCase{"XmlLangBeforeLang", "<div xml:lang=\"en\">Kindergarten<p xml:lang='de' lang='en'>Kin|der</p></div>"},
        RuleCase{"TagsThatAreNotGerman",
                 "<p lang=\"De-AT\">Kin|der</p><p lang=\"deu\">Kindergarten</p><p lang=\"\">Kinder</p><p lang>Kinder</p>"
                 "<p lang=\"en\" lang=\"de\">Kinder</p><p lang=gsw>Kinder</p><p lang=de/>Kinder</p>"},
        RuleCase{"SwissGermanWithTheSwissSet", "<p lang=gsw>Kin|der</p><p lang=gsw-CH>Kin|der</p>",
                 settingsWith([](PageSettings& s) { s.swissGerman = true; })},
        RuleCase{"AttributesSpacedAndOdd",
                 "<p lang = en >Kinder</p><p title=\"lang=de\" lang=en>Kinder</p><p data-lang=en>Kin|der</p>"
                 "<p\nlang\n=\n'en'\n>Kinder</p><p/lang=en>Kinder</p>"},
        RuleCase{"PageLanguageNotGerman", "<p>Kindergarten</p><p lang=de>Kin|der</p>",
                 settingsWith([](PageSettings& s) { s.german = false; })},
        RuleCase{"IgnoreLang", "<p lang=en>Kin|der</p><code>Kinder</code>",
                 settingsWith([](PageSettings& s) { s.anyLanguage = true; })},
        RuleCase{"ParagraphsCloseAsInABrowser",
                 "<div lang=en><p>Kinder<p lang=de>Kin|der<p>Kinder<div>Kinder</div></div>"
                 "<ul lang=en><li lang=de>Kin|der<li>Kinder</ul><dl lang=en><dt lang=de>Kin|der<dd>Kinder</dl>"},
        RuleCase{"TablesCloseAsInABrowser",
                 "<table lang=en><tr><td lang=de>Kin|der<td>Kinder<tr><th lang=de>Kin|der<td>Kinder"
                 "<tbody lang=de><tr><td>Kin|der</table>Kin|der<select lang=en><option lang=de>Kin|der"
                 "<option>Kinder<optgroup lang=de><option>Kin|der<optgroup><option>Kinder</select>"},
        RuleCase{"VoidAndRawTextElementsHoldNothing",
                 "<p lang=en>Kinder<br lang=de>Kinder<img lang=de src=x>Kinder<title lang=de>Kinder</title>Kinder</p>"},
        RuleCase{"EndTagsOfNoOpenElement", "<p lang=en>Kinder</span>Kinder</p></p>Kin|der</div>Hun|de"},
        RuleCase{"CodeAndItsKin",
                 "Kin|der <code>Kinder</code> <kbd>Kinder</kbd><samp>Kinder</samp><var>Kinder</var> "
                 "<CODE>Kinder <b>Kinder</b></CODE> Hun|de<pre>Kinder\n<i>Kinder</i></pre>Kin|der"},
        RuleCase{"MathAndSvg",
                 "<math><mi>Kinder</mi><mtext>Kinder</mtext></math><svg><text>Kinder</text>"
                 "<foreignObject><p>Kinder</p></foreignObject></svg>Kin|der<svg/>Hun|de<svg><p>Kin|der"},
        RuleCase{"ClassAtAnyDepth",
                 "<div class=\"a donthyphenate b\"><p>Kinder<span>Kinder<em>Kinder</em></span></p></div>Kin|der"
                 "<span class=donthyphenate>Kinder</span><p class=\"donthyphenatex\">Kin|der</p>"
                 "<p class=\"xdonthyphenate\">Kin|der</p><p class=\"\tdonthyphenate\n\">Kinder</p>"},
        RuleCase{"SkippedWhateverTheLanguage", "<div lang=en><code lang=de>Kinder</code></div><pre lang=de>Kinder</pre>"},
        RuleCase{"AuthorsSoftHyphens",
                 "Sil&shy;bentrennung Sil&#173;bentrennung Sil&#xAD;bentrennung Sil&#xad;bentrennung "
                 "Sil\xC2\xAD" "bentrennung Kin|der,Sil&shy;bentrennung-Kin|der &shy;Kinder Kinder&shy; Kin|der"},
        RuleCase{"SoftHyphenWordInReferences", "Sil&shy;ben&uuml;ber Kin|der &Uuml;ber&shy;setzung Hun|de"},
        RuleCase{"LinkAndSoftHyphen", "www.kin&shy;der.de Kin|der"},
        // "&shy" without its semicolon is one too, whatever follows, in the
        // text alone.
        RuleCase{"LegacySoftHyphen",
                 "Sil&shybentrennung Kinder&shy Kin|der &shyKinder Donau&shydampf&shy;schiff Kin|der&shx "
                 "<p title=\"&shyKinder\">Kin|der</p>Kinder&shy<b>Kin|der</b>"},
        RuleCase{"ReferencesInClassAndLang",
                 "<p class=\"dont&#104;yphenate\">Kinder</p><p class='&#x64;onthyphenate'>Kinder</p>"
                 "<p class=\"a&Tab;donthyphenate\">Kinder</p><p class=\"x&#32;donthyphenate&#9;b\">Kinder</p>"
                 "<p class=dont&#104yphenate>Kinder</p><p class=\"dont&amp;hyphenate\">Kin|der</p>"
                 "<p class=\"donthyphenate&shy\">Kin|der</p><p class=\"&#Tab;donthyphenate\">Kin|der</p>"
                 "<p class=\"&#x;donthyphenate\">Kin|der</p><p class=\"&#0;donthyphenate\">Kin|der</p>"
                 "<p lang=\"&#101;n\">Kinder</p><p lang=\"e&#x6E\">Kinder</p><div lang=en><p lang=\"&#100;e\">Kin|der</p>"
                 "<p lang=\"d&#101-AT\">Kin|der</p><p lang=\"de&amp;\">Kinder</p><p lang=&#x64;&#x65;>Kin|der</p></div>"},
        // Headings close each other as in a browser: a heading start tag the
        // heading that is the current node, a heading end tag any heading.
        RuleCase{"HeadingsCloseEachOther",
                 "<h2 lang=en>Kinder<h3>Kin|der</h3>Kin|der<h4 lang=en>Kinder</h5>Kin|der"
                 "<h1 lang=en>Kinder<b><h2>Kinder</h2>Kinder</b></h1>Kin|der"},
        // A select's contents as Chromium reads them: elements of every
        // kind, end tags that close nothing outside it, another select or
        // an input that closes it, an option that closes only the current
        // option.
        RuleCase{"SelectContents",
                 "<p lang=en>Kinder<select lang=de><b>Kin|der</b><option>Kin|der<p>Kin|der</p></select>Kinder</p>"
                 "<div lang=en><select lang=de><option>Kin|der</div>Kin|der<select>Kinder</select>Kinder</div>"
                 "<select lang=en><input>Kin|der<select><option lang=en><b>Kinder<option>Kinder</select>Kin|der"
                 "<select lang=en><optgroup lang=de><option>Kin|der<optgroup><option>Kinder<hr>Kinder</select>Kin|der"},
        // The end tag of a row, section or table closes the cell left open.
        RuleCase{"CellEndTagsLeftOut",
                 "<table lang=en><tr><td>Kinder<td>Kinder</tr></table>Kin|der<table><tr><td lang=en>Kinder</table>"
                 "Kin|der<table><tr><td><p lang=en>Kinder</tbody>Kin|der</table>Kin|der"},
        // Table parts straight in a template are kept; fostered elements are
        // closed by the table parts after them and reopened for the text;
        // an object popped by the table's end keeps its formatting; a table
        // straight in a table ends it.
        RuleCase{"TemplatesAndTableParts",
                 "<template><td lang=en>Kinder</td><td>Kin|der</td></template>Kin|der<tr lang=en>Kin|der"
                 "<table><code lang=de><td></tr>Kinder</table>Kinder</code>Kin|der"
                 "<table><strong lang=fr><table></table><td>Kinder</strong>Kin|der"
                 "<table><b lang=en><caption></caption>Kinder</table>Kinder</b>Kin|der"
                 "<table><object><s lang=en></table>Kinder"},
        // The adoption agency's limits: of the formatting elements between,
        // the three nearest the block are reopened; eight rounds at most.
        RuleCase{"AdoptionAgencyLimits",
                 "<b><em lang=en><i><s><u><div>Kinder</b>Kin|der</div>Kin|der</u></s></i>"
                 "<b lang=en>" + divs(7) + "Kinder</b>Kin|der</div></div></div></div></div></div></div>Kin|der"},
        RuleCase{"AdoptionAgencyStopsAfterEightRounds",
                 "<b lang=en>" + divs(8) + "Kinder</b>Kinder</div></div></div></div></div></div></div></div>Kinder"},
        RuleCase{"LanguageTheAdoptionAgencyMayTakeAway",
                 "<div lang=en><b><i lang=de><s><u><em><p>Kinder</b>Kinder</p></em></u></s></i></div>Kin|der"
                 "<div lang=en><b><i lang=de><s><u><p>Kin|der</b>Kin|der</p></u></s></i></div>Kin|der"},
        RuleCase{"LanguageAFormattingElementMayBringBack",
                 "<u lang=fr><b lang=de><li>Kinder</u>Kin|der</b><a lang=en><small lang=de><p>Kinder<a>Kin|der"},
        // As a browser's tree builder: formatting elements reopened, blocks
        // moved out of a formatting element that ends, table parts outside a
        // table ignored, text of a table outside its cells put before it.
        RuleCase{"FormattingElementsReopened",
                 "<p><code>Kinder</p><p>Kinder</code>Kin|der<p><b lang=en>x</p><p>Kinder</b>Kin|der"
                 "<td><i class=donthyphenate>x</td><p>Kinder</i><a lang=en>x<a>Kin|der</a>"},
        RuleCase{"BlocksMovedOutOfFormatting", "<b lang=en><p>Kinder</b>Kin|der</p><em lang=en><div>x</em>Kin|der"},
        RuleCase{"TablePartsAndFosterParenting",
                 "<tr lang=en><td lang=en>Kin|der</td></tr><caption lang=en>Kin|der<div lang=en><table lang=de>"
                 "Kinder<tr><td>Kin|der</td></tr></table></div></body>Kin|der<div lang=en></body>Kinder"},
        RuleCase{"DeeperThan256Elements",
                 divs(300) + "<code>Kinder</code><span lang=en>Kinder</span>Kin|der"},
        // XHTML is tokenized as XML: markup ends where XML ends it.
        RuleCase{"XhtmlDoctypeWithSubset",
                 "<!DOCTYPE html [<!ENTITY % Kinder \"Kinder\"> %Kinder; <!-- it's > Kinder --> <?x > Kinder ?>"
                 "<!ATTLIST p title CDATA \"Kinder>\">]><html><p>Kin|der</p></html>",
                 settingsWith([](PageSettings& s) { s.xml = true; })},
        RuleCase{"XhtmlDoctypeQuotedString",
                 "<!DOCTYPE html SYSTEM \"a>Kinder.dtd\"><html><p>Kin|der</p></html>",
                 settingsWith([](PageSettings& s) { s.xml = true; })},
        RuleCase{"XhtmlProcessingInstructionsAndComments",
                 "<?xml-stylesheet href=\"a>Kinder.css\"?><html><?x a > Kinder ?><p>Kin|der<!-->Kinder -->"
                 "<!--->Kinder --><!-- --!> Kinder -->Hun|de</p></html>",
                 settingsWith([](PageSettings& s) { s.xml = true; })},
        RuleCase{"XhtmlCdataAndRawTextElements",
                 "<html><p>Kin|der<![CDATA[Kinder > Kinder]]>Hun|de<script>a<![CDATA[</script> Kinder]]></script>"
                 "<style><!-- Kinder --></style><title>Kinder<![CDATA[</title>]]></title><br></br>Kin|der</p></html>",
                 settingsWith([](PageSettings& s) { s.xml = true; })}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

// A page's soft hyphens, in each form, in Latin-1 too.
TEST_F(HtmlFilterTest, SoftHyphensInLatin1KeepTheirWord) {
  expectEveryReadGives("Sil\xAD" "bentrennung Stra\xDF" "e", "Sil\xAD" "bentrennung Stra|\xDF" "e", "|",
                       TextEncoding::latin1);
}

// --strip takes out soft hyphens of the text in every form, or the given
// string where it begins in the text, and nothing else.
TEST_F(HtmlFilterTest, StripTakesOutOnlyTheHyphensOfTheText) {
  PageSettings strip;
  strip.strip = true;
  expectEveryReadGives("<p title=\"a&shy;b&shyc\">Kin&shy;der Kin&#173;der Kin&#xAD;der Kin\xC2\xAD" "der Kin&shyder</p>"
                       "<!-- &shy; --><script>a&shy;b</script>&amp;shy; &sh; &shy",
                       "<p title=\"a&shy;b&shyc\">Kinder Kinder Kinder Kinder Kinder</p><!-- &shy; --><script>a&shy;b</script>"
                       "&amp;shy; &sh; ",
                       "", TextEncoding::utf8, strip);
  expectEveryReadGives("Kin<wbr>der <p title=\"<wbr>\">Hun<wbr>de</p> Kin&shy;der",
                       "Kinder <p title=\"<wbr>\">Hunde</p> Kin&shy;der", "<wbr>", TextEncoding::utf8, strip);
  expectEveryReadGives("Kin\xAD" "der &shy;", "Kinder ", "", TextEncoding::latin1, strip);
  // A string that overlaps itself, matched leftmost.
  expectEveryReadGives("a---b--c-", "a-bc-", "--", TextEncoding::utf8, strip);
}

// Random pages of markup pieces: whatever the tokenizer makes of them, the
// output is the same for every read size and gives the page back once the
// hyphens are deleted.
TEST_F(HtmlFilterTest, RandomMarkupComesBackWhateverTheReads) {
  static const std::vector<std::string> pieces = {
      "<", ">", "</", "&", "&#", "&#x", ";", "-", "--", "!", "<!--", "-->", "<![CDATA[", "]]>", "<script>",
      "</script", "<title>", "</title>", "<plaintext>", "=", "\"", "'", " ", "\n", "Kinder", "Silbentrennung",
      "\xE4", "&auml;", "&#228;", "&#xE4;", "@", "://", "www.", "?", "0", "a", "\xA0", std::string(1, '\0'),
      "<p lang=en>", "<div lang=\"de\">", "</p>", "</div>", "<code>", "</code>", "<svg>", "</svg>",
      "<b class=donthyphenate>", "</b>", "&shy;", "\xAD", "<li>", "<br>"};
  std::mt19937 random(2026);
  for (int round = 0; round < 300; ++round) {
    std::string page;
    const std::size_t count = random() % 60;
    for (std::size_t k = 0; k < count; ++k) page += pieces[random() % pieces.size()];
    const Filtered whole = filteredPage(run, page, page.size() + 1, "|", TextEncoding::latin1);
    ASSERT_TRUE(whole.ok()) << page;
    ASSERT_EQ(withoutString(whole.output, "|"), page);
    for (std::size_t readBytes : {1u, 2u, 3u, 7u}) {
      ASSERT_EQ(filteredPage(run, page, readBytes, "|", TextEncoding::latin1).output, whole.output)
          << "round " << round << ", reads of " << readBytes << ": " << page;
    }
  }
}

TEST_F(HtmlFilterTest, Latin1PagesAreBytes) {
  expectEveryReadGives("<p title=\"Stra\xDF" "e\">Stra\xDF" "e &Uuml;bersetzung</p>",
                       "<p title=\"Stra\xDF" "e\">Stra|\xDF" "e &Uuml;ber|set|zung</p>", "|", TextEncoding::latin1);
}

TEST_F(HtmlFilterTest, HyphenIsWrittenAsItIs) {
  EXPECT_EQ(filteredPage(run, "<p>Kinder</p>", 4096, "&shy;").output, "<p>Kin&shy;der</p>");
  EXPECT_EQ(filteredPage(run, "<p>Kinder</p>", 4096, "<wbr>").output, "<p>Kin<wbr>der</p>");
  EXPECT_EQ(filteredPage(run, "<p>Kinder</p>", 4096, "\xC2\xAD").output, "<p>Kin\xC2\xAD" "der</p>");
}

// The test pages: the same output for reads of 1 to 64 bytes and whole,
// the page itself once the hyphens are deleted, and breaks in it.
TEST_F(HtmlFilterTest, TestPagesComeBackByteForByte) {
  const std::filesystem::path pages = std::filesystem::path(SYLLABIX_SOURCE_DIR) / "tests/data/html";
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(pages)) {
    const std::string page = syllabix::testing::readFile(entry.path().string());
    Filtered whole = filteredPage(run, page, page.size() + 1, "&shy;");
    ASSERT_TRUE(whole.ok()) << entry.path();
    EXPECT_EQ(withoutString(whole.output, "&shy;"), page) << entry.path();
    EXPECT_GT(whole.output.size(), page.size() + 100) << entry.path();
    for (std::size_t readBytes = 1; readBytes <= 64; ++readBytes) {
      ASSERT_EQ(filteredPage(run, page, readBytes, "&shy;").output, whole.output) << entry.path() << readBytes;
    }
    ++count;
  }
  EXPECT_GE(count, 3);
}

// Invalid UTF-8 is refused wherever it stands, markup included, with its
// offset; nothing of the read that holds it is written.
TEST_F(HtmlFilterTest, InvalidUtf8AnywhereIsRefused) {
  const std::string first = "<p>Kinder</p>\n";
  for (const std::string& rest : {std::string("<p title=\"\xFF\">"), std::string("<!-- \xC0\xAF -->"),
                                  std::string("<script>\xED\xA0\x80</script>")}) {
    const std::size_t offset = first.size() + rest.find_first_of("\xFF\xC0\xED\xE2");
    const unsigned char byte = static_cast<unsigned char>(rest[rest.find_first_of("\xFF\xC0\xED\xE2")]);
    Filtered whole = filteredPage(run, first + rest, 4096);
    Filtered inReads = filteredPage(run, first + rest, first.size(), "|", TextEncoding::utf8, PageSettings(),
                                    FilterLimits{first.size()});
    for (const Filtered* result : {&whole, &inReads}) {
      EXPECT_EQ(result->outcome.kind, FilterEnd::invalidUtf8) << rest;
      EXPECT_EQ(result->outcome.offset, offset) << rest;
      EXPECT_EQ(result->outcome.byte, byte) << rest;
    }
    EXPECT_EQ(whole.output, "");
    EXPECT_EQ(inReads.output, "<p>Kin|der</p>\n");
  }
  // A character cut short by the end of the page.
  Filtered cutShort = filteredPage(run, first + "Hunde \xE2\x82", 4096);
  EXPECT_EQ(cutShort.outcome.kind, FilterEnd::invalidUtf8);
  EXPECT_EQ(cutShort.outcome.offset, 20u);
  EXPECT_EQ(cutShort.outcome.byte, 0xE2);
}

// A run of text without white space longer than longestWord gets no
// break; one of exactly that length is hyphenated.
TEST_F(HtmlFilterTest, RunTooLongToHoldGetsNoBreak) {
  TestRun shortRuns(20);
  ASSERT_TRUE(shortRuns.ready());
  const std::string fits = "Kinder,Hunde,Kinder,";  // 20 bytes
  const std::string page = "<p>" + fits + " " + fits + "K</p>";
  for (std::size_t readBytes : {1u, 7u, 4096u}) {
    EXPECT_EQ(filteredPage(shortRuns, page, readBytes).output,
              "<p>Kin|der,Hun|de,Kin|der, " + fits + "K</p>")
        << readBytes;
  }
}

// Storage is fixed by the limits: the same peak for a short and a long page
// of every shape, and each page comes back whole.
TEST_F(HtmlFilterTest, PageStorageDoesNotGrowWithThePage) {
  TestRun run(1024);
  ASSERT_TRUE(run.ready());
  // The automaton a long input brings is the run's, as its trie is: taken
  // before the filter's storage is counted.
  run.expectText(Hyphenator::streamBytesKnown);
  struct Shape {
    const char* name;
    std::string opening;
    std::string unit;
  };
  const std::vector<Shape> shapes = {
      {"paragraphs", "", "<p class=\"x\">Silbentrennung &Uuml;bersetzung</p>\n"},
      {"one run", "<p>", "Kinder,&auml;"},
      {"attribute", "<p title=\"", "Kinder "},
      {"comment", "<!--", "Kinder "},
      {"script", "<script>", "Kinder "},
      {"reference", "&#x", "0"},
      {"named reference", "&", "a"},
      {"elements never closed", "", "<div lang=en><span class=donthyphenate>Kinder "},
  };
  for (const Shape& shape : shapes) {
    const auto peaks = syllabix::testing::storagePeaks(shape.opening, shape.unit, [&](const std::string& page) {
      const Filtered whole =
          filteredPage(run, page, SIZE_MAX, "&shy;", TextEncoding::utf8, PageSettings(), FilterLimits{4096});
      EXPECT_TRUE(whole.ok());
      EXPECT_TRUE(withoutString(whole.output, "&shy;") == page) << shape.name;
    });
    EXPECT_EQ(peaks.shortInput, peaks.longInput) << shape.name;
  }
}

// Each request refused in turn: outOfMemory, and every block back.
TEST_F(HtmlFilterTest, RefusedPageStorageLeavesNoBlockBehind) {
  const std::string page = "<p>Silbentrennung &Uuml;bersetzung</p>";
  const auto filterPage = [&] {
    TestRun run(4096);
    return run.ready() ? filteredPage(run, page, 16).outcome.kind : FilterEnd::outOfMemory;
  };
  syllabix::testing::refuseEachRequest(filterPage, [&](FilterEnd end, syllabix::testing::RefusedRequest refused) {
    EXPECT_EQ(end, refused.reached ? FilterEnd::outOfMemory : FilterEnd::done);
  });
}

// The word rule: ẞ is a letter as ß is, in the text and as a reference,
// and is written back as it came.
TEST_F(HtmlFilterTest, CapitalSharpSCountsAsSharpS) {
  expectEveryReadGives("<p>Stra\xC3\x9F" "e Stra\xE1\xBA\x9E" "e Stra&#x1E9E;e</p>",
                       "<p>Stra|\xC3\x9F" "e Stra|\xE1\xBA\x9E" "e Stra|&#x1E9E;e</p>");
}

// A page stripped with a string longer than a reference is refused.
TEST_F(HtmlFilterTest, StripStringLongerThanAReferenceIsRefused) {
  PageSettings strip;
  strip.strip = true;
  EXPECT_EQ(filteredPage(run, "<p>Kinder</p>", 4096, std::string(65, '-'), TextEncoding::utf8, strip).outcome.kind,
            FilterEnd::stripHyphenTooLong);
  EXPECT_TRUE(filteredPage(run, "<p>Kinder</p>", 4096, std::string(64, '-'), TextEncoding::utf8, strip).ok());
}

// Read in the charset it declares: the head waits for the prescan and
// goes first, whatever the gives; the hyphen is written in the page's
// charset; a charset the filter does not read, or a hyphen it can't show,
// ends it before anything is written.
TEST_F(HtmlFilterTest, PageInTheCharsetItDeclares) {
  const auto throughPage = [&](const std::string& page, std::size_t giveBytes, const std::string& hyphen,
                               bool declaresLatin1 = false) {
    Filtered result;
    StringSink sink(result.output);
    PageFilter filter(&run.hyphenator(), 4096, TextEncoding::utf8, true, hyphen, PageSettings(), sink);
    result.outcome = syllabix::testing::giveInPieces(filter, page, giveBytes);
    if (declaresLatin1) {
      EXPECT_EQ(filter.encoding(), TextEncoding::latin1);
      EXPECT_EQ(filter.declaredLabel(), "iso-8859-1");  // as the prescan lowers it
    }
    return result;
  };
  const std::string head = "<meta charset=ISO-8859-1><p>Stra\xDF" "e</p>";
  const std::string page = head + std::string(1500, ' ') + "<p>Kinder</p>";
  for (std::size_t giveBytes : {1u, 7u, 1024u, 4096u}) {
    const Filtered result = throughPage(page, giveBytes, "\xC2\xAD", true);
    ASSERT_TRUE(result.ok()) << giveBytes;
    EXPECT_EQ(result.output, "<meta charset=ISO-8859-1><p>Stra\xAD\xDF" "e</p>" + std::string(1500, ' ') +
                                 "<p>Kin\xAD" "der</p>")
        << giveBytes;
  }
  const Filtered unknown = throughPage("<meta charset=koi8-r><p>Kinder</p>", 4096, "&shy;");
  EXPECT_EQ(unknown.outcome.kind, FilterEnd::unknownPageCharset);
  EXPECT_EQ(unknown.outcome.label, "koi8-r");
  EXPECT_EQ(unknown.output, "");
  const Filtered arrow = throughPage(page, 4096, "\xE2\x86\x92");
  EXPECT_EQ(arrow.outcome.kind, FilterEnd::hyphenNotInPageCharset);
  EXPECT_EQ(arrow.outcome.label, "iso-8859-1");
  EXPECT_EQ(arrow.output, "");
}

}  // namespace
}  // namespace syllabix::library
