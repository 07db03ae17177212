#pragma once
// Small text helpers shared by the core.

#include <string>
#include <string_view>

#include "core/base/result.h"

namespace velmora {

// Removes white space (ASCII and Unicode spaces) from both ends.
std::string Trim(std::string_view s);

// Full Unicode lower-casing of UTF-8 text (Cyrillic capitals become small letters).
std::string ToLowerUtf8(std::string_view s);

// The text in double quotes with quotes, backslashes and control characters escaped;
// printable non-ASCII characters are kept. Used for "%q" in log lines and messages.
std::string Quote(std::string_view s);

// The text in double quotes as it is written, for a path or a name in a message: backslashes
// (Windows' separators) and quotes stay single, so a path reads as the path; only control
// characters, which no one can read, are escaped as Quote escapes them.
std::string QuoteVerbatim(std::string_view s);

// Nothing when the text holds no NUL byte, else "<what> содержит нулевой символ: <quoted>".
// The system cuts a file name, path or program argument at a NUL, so a file would be made,
// opened or run under a name other than the one checked and stored.
Status RefuseNul(std::string_view text, std::string_view what);

// Whether the text begins with an address scheme ("https:", "mailto:"): a letter, then
// letters, digits, "+", "." or "-", two characters at least, then a colon. A drive letter
// ("C:") is not one.
bool HasURIScheme(std::string_view s);

// Lower-case hexadecimal form of bytes, and its inverse (either case accepted; an error on
// odd length or a non-hex digit).
std::string HexEncode(std::string_view bytes);
Result<std::string> HexDecode(std::string_view hex);

// Standard base64 (RFC 4648 alphabet, with "=" padding), and its strict inverse (an error on a
// length that is not a multiple of 4, a character outside the alphabet or misplaced padding).
std::string Base64Encode(std::string_view bytes);
Result<std::string> Base64Decode(std::string_view text);

}  // namespace velmora
