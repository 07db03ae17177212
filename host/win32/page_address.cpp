/*
 * Sorts addresses by plain text checks: PagePathOf matches the origin, cuts the query and fragment
 * and only then decodes the path, while IsExternalAddress looks at the scheme alone.
 */
#include "host/win32/page_address.h"

#include "core/base/text.h"

namespace velmora::host::win32 {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percentDecoded(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') {
      out += raw[i];
      continue;
    }
    // Two characters must follow the sign: "%41" passes at i = 0 (2 < 3), "%4" does not (2 >= 2).
    if (i + 2 >= raw.size()) return std::nullopt;
    const int high = hexValue(raw[i + 1]);
    const int low = hexValue(raw[i + 2]);
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
    // "%2F" gives 2 * 16 + 15 = 47, a slash.
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

}  // namespace

std::optional<std::string> PagePathOf(std::string_view uri) {
  // Only the origin is compared without regard to case; the path keeps its letters as they came.
  if (uri.size() < kPageOrigin.size() || ToLowerUtf8(uri.substr(0, kPageOrigin.size())) != kPageOrigin)
    return std::nullopt;
  std::string_view rest = uri.substr(kPageOrigin.size());
  // Only a path, a query or a fragment may follow the host: a port, user information or a
  // longer host name ("velmora.example.org") is another origin.
  if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#') return std::nullopt;
  // Cutting before decoding keeps an escaped mark in the path: "/a%3Fb?x" becomes "/a?b".
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.empty()) return std::string("/");
  return percentDecoded(rest);
}

bool IsExternalAddress(std::string_view uri) {
  const auto colon = uri.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string scheme = ToLowerUtf8(uri.substr(0, colon));
  return scheme == "http" || scheme == "https" || scheme == "mailto";
}

}  // namespace velmora::host::win32
