/*
 * Decides where updates come from and whether the service offers a newer version.
 * UpdateOptionsFromEnv picks the channel and address from the environment, the installation and
 * the build. CheckForUpdate fetches the body from a source and hands it to ReadUpdateAnswer, which
 * checks each field before comparing versions number by number. Nothing here keeps state between
 * calls, and failures come back as results with Russian messages.
 */
#include "core/app/update.h"

#include <algorithm>

#include "core/base/text.h"

namespace velmora {

namespace {

constexpr std::string_view kPrefix = "служба обновлений";

std::unexpected<Error> serviceError(std::string message) {
  return Fail(Error{std::move(message)}.wrap(kPrefix));
}

bool startsWithHttps(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  return url.size() >= kScheme.size() &&
         std::ranges::equal(url.substr(0, kScheme.size()), kScheme, [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
         });
}

}  // namespace

void to_json(Json& j, const UpdateInfo& v) {
  j = Json{{"newer", v.Newer},
           {"latest_version", v.LatestVersion},
           {"changelog", v.Changelog},
           {"download_url", v.DownloadURL}};
}

std::string_view UpdateChannelName(UpdateChannel channel) {
  switch (channel) {
    case UpdateChannel::service:
      return "service";
    case UpdateChannel::packages:
      return "packages";
    // Leaves the switch for the common return, which also names a value outside the enumerators.
    case UpdateChannel::none:
      break;
  }
  return "none";
}

std::string_view BuiltUpdateURL() { return VELMORA_BUILT_UPDATE_URL; }

UpdateOptions UpdateOptionsFromEnv(const paths::Environment& env, std::string_view builtURL) {
  UpdateOptions options;
  options.URL = Trim(env.updateURL);
  options.CABundle = Trim(env.updateCA);
  // The order sets the priority: an address in the environment wins even over a system install,
  // and a system install wins over the build's address. A variable holding only spaces is trimmed
  // to empty and counts as unset. For packages the URL stays empty.
  if (!options.URL.empty()) {
    options.Channel = UpdateChannel::service;
  } else if (paths::IsSystemInstall(env.exeDir)) {
    options.Channel = UpdateChannel::packages;
  } else if (!Trim(builtURL).empty()) {
    options.URL = Trim(builtURL);
    options.Channel = UpdateChannel::service;
  }
  return options;
}

std::optional<std::vector<std::uint64_t>> ParseVersion(std::string_view text) {
  if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
  std::vector<std::uint64_t> numbers;
  for (;;) {
    const std::size_t dot = text.find('.');
    // Without a dot, `dot` is npos and substr takes all that is left. "1.2" gives "1", then "2";
    // "1." leaves an empty last part, which is refused like the empty text and "1..2".
    const std::string_view part = text.substr(0, dot);
    // Up to 18 digits always fit in 64 bits.
    if (part.empty() || part.size() > 18 ||
        !std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    std::uint64_t n = 0;
    for (char c : part) n = n * 10 + static_cast<std::uint64_t>(c - '0');
    numbers.push_back(n);
    if (dot == std::string_view::npos) return numbers;
    text.remove_prefix(dot + 1);
  }
}

// Numbers are compared by value, not as text: 1.10 is newer than 1.9 because 10 > 9. The first
// difference decides.
int CompareVersions(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::uint64_t x = i < a.size() ? a[i] : 0;
    const std::uint64_t y = i < b.size() ? b[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

Result<UpdateInfo> ReadUpdateAnswer(std::string_view body, std::string_view running) {
  auto parsed = ParseJson(body);
  if (!parsed) return serviceError("неверный ответ: " + parsed.error().message);
  if (!parsed->is_object()) return serviceError("неверный ответ: ожидается объект");
  UpdateInfo info;
  if (auto read = ReadFields(*parsed, "latest_version", info.LatestVersion, "changelog", info.Changelog,
                             "download_url", info.DownloadURL);
      !read)
    return serviceError("неверный ответ: " + read.error().message);
  // Tested apart from the parse below, so that a blank version gets its own message instead of
  // being called a wrong number.
  if (Trim(info.LatestVersion).empty()) return serviceError("в ответе нет номера версии");
  const auto latest = ParseVersion(Trim(info.LatestVersion));
  if (!latest) return serviceError("неверный номер версии " + Quote(info.LatestVersion));
  // The page opens the address in the browser: nothing but a web address over TLS is passed on.
  if (!info.DownloadURL.empty() && !startsWithHttps(info.DownloadURL))
    return serviceError("адрес загрузки не https: " + Quote(info.DownloadURL));
  // This error goes without the service prefix, since the unreadable version is the program's own
  // and not part of the answer.
  const auto current = ParseVersion(running);
  if (!current) return Fail("неверный номер версии программы " + Quote(running));
  // Strictly greater: an equal version, 1.2 against 1.2.0 included, is not offered.
  info.Newer = CompareVersions(*latest, *current) > 0;
  return info;
}

// A null source means that no service is set and gives that error; the source's own errors pass
// through unchanged.
Result<UpdateInfo> CheckForUpdate(UpdateSource* source, std::string_view running) {
  if (!source) return Fail(std::string(kNoUpdateService));
  auto body = source->FetchLatest();
  if (!body) return Fail(body.error());
  return ReadUpdateAnswer(*body, running);
}

}  // namespace velmora
