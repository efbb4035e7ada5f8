// The table of runtime error texts and RuntimeErrorText.
#include "core/error_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/errors.h"

namespace zarvo {
namespace {

// strstr is a case-sensitive substring search, so each expected word must match the table's
// capitalisation exactly.
bool Mentions(const char* text, const char* word) { return std::strstr(text, word) != nullptr; }

TEST(ErrorTexts, TableIsSortedWithoutDuplicates) {
  // Counting with sizeof only works because kErrorTexts is an array rather than a pointer.
  const size_t n = sizeof(kErrorTexts) / sizeof(kErrorTexts[0]);
  ASSERT_GT(n, 1u);
  // A strictly rising order also rules out duplicate codes, since two equal codes next to each
  // other would fail EXPECT_LT.
  for (size_t i = 1; i < n; ++i)
    EXPECT_LT(kErrorTexts[i - 1].code, kErrorTexts[i].code) << "row " << i;
}

TEST(ErrorTexts, EveryRowHasAText) {
  for (const ErrorText& e : kErrorTexts) {
    ASSERT_NE(e.text, nullptr) << e.code;
    EXPECT_GT(std::strlen(e.text), 0u) << e.code;
    EXPECT_GT(e.code, 0) << e.text;
    // Subsystem, a colon, then what went wrong.
    EXPECT_NE(std::strchr(e.text, ':'), nullptr) << e.code;
  }
}

TEST(ErrorTexts, KnownCodesNameTheirSubsystem) {
  EXPECT_TRUE(Mentions(RuntimeErrorText(101), "Text"));
  EXPECT_TRUE(Mentions(RuntimeErrorText(300), "Sprite"));
  EXPECT_TRUE(Mentions(RuntimeErrorText(301), "Sprite"));
  EXPECT_TRUE(Mentions(RuntimeErrorText(502), "Image"));
  EXPECT_TRUE(Mentions(RuntimeErrorText(506), "Image"));
  EXPECT_TRUE(Mentions(RuntimeErrorText(1002), "Bitmap"));
  EXPECT_TRUE(Mentions(RuntimeErrorText(1511), "Display"));
  EXPECT_TRUE(Mentions(RuntimeErrorText(1514), "Display"));
  EXPECT_TRUE(Mentions(RuntimeErrorText(3004), "Sound"));
  EXPECT_TRUE(Mentions(RuntimeErrorText(3504), "Music"));
  EXPECT_TRUE(Mentions(RuntimeErrorText(4001), "Input"));
  EXPECT_TRUE(Mentions(RuntimeErrorText(5103), "Memory block"));
  EXPECT_TRUE(Mentions(RuntimeErrorText(7007), "3D object"));
  EXPECT_TRUE(Mentions(RuntimeErrorText(7013), "Terrain"));
  EXPECT_TRUE(Mentions(RuntimeErrorText(7203), "Camera"));
  EXPECT_TRUE(Mentions(RuntimeErrorText(7303), "Light"));
  EXPECT_TRUE(Mentions(RuntimeErrorText(7801), "Vector"));
  EXPECT_TRUE(Mentions(RuntimeErrorText(7802), "Matrix"));
  EXPECT_TRUE(Mentions(RuntimeErrorText(8213), "File"));
  EXPECT_TRUE(Mentions(RuntimeErrorText(9706), "3D object"));
}

TEST(ErrorTexts, UnsupportedCommandCode) {
  EXPECT_TRUE(Mentions(RuntimeErrorText(116), "not supported"));
}

// EXPECT_STREQ compares contents, so every code in the table must return exactly its own row's
// text.
TEST(ErrorTexts, LookupMatchesTheTable) {
  for (const ErrorText& e : kErrorTexts) EXPECT_STREQ(RuntimeErrorText(e.code), e.text);
}

TEST(ErrorTexts, UnknownCodesGiveAnEmptyText) {
  // These include zero, negative numbers and codes in the gaps between listed ones, such as 503
  // next to 502 and 506, and every one of them must give a non-null empty string.
  for (int code : {0, -1, 1, 99999, 1303, 503, 7004, 7204, 7304, -301}) {
    const char* text = RuntimeErrorText(code);
    ASSERT_NE(text, nullptr) << code;
    EXPECT_EQ(std::string(text), "") << code;
  }
}

}  // namespace
}  // namespace zarvo
