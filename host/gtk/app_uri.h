#pragma once
// The addresses of the panel's page. The page is served over a scheme of the program's own,
// "velmora://app/", so that no other page (and no file of the disk) shares its origin; every
// other address either opens in the user's browser or is refused.

#include <optional>
#include <string>
#include <string_view>

namespace velmora::gtk {

inline constexpr std::string_view kAppScheme = "velmora";
inline constexpr std::string_view kAppHost = "app";
// The address the panel loads at start.
inline constexpr std::string_view kAppStartUri = "velmora://app/";

// The decoded URL path of an address of the page ("/index.html", "/tplfile/7"; "/" for the
// bare origin), without its query or fragment; nullopt for any other address, for a path that
// does not decode, and for one that decodes to a NUL byte.
std::optional<std::string> AppPathOf(std::string_view uri);

// Whether the address belongs to the page's own origin.
inline bool IsAppUri(std::string_view uri) { return AppPathOf(uri).has_value(); }

// Whether a link to this address may be handed to the user's browser: http, https and
// mailto addresses only.
bool IsExternalUri(std::string_view uri);

}  // namespace velmora::gtk
