#pragma once
// What the fuzz targets share: a check that stops the run with the input kept (a failed
// property is a finding like a sanitizer report), and the bytes as text.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace velmora::fuzz {

[[noreturn]] inline void Failed(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, what);
  std::abort();
}

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace velmora::fuzz

#define FUZZ_CHECK(cond) ((cond) ? void(0) : ::velmora::fuzz::Failed(#cond, __FILE__, __LINE__))
