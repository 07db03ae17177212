#include "core/base/text.h"

#ifdef _WIN32
#include <windows.h>

#include "core/base/windows_text.h"
#else
#include <glib.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace velmora {

namespace {

#ifdef _WIN32
// GLib's g_unichar_isspace: tab, line feed, carriage return, form feed and the Unicode space,
// line and paragraph separators (Zs, Zl, Zp).
bool isUnicodeSpace(char32_t u) {
  switch (u) {
    case U'\t': case U'\n': case U'\r': case U'\f': case 0x20: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return u >= 0x2000 && u <= 0x200A;
  }
}

// The code point of the well-formed UTF-8 sequence at the start of s and its length; 0 for
// none.
std::size_t decodeUtf8(std::string_view s, char32_t& u) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(0);
  std::size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
  if (c >= 0xF5) len = 0;
  if (len == 0 || s.size() < len) return 0;
  u = c & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    u = (u << 6) | (b(i) & 0x3F);
  }
  const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (u < least[len] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return 0;
  return len;
}
#endif

// Length of the white-space character at the start of s, or 0.
std::size_t spaceAt(std::string_view s) {
  if (s.empty()) return 0;
  const auto c = static_cast<unsigned char>(s[0]);
  if (c < 0x80) return (c == ' ' || (c >= '\t' && c <= '\r')) ? 1 : 0;
#ifdef _WIN32
  char32_t u = 0;
  const std::size_t len = decodeUtf8(s, u);
  return len > 0 && isUnicodeSpace(u) ? len : 0;
#else
  const char* end = nullptr;
  if (!g_utf8_validate(s.data(), static_cast<gssize>(s.size()), &end) && end == s.data()) return 0;
  const gunichar u = g_utf8_get_char(s.data());
  if (!g_unichar_isspace(u)) return 0;
  return static_cast<std::size_t>(g_utf8_next_char(s.data()) - s.data());
#endif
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

Status RefuseNul(std::string_view text, std::string_view what) {
  if (text.find('\0') == std::string_view::npos) return Ok();
  return Fail(std::string(what) + " содержит нулевой символ: " + QuoteVerbatim(text));
}

bool HasURIScheme(std::string_view s) {
  const auto colon = s.find(':');
  if (colon == std::string_view::npos || colon < 2) return false;
  const auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!alpha(s[0])) return false;
  for (const char c : s.substr(1, colon - 1))
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '.' && c != '-') return false;
  return true;
}

std::string ToLowerUtf8(std::string_view s) {
  // An empty view may carry no pointer at all, which GLib would answer with NULL.
  if (s.empty()) return {};
#ifdef _WIN32
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), nullptr, 0);
  // As GLib's check: a nul byte makes the text invalid.
  if (n <= 0 || s.find('\0') != std::string_view::npos) {
#else
  if (!g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr)) {
#endif
    std::string out(s);
    for (auto& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
#ifdef _WIN32
  // The invariant locale's lower case, as GLib's outside Turkish and Lithuanian.
  std::wstring wide = windows::Widen(s);
  const int size = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.data(), static_cast<int>(wide.size()),
                                 nullptr, 0, nullptr, nullptr, 0);
  std::wstring lowered(static_cast<std::size_t>(size), L'\0');
  LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.data(), static_cast<int>(wide.size()), lowered.data(),
                size, nullptr, nullptr, 0);
  return windows::Narrow(lowered);
#else
  gchar* lowered = g_utf8_strdown(s.data(), static_cast<gssize>(s.size()));
  std::string out(lowered);
  g_free(lowered);
  return out;
#endif
}

namespace {

// Quote's form; `verbatim` keeps quotes and backslashes as they are.
std::string quoted(std::string_view s, bool verbatim) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (verbatim && (c == '"' || c == '\\')) {
      out += static_cast<char>(c);
      continue;
    }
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

}  // namespace

std::string Quote(std::string_view s) { return quoted(s, false); }

std::string QuoteVerbatim(std::string_view s) { return quoted(s, true); }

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

Result<std::string> HexDecode(std::string_view hex) {
  constexpr std::string_view kInvalid = "некорректная шестнадцатеричная запись";
  if (hex.size() % 2 != 0) return Fail(std::string(kInvalid));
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
    if (hi < 0 || lo < 0) return Fail(std::string(kInvalid));
    result += static_cast<char>(hi * 16 + lo);
  }
  return result;
}

namespace {
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k)
      group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0U);
    for (std::size_t k = 0; k < 4; ++k)
      out += k <= n ? kBase64Alphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
  }
  return out;
}

Result<std::string> Base64Decode(std::string_view text) {
  constexpr std::string_view kInvalid = "некорректная запись base64";
  if (text.size() % 4 != 0) return Fail(std::string(kInvalid));
  std::string result;
  result.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    std::size_t padding = 0;
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      if (c == '=' && last && k >= 2) {
        ++padding;
        group <<= 6;
        continue;
      }
      const int v = base64Value(c);
      if (v < 0 || padding > 0) return Fail(std::string(kInvalid));
      group = (group << 6) | static_cast<std::uint32_t>(v);
    }
    // The bits that padding leaves over must be zero, so that every value has exactly one
    // encoding (a changed character then always changes the decoded bytes).
    if ((padding == 1 && (group & 0xFF) != 0) || (padding == 2 && (group & 0xFFFF) != 0))
      return Fail(std::string(kInvalid));
    for (std::size_t k = 0; k < 3 - padding; ++k) result += static_cast<char>((group >> (16 - 8 * k)) & 0xFF);
  }
  return result;
}

}  // namespace velmora
