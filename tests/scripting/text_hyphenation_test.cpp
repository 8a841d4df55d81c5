#include "scripting/text_hyphenation.h"

#include <gtest/gtest.h>

#include "engine/module_heap.h"
#include "tests/support/engine_fixture.h"

namespace syllabix {
namespace {

using testing::EngineTest;

TEST_F(EngineTest, BuiltinSetHyphenatesAText) {
  TextHyphenation result = hyphenateText("Silbentrennung, bitte.");
  ASSERT_EQ(result.resultCode, 0);
  EXPECT_STREQ(result.text, "Sil+ben+tren+nung, bit+te.");
  releaseBlock(result.text);
}

}  // namespace
}  // namespace syllabix
