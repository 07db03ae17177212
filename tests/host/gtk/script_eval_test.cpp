// The answers and the event scripts in a real JavaScript engine (JavaScriptCore, the engine of
// the web view): hostile values arrive in the page exactly as the core sent them.

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <string>

#include "host/gtk/bridge_script.h"

namespace velmora::gtk {
namespace {

// The value of `expression` in `context`, through JSON.stringify; the context is released.
Json valueOf(JSCContext* context, const char* expression) {
  JSCException* exception = jsc_context_get_exception(context);
  EXPECT_EQ(exception, nullptr) << (exception ? jsc_exception_get_message(exception) : "");
  JSCValue* value = jsc_context_evaluate(context, expression, -1);
  gchar* text = jsc_value_to_string(value);
  Json result = Json::parse(text);
  g_free(text);
  g_object_unref(value);
  g_object_unref(context);
  return result;
}

// Runs `script` after a stand-in bridge that records its arguments; returns them as JSON.
Json runInPage(const std::string& script) {
  JSCContext* context = jsc_context_new();
  const std::string prelude =
      "var window = this; var seen = null;"
      "window.Velmora = { __dispatch: function () { seen = Array.prototype.slice.call(arguments); } };";
  g_object_unref(jsc_context_evaluate(context, prelude.c_str(), -1));
  g_object_unref(jsc_context_evaluate(context, script.c_str(), static_cast<gssize>(script.size())));
  return valueOf(context, "JSON.stringify(seen)");
}

// What the page makes of an answer: the text arrives as a string and is parsed there.
Json answerInPage(const std::string& answer) {
  JSCContext* context = jsc_context_new();
  JSCValue* text = jsc_value_new_string(context, answer.c_str());
  jsc_context_set_value(context, "answer", text);
  g_object_unref(text);
  return valueOf(context, "JSON.stringify(JSON.parse(answer))");
}

TEST(ScriptEvalTest, HostileValuesArriveUnchanged) {
  const Json hostile = Json::array({"</script><script>alert(1)</script>", "\u2028\u2029", R"(")\\'; alert(1); //)",
                                    std::string("nul\0x", 5), "юникод 🙂", "${x}`"});
  EXPECT_EQ(answerInPage(AnswerText(CompactJson(hostile))), Json::array({true, hostile}));
  EXPECT_EQ(answerInPage(ErrorAnswerText("пустой запрос\u2028")), Json::array({false, "пустой запрос\u2028"}));
  EXPECT_EQ(runInPage(DispatchScript("notify:changed", Json::array({hostile, false}))),
            Json::array({"notify:changed", Json::array({hostile, false})}));
  EXPECT_EQ(runInPage(DispatchScript("x\u2028</script>", nullptr)), Json::array({"x\u2028</script>", Json::array()}));
}

TEST(ScriptEvalTest, APageWithoutTheBridgeIsLeftAlone) {
  JSCContext* context = jsc_context_new();
  const std::string script = DispatchScript("x", nullptr);
  g_object_unref(jsc_context_evaluate(context, ("var window = this;" + script).c_str(), -1));
  EXPECT_EQ(jsc_context_get_exception(context), nullptr);
  g_object_unref(context);
}

}  // namespace
}  // namespace velmora::gtk
