#pragma once
// JSON conventions of the core. Records are written with ordered keys (the order their
// tables give) and read leniently: a key that is absent or null keeps the field's zero
// value, keys are matched exactly first and then without regard to case, unknown keys are
// ignored, and a value of the wrong JSON type is an error.
//
// A record type T takes part by providing, in its own namespace:
//   void to_json(Json& j, const T& v);           // writing (nlohmann's convention)
//   Status FromJson(const Json& j, T& v);        // reading, with ReadFields below

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/base/result.h"

namespace velmora {

using Json = nlohmann::ordered_json;

// Arrays and objects may nest this deep in parsed text; no stored record or call comes
// near it, and the parser and the code that walks a value recurse once per level.
inline constexpr int kMaxJsonDepth = 64;

// Parses text; a syntax error becomes an Error with the parser's message. Text nesting
// deeper than kMaxJsonDepth is refused before the parser sees it.
Result<Json> ParseJson(std::string_view text);

// Whether arrays and objects in the text nest deeper than kMaxJsonDepth (what ParseJson
// refuses); a scan of brackets outside strings, for any text.
bool JsonNestsTooDeep(std::string_view text);

// Compact text of a value (lists stored inside a row).
std::string CompactJson(const Json& j);

// The text of a value with "<", ">" and "&" written as \u003c, \u003e and \u0026 (they occur
// only inside strings), so that it can be placed in HTML or a script as it is; text that is
// not valid UTF-8 is replaced. `indent` as for Json::dump (-1: compact); `asciiOnly` escapes
// every other character too (U+2028 and U+2029 among them).
std::string HtmlSafeJson(const Json& j, int indent = -1, bool asciiOnly = false);
// The same for JSON text that is already written (by Json::dump or JsonWriter, so valid
// UTF-8): "<", ">" and "&" occur in it only inside strings, and so does any other character
// that `asciiOnly` escapes.
std::string HtmlSafeJsonText(std::string_view text, bool asciiOnly = false);

// The member of obj named key: exact match first, then a case-insensitive one; nullptr
// when absent.
const Json* FindKey(const Json& obj, std::string_view key);

Status FromJson(const Json& j, std::string& out);
Status FromJson(const Json& j, bool& out);
Status FromJson(const Json& j, std::int64_t& out);
Status FromJson(const Json& j, int& out);
Status FromJson(const Json& j, double& out);
Status FromJson(const Json& j, Json& out);

template <class T>
Status FromJson(const Json& j, std::vector<T>& out) {
  if (j.is_null()) {
    out.clear();
    return Ok();
  }
  if (!j.is_array()) return Fail("ожидается список, получено: " + std::string(j.type_name()));
  std::vector<T> items;
  items.reserve(j.size());
  for (const auto& element : j) {
    T item{};
    if (!element.is_null()) VELMORA_TRY(FromJson(element, item));
    items.push_back(std::move(item));
  }
  out = std::move(items);
  return Ok();
}

// Reads the named fields of a JSON object into the given references:
//   return ReadFields(j, "id", v.ID, "name", v.Name);
// null for the whole record keeps every field at its zero value.
Status ReadFieldsImpl(const Json& j);

template <class T, class... Rest>
Status ReadFieldsImpl(const Json& j, std::string_view key, T& field, Rest&&... rest) {
  if (const Json* value = FindKey(j, key); value && !value->is_null()) {
    if (auto st = FromJson(*value, field); !st) return Fail(st.error().wrap(std::string(key)));
  }
  return ReadFieldsImpl(j, std::forward<Rest>(rest)...);
}

template <class... Fields>
Status ReadFields(const Json& j, Fields&&... fields) {
  if (j.is_null()) return Ok();
  if (!j.is_object()) return Fail("ожидается объект, получено: " + std::string(j.type_name()));
  return ReadFieldsImpl(j, std::forward<Fields>(fields)...);
}

// Decodes a whole value of type T (no exceptions leave this function).
template <class T>
Result<T> Decode(const Json& j) {
  T value{};
  if (j.is_null()) return value;
  VELMORA_TRY(FromJson(j, value));
  return value;
}

}  // namespace velmora
