#include "core/base/json_writer.h"

#include <charconv>
#include <utility>

namespace velmora {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `s` (its first byte is not
// ASCII), or 0 when it is not one: an overlong form, a surrogate, a value past U+10FFFF, a
// stray continuation byte or a cut sequence.
std::size_t utf8Length(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const auto continuation = [&](std::size_t i) { return i < s.size() && (byte(i) & 0xC0) == 0x80; };
  const unsigned char b0 = byte(0);
  if (b0 >= 0xC2 && b0 <= 0xDF) return continuation(1) ? 2 : 0;
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (!continuation(1) || !continuation(2)) return 0;
    const unsigned char b1 = byte(1);
    if (b0 == 0xE0 && b1 < 0xA0) return 0;   // overlong
    if (b0 == 0xED && b1 >= 0xA0) return 0;  // a surrogate
    return 3;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
    const unsigned char b1 = byte(1);
    if (b0 == 0xF0 && b1 < 0x90) return 0;   // overlong
    if (b0 == 0xF4 && b1 >= 0x90) return 0;  // past U+10FFFF
    return 4;
  }
  return 0;
}

constexpr char kHex[] = "0123456789abcdef";

// Appends the escaped body of a string of well-formed UTF-8; false (with `out` as it may be
// left) when the text is not well-formed.
bool appendEscaped(std::string& out, std::string_view s) {
  std::size_t plain = 0;  // start of the run not yet copied
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      const std::size_t n = utf8Length(s.substr(i));
      if (n == 0) return false;
      i += n;
      continue;
    }
    if (c >= 0x20 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    out.append(s.data() + plain, i - plain);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default: {
        const char code[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out.append(code, sizeof code);
      }
    }
    plain = ++i;
  }
  out.append(s.data() + plain, s.size() - plain);
  return true;
}

}  // namespace

void JsonWriter::Key(std::string_view name) {
  separate();
  out_ += '"';
  out_ += name;
  out_ += "\":";
  comma_ = false;
}

void JsonWriter::Int(std::int64_t v) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  scalar(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void JsonWriter::String(std::string_view v) {
  separate();
  const std::size_t start = out_.size();
  out_ += '"';
  if (appendEscaped(out_, v)) {
    out_ += '"';
  } else {
    // Rare (text stored by something other than the page): replaced as CompactJson does.
    out_.resize(start);
    out_ += CompactJson(Json(v));
  }
  comma_ = true;
}

void JsonWriter::Value(const Json& v) {
  separate();
  out_ += CompactJson(v);
  comma_ = true;
}

std::string JsonWriter::Take() {
  comma_ = false;
  return std::exchange(out_, {});
}

}  // namespace velmora
