#pragma once
// The one way between the core's text and std::filesystem's paths. Every string in the core
// is UTF-8, paths named in messages, settings and the page included. A std::filesystem::path
// built from a plain std::string (or its .string()) is read in the system's narrow encoding:
// UTF-8 on Linux, but the ANSI code page on Windows, where a Cyrillic name would be mangled
// on the way in and out. Through char8_t both systems read UTF-8; on Linux it is a plain copy.
//
// Thread contract: pure functions, callable from any thread.

#include <filesystem>
#include <string>
#include <string_view>

namespace velmora::paths {

// The path named by UTF-8 text.
inline std::filesystem::path PathFromUtf8(std::string_view text) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
#else
  return std::filesystem::path(text);
#endif
}

// The path's UTF-8 text (in the system's own separators).
inline std::string Utf8Of(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
#else
  return path.string();
#endif
}

// The last part of the path as UTF-8 text ("" for a path ending in a separator).
inline std::string FileNameOf(const std::filesystem::path& path) { return Utf8Of(path.filename()); }

// The UTF-8 path `dir`/`name`, both given as UTF-8 text.
inline std::string JoinUtf8(std::string_view dir, std::string_view name) {
  return Utf8Of(PathFromUtf8(dir) / PathFromUtf8(name));
}

}  // namespace velmora::paths
