#pragma once
// The environment for a velmora process under test: ours, with HOME and the XDG folders moved
// into a temporary folder, so the real user's data is never touched.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace velmora::testing {

// HOME = root/home, XDG_DATA_HOME = root/xdg, XDG_CONFIG_HOME = root/xdg-config,
// XDG_RUNTIME_DIR = root/xdg-runtime; every other variable as in this process.
inline std::vector<std::string> IsolatedEnvironment(const std::filesystem::path& root) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    if (!entry.starts_with("HOME=") && !entry.starts_with("XDG_")) env.emplace_back(entry);
  }
  env.push_back("HOME=" + (root / "home").string());
  env.push_back("XDG_DATA_HOME=" + (root / "xdg").string());
  env.push_back("XDG_CONFIG_HOME=" + (root / "xdg-config").string());
  env.push_back("XDG_RUNTIME_DIR=" + (root / "xdg-runtime").string());
  return env;
}

// The NULL-ended pointer array execve wants, over `strings` (which must outlive it).
inline std::vector<char*> ExecArray(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace velmora::testing
