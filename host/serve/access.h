#pragma once
// Who may use the browser-mode server. It listens on the loopback interface only, but any web
// page in the user's browser can still send requests there; these checks keep such pages out:
// a Host header other than the server's own (DNS rebinding) or a foreign Origin is refused,
// and the core and the template files answer only to the run's secret token.

#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace velmora::serve {

// A fresh secret for one run: 32 bytes of the system's secure random source as 64 lower-case
// hex digits.
Result<std::string> NewToken();

// Whether a Host header names this server: exactly "127.0.0.1:PORT" or "localhost:PORT".
bool HostAllowed(std::string_view host, int port);

// Whether an Origin header is the server's own page: exactly "http://127.0.0.1:PORT" or
// "http://localhost:PORT".
bool OriginAllowed(std::string_view origin, int port);

// Whether a presented token equals the run's token; takes the same time wherever they differ.
bool TokenMatches(std::string_view presented, std::string_view token);

// The name of the cookie that carries the token. It names the port because browsers share
// cookies between the ports of one host, and two runs must not overwrite each other's.
std::string TokenCookieName(int port);

// The value of the cookie `name` in a Cookie header ("a=1; b=2"), or nothing.
std::optional<std::string_view> CookieValue(std::string_view header, std::string_view name);

}  // namespace velmora::serve
