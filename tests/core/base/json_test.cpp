/*
 * Checks the two steps from text to a struct: ParseJson turns text into a value or an error, and
 * Decode fills the fields from that value. Decoding is lenient about missing keys and letter case
 * but strict about types. The depth limit belongs to ParseJson, so the decoding tests call
 * Json::parse directly, with valid text.
 */
#include "core/base/json.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct Sample {
  std::int64_t ID = 0;
  std::string Name;
  bool Flag = false;
  std::vector<std::string> Tags;
};
// Pairs each key with the field it fills; a failed read is returned as the Status.
Status FromJson(const Json& j, Sample& v) { return ReadFields(j, "id", v.ID, "name", v.Name, "flag", v.Flag, "tags", v.Tags); }

TEST(JsonTest, MissingAndNullKeysKeepZeroValues) {
  auto v = Decode<Sample>(Json::parse(R"({"name": "x", "flag": null})"));
  ASSERT_TRUE(v);
  EXPECT_EQ(v->ID, 0);
  EXPECT_EQ(v->Name, "x");
  EXPECT_FALSE(v->Flag);
  EXPECT_TRUE(v->Tags.empty());
}

TEST(JsonTest, KeysMatchWithoutRegardToCase) {
  auto v = Decode<Sample>(Json::parse(R"({"ID": 7, "Name": "y"})"));
  ASSERT_TRUE(v);
  EXPECT_EQ(v->ID, 7);
  EXPECT_EQ(v->Name, "y");
}

TEST(JsonTest, WrongTypesAreErrorsNamingTheField) {
  // Nothing is converted: 1.5 is not cut to 1, and 1 is not taken for true. An array in place of
  // the object fails too.
  for (const char* text : {R"({"id": "7"})", R"({"id": 1.5})", R"({"flag": 1})", R"({"tags": "a"})", R"([1])"}) {
    auto v = Decode<Sample>(Json::parse(text));
    EXPECT_FALSE(v) << text;
  }
  auto v = Decode<Sample>(Json::parse(R"({"id": "7"})"));
  // With position 0, rfind can match just at the start, so this tests for a prefix.
  EXPECT_EQ(v.error().message.rfind("id: ", 0), 0u) << v.error().message;
}

TEST(JsonTest, ParseErrorsAreValues) {
  EXPECT_FALSE(ParseJson("{,}"));
  EXPECT_TRUE(ParseJson("[]"));
}

// The depth counts repeats, not levels. An opening that holds both a brace and a bracket adds two
// levels, so 32 repeats reach the limit of 64 and 33 make 66.
std::string Nested(int depth, std::string_view open = "[", std::string_view close = "]") {
  std::string text;
  for (int i = 0; i < depth; ++i) text += open;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

// Eighty thousand levels used to overflow the parser's stack; past the limit the text is
// refused before the parser runs, whatever brackets it uses. Brackets inside strings are text.
TEST(JsonTest, NestingPastTheLimitIsRefused) {
  // Exactly the limit is still accepted.
  EXPECT_TRUE(ParseJson(Nested(kMaxJsonDepth)));
  EXPECT_TRUE(ParseJson(Nested(kMaxJsonDepth / 2, "{\"a\":[", "]}")));
  const std::string refused = "JSON вложен глубже 64 уровней";
  for (const std::string& text : {Nested(kMaxJsonDepth + 1), Nested(80'000), Nested(kMaxJsonDepth / 2 + 1, "{\"a\":[", "]}"),
                                  R"({"op":"X","args":)" + Nested(80'000) + "}",
                                  // Unbalanced text that only opens is caught as well.
                                  std::string(80'000, '[')}) {
    const auto parsed = ParseJson(text);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().message, refused);
  }
  const std::string brackets(100'000, '[');
  // The escaped quote in the second string does not end it, so the brackets after it are text as
  // well.
  const auto inString = ParseJson("[\"" + brackets + "\", \"\\\"[[\"]");
  ASSERT_TRUE(inString);
  EXPECT_EQ((*inString)[0], brackets);
  EXPECT_EQ((*inString)[1], "\"[[");
}

}  // namespace
}  // namespace velmora
