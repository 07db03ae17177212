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
    // Read as unsigned: where plain char is signed, a UTF-8 byte such as 0xD1 would be negative
    // and slip past the first check.
    for (const unsigned char c : encoded) {
      EXPECT_LT(c, 0x80) << "non-ASCII byte in " << encoded;
      EXPECT_GE(c, 0x20) << "control character in " << encoded;
    }
    // Without these three characters a text holding "</script>" cannot close a script element
    // around it. They must be escaped, not dropped, which the parse below proves.
    EXPECT_EQ(encoded.find('<'), std::string::npos) << encoded;
    EXPECT_EQ(encoded.find('>'), std::string::npos) << encoded;
    EXPECT_EQ(encoded.find('&'), std::string::npos) << encoded;
    EXPECT_EQ(Json::parse(encoded), Json(text)) << encoded;
  }
}

// Each bad byte turns into its own U+FFFD, so \xff\xfe reads back as two of them and the valid
// "ok" before them survives.
TEST(EncodeForScriptTest, InvalidUtf8IsReplacedNotRefused) {
  const std::string encoded = EncodeForScript(Json(std::string("ok\xff\xfe")));
  EXPECT_EQ(Json::parse(encoded), Json("ok\uFFFD\uFFFD"));
}

TEST(AnswerTextTest, IsTheFlagAndTheValueAsJsonText) {
  // The argument is JSON text already and goes in as it stands: "</b>" keeps its angle brackets
  // here, unlike in EncodeForScript.
  EXPECT_EQ(AnswerText(R"([1,"</b>",null])"), R"([true,[1,"</b>",null]])");
  EXPECT_EQ(AnswerText("null"), "[true,null]");
  // Whatever error text the core hands back, the page can parse it.
  for (const auto& text : kHostile)
    EXPECT_EQ(Json::parse(ErrorAnswerText(text)), Json::array({false, text})) << text;
  // ErrorAnswerText takes plain text, not JSON, so it has to quote it and replace bytes that are
  // not UTF-8.
  EXPECT_EQ(Json::parse(ErrorAnswerText(std::string("ok\xff"))), Json::array({false, "ok\uFFFD"}));
}

// Null becomes [], a single value such as 3 becomes [3], and an array is passed on without a
// second wrapping.
TEST(DispatchScriptTest, PayloadIsAlwaysAnArray) {
  EXPECT_NE(DispatchScript("tiles:changed", nullptr).find("(\"tiles:changed\",[]);"), std::string::npos);
  EXPECT_NE(DispatchScript("profile:changed", Json(3)).find("(\"profile:changed\",[3]);"),
            std::string::npos);
  // The array is already the argument list, so [[],true] stays two arguments, the first of them an
  // empty list.
  EXPECT_NE(DispatchScript("notify:changed", Json::array({Json::array(), true})).find(",[[],true])"),
            std::string::npos);
  // The name is encoded like any value.
  EXPECT_NE(DispatchScript("\");alert(1);(\"", nullptr).find("(\"\\\");alert(1);(\\\"\",[]);"),
            std::string::npos);
}

// Missing or null args count as an empty list, while an object or a string is an error that names
// the operation. A message that is not an object, or whose op is absent, empty or not a string,
// has no operation name.
TEST(ParseBridgeCallTest, ReadsCallsAndAnswersMalformedOnesWithAnError) {
  // In rows with an error, op and args are only fillers: the loop compares them when the expected
  // error is empty.
  struct Case {
    std::string message;
    std::string op;
    Json args;
    std::string error;
  };
  // 80,000 nested arrays, far beyond the limit of 64 levels, must still come back as an ordinary
  // error.
  const std::string deep = std::string(80'000, '[') + std::string(80'000, ']');
  const Case cases[] = {
      {R"({"op":"GetProfiles","args":[]})", "GetProfiles", Json::array(), ""},
      {R"({"op":"SaveNote","args":[5,"t","c"]})", "SaveNote", Json::array({5, "t", "c"}), ""},
      {R"({"op":"ListTiles"})", "ListTiles", Json::array(), ""},
      {R"({"op":"ListTiles","args":null})", "ListTiles", Json::array(), ""},
      {R"({"op":"X","args":{"a":1}})", "", nullptr, "некорректные аргументы вызова X"},
      {R"({"op":"X","args":"not a list"})", "", nullptr, "некорректные аргументы вызова X"},
      {R"({"args":[]})", "", nullptr, "некорректный вызов: нет имени операции"},
      {R"({"op":"","args":[]})", "", nullptr, "некорректный вызов: нет имени операции"},
      {R"({"op":42})", "", nullptr, "некорректный вызов: нет имени операции"},
      {R"(["X",[]])", "", nullptr, "некорректный вызов: нет имени операции"},
      {R"("X")", "", nullptr, "некорректный вызов: нет имени операции"},
      {R"({"op":"X","args":)" + deep + "}", "", nullptr, "некорректный вызов: JSON вложен глубже 64 уровней"},
  };
  for (const auto& c : cases) {
    // Cut to 60 characters, as the deeply nested message is over 160,000 long and would flood a
    // failure report.
    SCOPED_TRACE(c.message.substr(0, 60));
    const BridgeCall call = ParseBridgeCall(c.message);
    EXPECT_EQ(call.error, c.error);
    if (c.error.empty()) {
      EXPECT_EQ(call.op, c.op);
      EXPECT_EQ(call.args, c.args);
    }
  }
  // Text that is not JSON at all is answered too, with the parser's reason.
  for (const std::string message : {"not json", ""})
    EXPECT_TRUE(ParseBridgeCall(message).error.starts_with("некорректный вызов: ")) << message;
}

}  // namespace
}  // namespace velmora::gtk
