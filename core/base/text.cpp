#include "core/base/text.h"

#include <glib.h>

#include <cstdio>

namespace velmora {

namespace {

// Length of the white-space character at the start of s, or 0.
std::size_t spaceAt(std::string_view s) {
  if (s.empty()) return 0;
  const auto c = static_cast<unsigned char>(s[0]);
  if (c < 0x80) return (c == ' ' || (c >= '\t' && c <= '\r')) ? 1 : 0;
  const char* end = nullptr;
  if (!g_utf8_validate(s.data(), static_cast<gssize>(s.size()), &end) && end == s.data()) return 0;
  const gunichar u = g_utf8_get_char(s.data());
  if (!g_unichar_isspace(u)) return 0;
  return static_cast<std::size_t>(g_utf8_next_char(s.data()) - s.data());
}

// Length of the white-space character that ends s, or 0.
std::size_t spaceBefore(std::string_view s) {
  if (s.empty()) return 0;
  std::size_t start = s.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  const std::size_t len = spaceAt(s.substr(start));
  return len == s.size() - start ? len : 0;
}

}  // namespace

std::string Trim(std::string_view s) {
  while (std::size_t n = spaceAt(s)) s.remove_prefix(n);
  while (std::size_t n = spaceBefore(s)) s.remove_suffix(n);
  return std::string(s);
}

std::string ToLowerUtf8(std::string_view s) {
  if (!g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr)) {
    std::string out(s);
    for (auto& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  gchar* lowered = g_utf8_strdown(s.data(), static_cast<gssize>(s.size()));
  std::string out(lowered);
  g_free(lowered);
  return out;
}

std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\v': out += "\\v"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

std::string HexEncode(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

bool HexDecode(std::string_view hex, std::string& out) {
  if (hex.size() % 2 != 0) return false;
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string result;
  result.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = value(hex[i]);
    const int lo = value(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    result += static_cast<char>(hi * 16 + lo);
  }
  out = std::move(result);
  return true;
}

}  // namespace velmora
