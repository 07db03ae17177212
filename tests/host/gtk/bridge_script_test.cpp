// The text of the native bridge: what the page posts, and the scripts that answer it.

#include "host/gtk/bridge_script.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::gtk {
namespace {

// Texts that would break out of a script or a string if pasted in as they are.
const std::string kHostile[] = {
    "</script><script>alert(1)</script>",
    R"(a"b'c\d)",
    "line\nbreak\r\n\ttab",
    "\u2028\u2029",
    std::string("nul\0inside", 10),
    "юникод 🙂 \u202e",
    "'); alert(1); ('",
    "${1+1}`",
};

TEST(EncodeForScriptTest, HostileTextBecomesPlainAsciiThatReadsBackUnchanged) {
  for (const auto& text : kHostile) {
    const std::string encoded = EncodeForScript(Json(text));
    for (const unsigned char c : encoded) {
      EXPECT_LT(c, 0x80) << "non-ASCII byte in " << encoded;
      EXPECT_GE(c, 0x20) << "control character in " << encoded;
    }
    EXPECT_EQ(encoded.find('<'), std::string::npos) << encoded;
    EXPECT_EQ(encoded.find('>'), std::string::npos) << encoded;
    EXPECT_EQ(encoded.find('&'), std::string::npos) << encoded;
    EXPECT_EQ(Json::parse(encoded), Json(text)) << encoded;
  }
}

TEST(EncodeForScriptTest, InvalidUtf8IsReplacedNotRefused) {
  const std::string encoded = EncodeForScript(Json(std::string("ok\xff\xfe")));
  EXPECT_EQ(Json::parse(encoded), Json("ok\uFFFD\uFFFD"));
}

TEST(SettleScriptTest, CarriesIdFlagAndEncodedValue) {
  EXPECT_EQ(SettleScript(7, true, Json::array({1, "</b>"})),
            "(function(V){if(V&&V.__settle)V.__settle(7,true,[1,\"\\u003c/b\\u003e\"]);})(window.Velmora);");
  EXPECT_EQ(SettleScript(8, false, Json("неверный пароль")),
            "(function(V){if(V&&V.__settle)V.__settle(8,false,"
            "\"\\u043d\\u0435\\u0432\\u0435\\u0440\\u043d\\u044b\\u0439 "
            "\\u043f\\u0430\\u0440\\u043e\\u043b\\u044c\");})(window.Velmora);");
}

TEST(DispatchScriptTest, PayloadIsAlwaysAnArray) {
  EXPECT_NE(DispatchScript("tiles:changed", nullptr).find("(\"tiles:changed\",[]);"), std::string::npos);
  EXPECT_NE(DispatchScript("profile:changed", Json(3)).find("(\"profile:changed\",[3]);"),
            std::string::npos);
  EXPECT_NE(DispatchScript("notify:changed", Json::array({Json::array(), true})).find(",[[],true])"),
            std::string::npos);
  // The name is encoded like any value.
  EXPECT_NE(DispatchScript("\");alert(1);(\"", nullptr).find("(\"\\\");alert(1);(\\\"\",[]);"),
            std::string::npos);
}

TEST(ParseBridgeCallTest, ReadsCallsAndAnswersMalformedOnesWithAnError) {
  struct Case {
    const char* message;
    bool answerable;
    std::int64_t id;
    std::string op;
    Json args;
    std::string error;
  };
  const Case cases[] = {
      {R"({"id":1,"op":"GetProfiles","args":[]})", true, 1, "GetProfiles", Json::array(), ""},
      {R"({"id":2,"op":"SaveNote","args":[5,"t","c"]})", true, 2, "SaveNote", Json::array({5, "t", "c"}), ""},
      {R"({"id":3,"op":"ListTiles"})", true, 3, "ListTiles", Json::array(), ""},
      {R"({"id":4,"op":"ListTiles","args":null})", true, 4, "ListTiles", Json::array(), ""},
      {R"({"id":5.0,"op":"X","args":[]})", true, 5, "X", Json::array(), ""},
      {R"({"id":6,"op":"X","args":{"a":1}})", true, 6, "X", Json::array(), "некорректные аргументы вызова X"},
      {R"({"id":7,"args":[]})", true, 7, "", Json::array(), "некорректный вызов: нет имени операции"},
      {R"({"id":8,"op":"","args":[]})", true, 8, "", Json::array(), "некорректный вызов: нет имени операции"},
      {R"({"id":9,"op":42})", true, 9, "", Json::array(), "некорректный вызов: нет имени операции"},
      {R"({"op":"X","args":[]})", false, 0, "", nullptr, ""},
      {R"({"id":"1","op":"X"})", false, 0, "", nullptr, ""},
      {R"({"id":-1,"op":"X"})", false, 0, "", nullptr, ""},
      {R"({"id":1.5,"op":"X"})", false, 0, "", nullptr, ""},
      {R"({"id":1e300,"op":"X"})", false, 0, "", nullptr, ""},
      {R"([1,"X",[]])", false, 0, "", nullptr, ""},
      {"not json", false, 0, "", nullptr, ""},
      {"", false, 0, "", nullptr, ""},
  };
  // Nesting the parser refuses is still answered when the id can be read.
  const std::string deep = std::string(80'000, '[') + std::string(80'000, ']');
  for (const std::string& message : {R"({"id":10,"op":"X","args":)" + deep + "}", R"({"args":)" + deep + R"(,"id":10})"}) {
    const auto call = ParseBridgeCall(message);
    ASSERT_TRUE(call);
    EXPECT_EQ(call->id, 10);
    EXPECT_EQ(call->error, "некорректный вызов: JSON вложен глубже 64 уровней");
  }
  EXPECT_FALSE(ParseBridgeCall(R"({"op":"X","args":)" + deep + "}"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const auto call = ParseBridgeCall(c.message);
    ASSERT_EQ(call.has_value(), c.answerable);
    if (!call) continue;
    EXPECT_EQ(call->id, c.id);
    EXPECT_EQ(call->error, c.error);
    if (c.error.empty()) {
      EXPECT_EQ(call->op, c.op);
      EXPECT_EQ(call->args, c.args);
    }
  }
}

}  // namespace
}  // namespace velmora::gtk
