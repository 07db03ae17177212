/*
 * Sets environment variables for this process and remembers their names, so that
 * StartedProgramEnvironment can leave them out of what a started program gets.
 */
#include "platform/linux/own_environment.h"

#include <cstdlib>
#include <string>
#include <string_view>

extern char** environ;

namespace velmora::linux_platform {

namespace {

// Written at start-up only, then read from any thread.
std::vector<std::string>& ownNames() {
  static std::vector<std::string> names;
  return names;
}

bool isOwn(std::string_view entry) {
  const auto eq = entry.find('=');
  const std::string_view name = entry.substr(0, eq);
  for (const auto& own : ownNames())
    if (own == name) return true;
  return false;
}

}  // namespace

void SetOwnVariable(const char* name, const char* value) {
  // Returning before the name is recorded is what keeps a user's own value in the started
  // programs' environment.
  if (std::getenv(name)) return;
  ::setenv(name, value, /*overwrite=*/1);
  ownNames().emplace_back(name);
}

std::vector<char*> StartedProgramEnvironment() {
  // The pointers refer to environ's own strings; nothing is copied.
  std::vector<char*> env;
  for (char** entry = environ; *entry; ++entry)
    if (!isOwn(*entry)) env.push_back(*entry);
  env.push_back(nullptr);
  return env;
}

}  // namespace velmora::linux_platform
