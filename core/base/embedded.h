#pragma once
// Files compiled into the program (the front end, the calendar seed). See cmake/Embed.cmake.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace velmora {

struct EmbeddedFile {
  std::string_view path;  // relative to the embedded folder, with "/" separators
  std::string_view data;
};

class EmbeddedTree {
 public:
  explicit EmbeddedTree(std::span<const EmbeddedFile> files) : files_(files) {}

  // The file at exactly `path`, or nothing.
  [[nodiscard]] std::optional<std::string_view> find(std::string_view path) const {
    for (const auto& f : files_)
      if (f.path == path) return f.data;
    return std::nullopt;
  }
  [[nodiscard]] std::span<const EmbeddedFile> files() const { return files_; }
  [[nodiscard]] bool empty() const { return files_.empty(); }

 private:
  std::span<const EmbeddedFile> files_;
};

}  // namespace velmora
