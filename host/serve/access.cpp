/*
 * Makes the run's token and compares a request's Host, Origin and token with the expected values,
 * using plain string work that keeps no state between calls.
 */
#include "host/serve/access.h"

#include "core/base/crypto.h"
#include "core/base/text.h"

namespace velmora::serve {

namespace {

bool isLoopbackAuthority(std::string_view authority, int port) {
  // The port is required and the match is exact: with port 8080, "localhost:8080" passes, while
  // "localhost" and "LOCALHOST:8080" do not.
  const std::string suffix = ":" + std::to_string(port);
  return authority == "127.0.0.1" + suffix || authority == "localhost" + suffix;
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

Result<std::string> NewToken() {
  auto bytes = crypto::RandomBytes(32);
  if (!bytes) return Fail("не удалось получить случайные байты для токена");
  return HexEncode(*bytes);
}

bool HostAllowed(std::string_view host, int port) {
  return isLoopbackAuthority(host, port);
}

bool OriginAllowed(std::string_view origin, int port) {
  constexpr std::string_view kScheme = "http://";
  return origin.starts_with(kScheme) && isLoopbackAuthority(origin.substr(kScheme.size()), port);
}

bool TokenMatches(std::string_view presented, std::string_view token) {
  // An empty run token matches nothing, not even an empty presented one.
  if (token.empty() || presented.size() != token.size()) return false;
  return crypto::EqualConstantTime(presented, token);
}

std::string TokenCookieName(int port) {
  return "velmora_token_" + std::to_string(port);
}

std::optional<std::string_view> CookieValue(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    const auto semicolon = header.find(';');
    const std::string_view pair = trimBlanks(header.substr(0, semicolon));
    // The header moves on before the pair is examined, so the `continue` below cannot loop forever
    // on a piece without "=".
    header = semicolon == std::string_view::npos ? std::string_view() : header.substr(semicolon + 1);
    const auto eq = pair.find('=');
    if (eq == std::string_view::npos) continue;
    // The first match wins and only the first "=" splits, so "a=b=c" gives "b=c"; the result
    // points into the header's text, which must outlive it.
    if (trimBlanks(pair.substr(0, eq)) == name) return trimBlanks(pair.substr(eq + 1));
  }
  return std::nullopt;
}

}  // namespace velmora::serve
