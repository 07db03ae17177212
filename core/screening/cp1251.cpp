/*
 * Turns windows-1251 bytes into UTF-8 and tells the two encodings apart. A 256-entry table, put
 * together from three ranges, gives each byte its code point; Cp1251ToUtf8 looks the bytes up
 * there and hands the result to AppendUtf8. IsUtf8 judges the raw bytes and needs no table.
 */
#include "core/screening/cp1251.h"

namespace velmora::screening {

namespace {
constexpr std::array<int, 64> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, -1,     0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

constexpr std::array<int, 256> makeTable() {
  std::array<int, 256> t{};
  for (int i = 0; i < 0x80; ++i) t[i] = i;
  for (int i = 0; i < 64; ++i) t[0x80 + i] = kUpperHalf[i];
  // The last 64 bytes follow Unicode's order without gaps, so an offset is enough: 0xE0 is i = 32
  // and gives 0x0430.
  for (int i = 0; i < 64; ++i) t[0xC0 + i] = 0x0410 + i;
  return t;
}
}  // namespace

const std::array<int, 256> kCp1251 = makeTable();

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Cp1251ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    int cp = kCp1251[b];
    // The sign is tested before the cast: -1 as char32_t would be 0xFFFFFFFF and go out as four
    // meaningless bytes.
    AppendUtf8(out, cp < 0 ? 0xFFFD : static_cast<char32_t>(cp));
  }
  return out;
}

// The lead byte says how many continuation bytes must follow. Windows-1251 text seldom fits: 0xCF
// 0xF0 asks for one, and 0xF0 is not of the form 10xxxxxx. Empty input passes.
bool IsUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto b = static_cast<unsigned char>(bytes[i]);
    int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
    if (extra < 0) return false;
    for (int k = 1; k <= extra; ++k)
      if (i + k >= bytes.size() || (static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace velmora::screening
