#pragma once
// The update check. The maker's update service is one JSON document at an https address set
// for the installation (there is no built-in address):
//
//   {"latest_version": "1.4.0", "changelog": "…", "download_url": "https://…"}
//
// The running version is compared with "latest_version" here, number by number, so the
// service needs to know nothing of the asking copy.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.h"
#include "core/base/result.h"
#include "core/paths/paths.h"
#include "core/ports/update_source.h"

namespace velmora {

// The answer of the update check as the page reads it.
struct UpdateInfo {
  bool Newer = false;         // "newer": the service offers a version newer than the running one
  std::string LatestVersion;  // "latest_version"
  std::string Changelog;      // "changelog": plain text with line breaks
  std::string DownloadURL;    // "download_url": an https address, or empty
};
void to_json(Json& j, const UpdateInfo& v);

inline constexpr std::string_view kNoUpdateService = "адрес службы обновлений не задан";
// Bodies longer than this are not read; the document is a few kilobytes.
inline constexpr std::size_t kUpdateMaxBody = std::size_t{256} * 1024;

// Where this copy's updates come from: the maker's service, the system's packages (a program
// the package manager installed is updated with them, never by itself), or nowhere.
enum class UpdateChannel : std::uint8_t { none, service, packages };
// "none", "service", "packages", as the settings view says it.
std::string_view UpdateChannelName(UpdateChannel channel);

inline constexpr std::string_view kUpdatesFromPackages = "обновления устанавливаются вместе с пакетами системы";

struct UpdateOptions {
  std::string URL;       // the service's document; empty: no service
  std::string CABundle;  // a PEM file of trusted authorities; empty: the system's store
  std::chrono::milliseconds Timeout{15000};
  UpdateChannel Channel = UpdateChannel::none;
};

// The address a build may set (the CMake cache variable VELMORA_UPDATE_URL); empty by default.
std::string_view BuiltUpdateURL();

// URL from VELMORA_UPDATE_URL, else the build's own; CABundle from VELMORA_UPDATE_CA; each as
// the environment held them at start, trimmed. The channel: the service when the variable is
// set (whatever the installation), else the system's packages for a program installed into the
// system (paths::IsSystemInstall), else the service when the build set an address, else none.
UpdateOptions UpdateOptionsFromEnv(const paths::Environment& env, std::string_view builtURL = BuiltUpdateURL());

// The libcurl source (see HttpsGet): certificates always verified, https only.
std::unique_ptr<UpdateSource> NewUpdateSource(UpdateOptions options);

// The numbers of a version "1.10.2" (a leading "v" allowed); nothing when the text is not
// dot-separated decimal numbers.
std::optional<std::vector<std::uint64_t>> ParseVersion(std::string_view text);
// Negative, zero or positive as `a` is older than, equal to or newer than `b`; missing trailing
// numbers count as 0, so 1.2 equals 1.2.0.
int CompareVersions(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b);

// Reads the service's document and compares its version with `running`. Errors, after
// "служба обновлений: ": "неверный ответ: …" (not a JSON object, a value of the wrong type),
// "в ответе нет номера версии", "неверный номер версии %q", "адрес загрузки не https: %q".
Result<UpdateInfo> ReadUpdateAnswer(std::string_view body, std::string_view running);

// Asks the source and reads its answer against the running version.
Result<UpdateInfo> CheckForUpdate(UpdateSource* source, std::string_view running);

}  // namespace velmora
