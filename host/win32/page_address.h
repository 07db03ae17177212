#pragma once
// The addresses of the panel's page in the web view. The page is served from memory on one
// virtual origin of its own ("https://velmora.example": a name reserved for examples, so it
// never reaches a real site); every other address opens in the user's browser or is refused.

#include <optional>
#include <string>
#include <string_view>

namespace velmora::host::win32 {

inline constexpr std::string_view kPageOrigin = "https://velmora.example";
// The filter the web view's requests pass through, and the address it loads at start.
inline constexpr wchar_t kPageFilter[] = L"https://velmora.example/*";
inline constexpr std::string_view kPageStart = "https://velmora.example/";

// The decoded URL path of an address of the page ("/index.html", "/tplfile/7"; "/" for the
// bare origin), without its query or fragment; nullopt for any other address (another host,
// a port, user information), for a path that does not decode, and for one that decodes to a
// NUL byte.
std::optional<std::string> PagePathOf(std::string_view uri);

inline bool IsPageAddress(std::string_view uri) { return PagePathOf(uri).has_value(); }

// Whether a link to this address may be handed to the user's browser: http, https and
// mailto addresses only.
bool IsExternalAddress(std::string_view uri);

}  // namespace velmora::host::win32
