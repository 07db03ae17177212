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
  for (const char* text : {R"({"id": "7"})", R"({"id": 1.5})", R"({"flag": 1})", R"({"tags": "a"})", R"([1])"}) {
    auto v = Decode<Sample>(Json::parse(text));
    EXPECT_FALSE(v) << text;
  }
  auto v = Decode<Sample>(Json::parse(R"({"id": "7"})"));
  EXPECT_EQ(v.error().message.rfind("id: ", 0), 0u) << v.error().message;
}

TEST(JsonTest, ParseErrorsAreValues) {
  EXPECT_FALSE(ParseJson("{,}"));
  EXPECT_TRUE(ParseJson("[]"));
}

}  // namespace
}  // namespace velmora
