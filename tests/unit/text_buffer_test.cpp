/*
 * Checks how a fixed-capacity text buffer stores strings, cuts them at its end and reports what it
 * did. A table of append sequences runs through one parameterized test, which compares each return
 * value and then the final text, terminator and used count. Separate tests cover bounded reads,
 * refused appends, reset and the overflow check. Each buffer is created and freed within its own
 * test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "loggers/text_buffer.h"

namespace {

struct Append {
  const char* text;
  int limit;  // -1: TextBufferAppend, else TextBufferAppendN with this n
  // Bytes written, terminator included when one is stored: "abc" gives 4 with room to spare, but 3
  // at capacity 3.
  int result;
};

struct AppendCase {
  // Also becomes the test's name suffix, so it must be unique and hold only characters googletest
  // accepts there.
  const char* name;
  std::uint32_t capacity;
  std::vector<Append> appends;
  std::string stored;
  // Compared only when the text ends before the capacity; a full buffer has no byte left to look
  // at.
  bool terminated;
  // Text length plus one, even if no terminator was stored: "abcd" cut at capacity 4 gives 5.
  std::uint32_t used;
};

void PrintTo(const AppendCase& c, std::ostream* os) { *os << c.name; }

class TextBufferAppends : public ::testing::TestWithParam<AppendCase> {};

TEST_P(TextBufferAppends, StoreCutAndReport) {
  const AppendCase& c = GetParam();
  TextBuffer b;
  TextBufferCreate(b, c.capacity);
  ASSERT_EQ(b.capacity, c.capacity);
  // The filler makes a zero after the text proof that an append wrote it.
  std::memset(b.data, '#', c.capacity);
  for (const Append& a : c.appends) {
    const int result = a.limit < 0 ? TextBufferAppend(b, a.text)
                                   : TextBufferAppendN(b, a.text, static_cast<std::uint32_t>(a.limit));
    EXPECT_EQ(result, a.result) << a.text;
  }
  EXPECT_EQ(std::string(b.data, b.length), c.stored);
  EXPECT_EQ(b.used, c.used);
  if (b.length < b.capacity) {
    EXPECT_EQ(b.data[b.length] == '\0', c.terminated);
  }
  TextBufferFree(b);
}

// A later append overwrites the earlier terminator: "abc" then "de" returns 4 and 3, yet uses 6
// bytes, not 7.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextBufferAppends,
    ::testing::Values(
        AppendCase{"TwoAppendsWithRoom", 10, {{"abc", -1, 4}, {"de", -1, 3}}, "abcde", true, 6},
        AppendCase{"CutAtCapacity", 4, {{"abcdef", -1, 4}}, "abcd", false, 5},
        AppendCase{"FillsExactly", 3, {{"abc", -1, 3}}, "abc", false, 4},
        AppendCase{"EmptyStringStoresTerminatorOnly", 10, {{"", -1, 1}}, "", true, 1},
        AppendCase{"FieldFilledToItsEnd", 10, {{"MSLGxxxx", 4, 4}}, "MSLG", false, 5},
        AppendCase{"ShortTextInWideField", 20, {{"0123456789", 64, 11}}, "0123456789", true, 11},
        AppendCase{"AppendNCutAtCapacity", 6, {{"abcd", -1, 5}, {"efgh", 8, 2}}, "abcdef", false, 7},
        AppendCase{"FullBufferTakesNothing", 2, {{"ab", -1, 2}, {"c", -1, 0}}, "ab", false, 3}),
    [](const ::testing::TestParamInfo<AppendCase>& param) { return std::string(param.param.name); });

TEST(TextBuffer, AppendNNeverReadsPastItsField) {
  // A field of four characters without a terminator, followed by memory that
  // must not be touched: the sanitizer builds catch any read past it.
  std::vector<char> field = {'u', 'n', 'i', 't'};
  TextBuffer b;
  // Room for 16, so only the limit of 4 can stop the copy.
  TextBufferCreate(b, 16);
  EXPECT_EQ(TextBufferAppendN(b, field.data(), static_cast<std::uint32_t>(field.size())), 4);
  EXPECT_EQ(std::string(b.data, b.length), "unit");
  TextBufferFree(b);
}

TEST(TextBuffer, WithoutStorageOrStringNothingChanges) {
  TextBuffer failed;  // as a failed allocation leaves it
  failed.owned = true;
  EXPECT_EQ(TextBufferAppend(failed, "abc"), -1);
  EXPECT_EQ(TextBufferAppendN(failed, "abc", 3), -1);
  EXPECT_EQ(failed.length, 0u);
  EXPECT_EQ(failed.used, 0u);
  TextBufferFree(failed);

  TextBuffer b;
  TextBufferCreate(b, 8);
  EXPECT_EQ(TextBufferAppend(b, nullptr), -1);
  EXPECT_EQ(b.length, 0u);
  // Still 0, whereas appending an empty string would make it 1.
  EXPECT_EQ(b.used, 0u);
  TextBufferFree(b);
}

TEST(TextBuffer, CreateStartsEmptyAndOwnedAndResetKeepsStorage) {
  TextBuffer b;
  TextBufferCreate(b, 32);
  EXPECT_NE(b.data, nullptr);
  EXPECT_EQ(b.length, 0u);
  EXPECT_EQ(b.used, 0u);
  EXPECT_TRUE(b.owned);
  TextBufferAppend(b, "row");
  char* storage = b.data;
  TextBufferReset(b);
  EXPECT_EQ(b.length, 0u);
  EXPECT_EQ(b.used, 0u);
  EXPECT_EQ(b.data, storage);
  TextBufferFree(b);
}

// The check turns true once used reaches the capacity of 8: seven characters use 8, six use 7.
TEST(TextBuffer, OverflowShowsInUsed) {
  TextBuffer b;
  TextBufferCreate(b, 8);
  TextBufferAppend(b, "1234567");  // with its terminator the text takes every byte: full
  EXPECT_TRUE(TextBufferOverflowed(b));
  TextBufferReset(b);
  TextBufferAppend(b, "123456");
  EXPECT_FALSE(TextBufferOverflowed(b));
  TextBufferFree(b);
}

}  // namespace
