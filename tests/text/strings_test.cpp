/*
 * Tests the text module's string commands against literal expected outputs, mostly without a
 * device. Most commands take C strings, and null input is expected to act like empty text. The
 * token test needs Constructor first and Destructor at the end, because FirstToken stores its text
 * and position for the NextToken calls that follow. The allocation test installs an ErrorRecord as
 * the error handler and removes it afterwards, so later tests are not left with that handler.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core/coredata.h"
#include "core/errors.h"
#include "text/module.h"

namespace zarvo::text {
namespace {

TEST(TextStrings, NumberFormatting) {
  // BinaryText always yields a percent sign and 32 digits, zero-padded: 5 is 101 after 29 zeros,
  // and negatives show their two's-complement bits.
  EXPECT_EQ(std::string(BinaryText(5)), "%" + std::string(29, '0') + "101");
  EXPECT_EQ(std::string(BinaryText(-1)), "%" + std::string(32, '1'));
  EXPECT_EQ(std::string(BinaryText(INT_MIN)), "%1" + std::string(31, '0'));
  EXPECT_EQ(std::string(HexText(0)), "0");
  EXPECT_EQ(std::string(HexText(0xBEEF)), "BEEF");
  // HexText does not pad positive values, but -2 shows as the full 32-bit pattern FFFFFFFE.
  EXPECT_EQ(std::string(HexText(-2)), "FFFFFFFE");
  EXPECT_EQ(std::string(NumberToText(42)), "42");
  EXPECT_EQ(std::string(NumberToText(-7)), "-7");
  EXPECT_EQ(std::string(NumberToText(0.5f)), "0.5");
  // The float overload shows more digits: 0.1f prints its stored value 0.10000000149, while the
  // double 0.1 prints as 0.1.
  EXPECT_EQ(std::string(NumberToText(0.1f)), "0.10000000149");
  EXPECT_EQ(std::string(NumberToText(0.1)), "0.1");
  EXPECT_EQ(std::string(NumberToText(1e300)), "1e+300");
  EXPECT_EQ(std::string(CharacterText('A')), "A");
  EXPECT_EQ(std::string(CharacterText(0x141)), "A");  // the low byte
  // Character 0 yields empty text rather than a one-byte string.
  EXPECT_EQ(std::string(CharacterText(0)), "");
}

// Counts larger than the text give the whole text and negative counts give empty text. CharacterAt
// positions are 1-based, so position 0 and positions past the end give empty text.
TEST(TextStrings, SlicesAndTheirBounds) {
  // Every call runs while the array is built, before any expectation is checked; what names the
  // failing case.
  struct Case {
    const char* what;
    std::string got, expected;
  } cases[] = {
      {"leading 5 of abc", std::string(LeadingText("abc", 5)), "abc"},
      {"leading 2", std::string(LeadingText("abc", 2)), "ab"},
      {"leading 0", std::string(LeadingText("abc", 0)), ""},
      {"leading -3", std::string(LeadingText("abc", -3)), ""},
      {"leading of null", std::string(LeadingText(nullptr, 2)), ""},
      {"trailing 0", std::string(TrailingText("abc", 0)), ""},
      {"trailing 2", std::string(TrailingText("abc", 2)), "bc"},
      {"trailing 9", std::string(TrailingText("abc", 9)), "abc"},
      {"trailing -1", std::string(TrailingText("abc", -1)), ""},
      {"character at 2", std::string(CharacterAt("abc", 2)), "b"},
      {"character at 0", std::string(CharacterAt("abc", 0)), ""},
      {"character at 4", std::string(CharacterAt("abc", 4)), ""},
      {"character at -1", std::string(CharacterAt("abc", -1)), ""},
      {"character at in null", std::string(CharacterAt(nullptr, 1)), ""},
      {"blank 3", std::string(BlankText(3)), "   "},
      {"blank -1", std::string(BlankText(-1)), ""},
      {"reversed", std::string(ReversedText("abc")), "cba"},
      {"reversed null", std::string(ReversedText(nullptr)), ""},
      {"lower", std::string(LowerCaseText("AbC1")), "abc1"},
      {"upper", std::string(UpperCaseText("AbC1")), "ABC1"},
      {"upper null", std::string(UpperCaseText(nullptr)), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(TextStrings, SearchesLengthsAndComparisons) {
  EXPECT_EQ(TextLength("abc"), 3);
  EXPECT_EQ(TextLength(nullptr), 0);
  // FindSubstring takes the needle first and returns a 1-based position, with 0 for not found: bc
  // in abcbc is found at its first match, 2, and the empty needle matches at 1.
  EXPECT_EQ(FindSubstring("z", "abc"), 0);
  EXPECT_EQ(FindSubstring("bc", "abcbc"), 2);
  EXPECT_EQ(FindSubstring("", "abc"), 1);
  EXPECT_EQ(FindSubstring("a", nullptr), 0);
  EXPECT_EQ(FindCharacter("b", "abcb"), 2);
  EXPECT_EQ(FindLastCharacter("bx", "abcb"), 4);  // the first character of the first text
  // An empty or null first argument finds nothing.
  EXPECT_EQ(FindCharacter("z", "abc"), 0);
  EXPECT_EQ(FindCharacter("", "abc"), 0);
  EXPECT_EQ(FindLastCharacter(nullptr, "abc"), 0);
  EXPECT_EQ(TextsEqual("abc", "abc"), 1);
  EXPECT_EQ(TextsEqual("abc", "ABC"), 0);
  // Null compares equal to empty text, and the comparison is case-sensitive.
  EXPECT_EQ(TextsEqual(nullptr, ""), 1);
  EXPECT_FLOAT_EQ(TextToFloat("  2.5xyz"), 2.5f);
  EXPECT_FLOAT_EQ(TextToFloat(nullptr), 0.0f);
  // TextToInteger returns a 64-bit value and stops at the first non-digit; text that does not
  // start with a number gives 0.
  EXPECT_EQ(TextToInteger("-9000000000 apples"), -9000000000LL);
  EXPECT_EQ(TextToInteger("x1"), 0);
  EXPECT_EQ(TextToInteger(nullptr), 0);
}

TEST(TextStrings, AppendText) {
  std::string target = "ab";
  // AppendText returns one more than the appended length: 4 for the three characters of cde, and 1
  // for null, which leaves the target untouched.
  EXPECT_EQ(AppendText("cde", target), 4);
  EXPECT_EQ(target, "abcde");
  EXPECT_EQ(AppendText(nullptr, target), 1);
  EXPECT_EQ(target, "abcde");
}

TEST(TextStrings, HugeBlankTextIsAnAllocationError) {
  ErrorRecord errors;
  zarvo::SetErrorHandler(&errors);
  // INT_MAX blanks cannot be allocated, so empty text is returned and error code 101 is recorded,
  // with no exception escaping.
  EXPECT_EQ(std::string(BlankText(INT_MAX)), "");
  EXPECT_EQ(errors.code, 101);
  zarvo::SetErrorHandler(nullptr);
}

TEST(TextStrings, Tokens) {
  ASSERT_TRUE(Constructor());
  EXPECT_EQ(std::string(NextToken(",")), "");  // nothing to tokenise yet
  // Runs of delimiters are skipped, so leading, doubled and trailing commas produce no empty
  // tokens; after the last token NextToken keeps returning empty text.
  EXPECT_EQ(std::string(FirstToken(",,one, two,,three,", ", ")), "one");
  EXPECT_EQ(std::string(NextToken(", ")), "two");
  EXPECT_EQ(std::string(NextToken(",")), "three");
  EXPECT_EQ(std::string(NextToken(",")), "");
  EXPECT_EQ(std::string(NextToken(",")), "");
  EXPECT_EQ(std::string(FirstToken("a=b;c", "=")), "a");
  EXPECT_EQ(std::string(NextToken(";")), "b");  // delimiters may change between calls
  EXPECT_EQ(std::string(NextToken(";")), "c");
  // Null text, or text made only of delimiters, gives no token; a null delimiter set returns the
  // whole text as one token.
  EXPECT_EQ(std::string(FirstToken(nullptr, ",")), "");
  EXPECT_EQ(std::string(FirstToken(",,,", ",")), "");
  EXPECT_EQ(std::string(FirstToken("whole", nullptr)), "whole");
  Destructor();
}

}  // namespace
}  // namespace zarvo::text
