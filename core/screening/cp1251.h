#pragma once
// windows-1251, the encoding older Russian files are written in: its 256 code points, for
// the XML parser's encoding handler and for the officer's CSV files.

#include <array>
#include <string>
#include <string_view>

namespace velmora::screening {

// The Unicode code point of each byte; -1 for the one byte (0x98) the encoding leaves unused.
extern const std::array<int, 256> kCp1251;

// The text as UTF-8; the unused byte becomes U+FFFD.
std::string Cp1251ToUtf8(std::string_view bytes);

// Whether the bytes are well-formed UTF-8 (a file that is not is taken for windows-1251).
bool IsUtf8(std::string_view bytes);

// Appends the code point in UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace velmora::screening
