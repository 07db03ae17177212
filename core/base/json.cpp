/*
 * Turns JSON text into values, values back into text, and values into typed fields. Incoming text
 * passes a bracket scan before the parser, whose exceptions become error results. Outgoing text is
 * dumped first, then optionally rewritten so HTML can hold it. The FromJson overloads check the
 * JSON type before converting, and they write the output only on success.
 */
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
      // Skips the character after a backslash, so an escaped quote does not end the string; a
      // trailing backslash just ends the loop.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // With a limit of 64, the 64th open bracket passes and the 65th is refused.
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
  // Without the replace handler, dump throws on a string that is not valid UTF-8.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string HtmlSafeJson(const Json& j, int indent, bool asciiOnly) {
  return HtmlSafeJsonText(j.dump(indent, ' ', false, Json::error_handler_t::replace), asciiOnly);
}

std::string HtmlSafeJsonText(std::string_view text, bool asciiOnly) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  const auto escape = [&](unsigned code) {
    const char chars[] = {'\\', 'u', kHex[(code >> 12) & 0xF], kHex[(code >> 8) & 0xF], kHex[(code >> 4) & 0xF],
                          kHex[code & 0xF]};
    out.append(chars, sizeof chars);
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '<' || c == '>' || c == '&' || (asciiOnly && c == 0x7F)) {
      escape(c);
      ++i;
    } else if (c < 0x80 || !asciiOnly) {
      out += static_cast<char>(c);
      ++i;
    } else {
      // Well-formed UTF-8 (the text is the JSON writer's): one code point, and a pair of
      // surrogates past U+FFFF, as Json::dump writes them when asked for ASCII.
      const std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      // Keeps the lead byte's payload bits: for E2 80 A8, n is 3, the mask 0x0F leaves 2, and two
      // continuation bytes make 0x2028.
      unsigned code = c & (0x7F >> n);
      for (std::size_t k = 1; k < n && i + k < text.size(); ++k)
        code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
      if (code <= 0xFFFF) {
        escape(code);
      } else {
        // 0xD7C0 is 0xD800 less 0x40, the 0x10000 offset shifted by 10: U+1F600 gives D83D, then
        // DE00.
        escape(0xD7C0 + (code >> 10));
        escape(0xDC00 + (code & 0x3FF));
      }
      i += n;
    }
  }
  return out;
}

const Json* FindKey(const Json& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  if (auto it = obj.find(key); it != obj.end()) return &*it;
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    const std::string& k = it.key();
    // Equal sizes are checked first because strncasecmp compares only k.size() characters. Among
    // several keys differing in case, the first in the object's order wins.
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
    // Unsigned values count as integers too; 9223372036854775808 would turn negative in the
    // conversion below.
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
  // Reads through 64 bits so that 2147483648 is refused, not truncated.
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

// Ends the recursion of the ReadFieldsImpl template once no key and field pairs remain.
Status ReadFieldsImpl(const Json&) { return Ok(); }

}  // namespace velmora
