#include "core/base/json.h"

#include <strings.h>

#include <limits>

namespace velmora {

bool JsonNestsTooDeep(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

Result<Json> ParseJson(std::string_view text) {
  if (JsonNestsTooDeep(text))
    return Fail("JSON вложен глубже " + std::to_string(kMaxJsonDepth) + " уровней");
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& e) {
    return Fail(e.what());
  }
}

std::string CompactJson(const Json& j) {
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string HtmlSafeJson(const Json& j, int indent, bool asciiOnly) {
  const std::string text = j.dump(indent, ' ', asciiOnly, Json::error_handler_t::replace);
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '<': out += "\\u003c"; break;
      case '>': out += "\\u003e"; break;
      case '&': out += "\\u0026"; break;
      default: out += c;
    }
  }
  return out;
}

const Json* FindKey(const Json& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  if (auto it = obj.find(key); it != obj.end()) return &*it;
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    const std::string& k = it.key();
    if (k.size() == key.size() && strncasecmp(k.data(), key.data(), k.size()) == 0) return &*it;
  }
  return nullptr;
}

namespace {
std::unexpected<Error> wrongType(const char* expected, const Json& j) {
  return Fail(std::string("ожидается ") + expected + ", получено: " + j.type_name());
}
}  // namespace

Status FromJson(const Json& j, std::string& out) {
  if (!j.is_string()) return wrongType("строка", j);
  out = j.get_ref<const std::string&>();
  return Ok();
}

Status FromJson(const Json& j, bool& out) {
  if (!j.is_boolean()) return wrongType("логическое значение", j);
  out = j.get<bool>();
  return Ok();
}

Status FromJson(const Json& j, std::int64_t& out) {
  if (j.is_number_integer()) {
    if (j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
      return Fail("число вне допустимого диапазона");
    out = j.get<std::int64_t>();
    return Ok();
  }
  return wrongType("целое число", j);
}

Status FromJson(const Json& j, int& out) {
  std::int64_t wide = 0;
  VELMORA_TRY(FromJson(j, wide));
  if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
    return Fail("число вне допустимого диапазона");
  out = static_cast<int>(wide);
  return Ok();
}

Status FromJson(const Json& j, double& out) {
  if (!j.is_number()) return wrongType("число", j);
  out = j.get<double>();
  return Ok();
}

Status FromJson(const Json& j, Json& out) {
  out = j;
  return Ok();
}

Status ReadFieldsImpl(const Json&) { return Ok(); }

}  // namespace velmora
