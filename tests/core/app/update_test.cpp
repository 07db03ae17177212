// The update check's own rules: versions compared number by number, and what an answer of the
// service must hold.

#include "core/app/update.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace velmora {
namespace {

using V = std::vector<std::uint64_t>;

// One leading v or V is dropped and each part becomes a number, so "0.01" gives {0, 1}. V{2} is a
// list holding the number 2, not two zeros as V(2) would be.
TEST(Versions, ParsedAsNumbers) {
  EXPECT_EQ(ParseVersion("1.10.2"), (V{1, 10, 2}));
  EXPECT_EQ(ParseVersion("v2"), V{2});
  EXPECT_EQ(ParseVersion("V0.01"), (V{0, 1}));
  EXPECT_TRUE(ParseVersion(VELMORA_VERSION));
  // Nothing is repaired: an empty part, a sign, a suffix or one trailing space refuses the whole
  // text.
  for (const char* bad :
       {"", "v", "1.", ".1", "1..2", "1.2-beta", "1.2 ", "один", "1.x", "-1", "1.9999999999999999999"}) {
    EXPECT_EQ(ParseVersion(bad), std::nullopt) << bad;
  }
}

TEST(Versions, ComparedNumberByNumber) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  };
  const Case cases[] = {
      {"1.10", "1.9", 1},  {"1.9", "1.10", -1},   {"1.2", "1.2.0", 0}, {"1.2.0.1", "1.2", 1},
      {"2", "1.99.99", 1}, {"0.1.0", "0.1.0", 0}, {"10.0", "9.9", 1},
  };
  for (const Case& c : cases) {
    // Both results are dereferenced unchecked, so a new case must hold versions that ParseVersion
    // accepts; dereferencing an empty optional is undefined behaviour.
    const int got = CompareVersions(*ParseVersion(c.a), *ParseVersion(c.b));
    // Reduces the result to its sign, so its size does not matter: 5 gives 1 - 0 = 1, and -3 gives
    // 0 - 1 = -1.
    EXPECT_EQ((got > 0) - (got < 0), c.want) << c.a << " vs " << c.b;
  }
}

TEST(UpdateAnswer, NewerOnlyWhenTheLatestVersionIsAbove) {
  // The second argument is the version to compare with. 1.10 is above 1.9.3 because 10 beats 9 in
  // the second place.
  const auto newer = ReadUpdateAnswer(
      R"({"latest_version":"1.10","changelog":"a\nb","download_url":"https://x/y"})", "1.9.3");
  ASSERT_TRUE(newer) << newer.error().message;
  EXPECT_TRUE(newer->Newer);
  EXPECT_EQ(newer->LatestVersion, "1.10");
  EXPECT_EQ(newer->Changelog, "a\nb");
  EXPECT_EQ(newer->DownloadURL, "https://x/y");
  // An equal version is not newer, nor is 1.9, which compares as 1.9.0. The changelog and the
  // address may be missing.
  EXPECT_FALSE(ReadUpdateAnswer(R"({"latest_version":"1.9.3"})", "1.9.3")->Newer);
  EXPECT_FALSE(ReadUpdateAnswer(R"({"latest_version":"1.9"})", "1.9.3")->Newer);
  // The service's own "newer" is not taken on trust; keys are matched without regard to case.
  EXPECT_FALSE(ReadUpdateAnswer(R"({"newer":true,"Latest_Version":"1.0"})", "1.9.3")->Newer);
}

TEST(UpdateAnswer, JsonKeysInTheirOrder) {
  // The dumped text is compared, so the order of the keys and the presence of empty strings are
  // both part of the format.
  EXPECT_EQ(Json(UpdateInfo{true, "2.0", "", ""}).dump(),
            R"({"newer":true,"latest_version":"2.0","changelog":"","download_url":""})");
}

TEST(UpdateAnswer, UnreadableAnswersAreErrors) {
  struct Case {
    const char* body;
    const char* want;  // the start of the error
  };
  // The javascript row needs the raw string delimiter j: its body contains )" and that would end a
  // plain raw string early.
  const Case cases[] = {
      {"<html>", "служба обновлений: неверный ответ: "},
      {"[]", "служба обновлений: неверный ответ: ожидается объект"},
      {R"({"latest_version":2})", "служба обновлений: неверный ответ: latest_version"},
      {R"({"changelog":"x"})", "служба обновлений: в ответе нет номера версии"},
      {R"({"latest_version":"скоро"})", "служба обновлений: неверный номер версии \"скоро\""},
      {R"j({"latest_version":"2.0","download_url":"javascript:alert(1)"})j",
       "служба обновлений: адрес загрузки не https: \"javascript:alert(1)\""},
      {R"({"latest_version":"2.0","download_url":"http://x/y"})",
       "служба обновлений: адрес загрузки не https"},
  };
  for (const Case& c : cases) {
    const auto info = ReadUpdateAnswer(c.body, "1.0");
    ASSERT_FALSE(info) << c.body;
    // Matching just the start leaves the detail after it free to change.
    EXPECT_TRUE(info.error().message.starts_with(c.want)) << info.error().message;
  }
}

TEST(UpdateSource, AnAddressMustBeSetAndHttps) {
  // A null source and a source without an address give the same message. NewUpdateSource still
  // returns a source for a bad address; the error comes from FetchLatest.
  EXPECT_EQ(CheckForUpdate(nullptr, "1.0").error().message, kNoUpdateService);
  EXPECT_EQ(NewUpdateSource({})->FetchLatest().error().message, kNoUpdateService);
  UpdateOptions plain;
  plain.URL = "http://updates.example/velmora.json";
  EXPECT_EQ(NewUpdateSource(plain)->FetchLatest().error().message,
            "адрес службы обновлений должен начинаться с https://");
  UpdateOptions junk;
  junk.URL = "updates example";
  EXPECT_TRUE(
      NewUpdateSource(junk)->FetchLatest().error().message.starts_with("неверный адрес службы обновлений: "));
}

TEST(UpdateSource, AddressFromTheEnvironment) {
  paths::Environment env;
  env.updateURL = "  https://updates.example/velmora.json ";
  UpdateOptions options = UpdateOptionsFromEnv(env);
  EXPECT_EQ(options.URL, "https://updates.example/velmora.json");
  EXPECT_EQ(options.CABundle, "");
  env.updateURL.clear();
  env.updateCA = " /etc/ca.pem\n";
  // With the address cleared the URL is empty, yet the CA path is still read and trimmed: neither
  // depends on the other.
  EXPECT_EQ(UpdateOptionsFromEnv(env).URL, "");
  EXPECT_EQ(UpdateOptionsFromEnv(env).CABundle, "/etc/ca.pem");
}

// Where updates come from: the variable first (tests point a system-installed copy at a
// service too), then the system's packages for an installed program, then the build's address.
TEST(UpdateSource, ChannelByInstallationAndAddress) {
  struct Case {
    std::string exeDir, variable, built;
    UpdateChannel channel;
    std::string url;
  };
  const Case cases[] = {
      {"/home/me/velmora", "", "", UpdateChannel::none, ""},
      {"/home/me/velmora", "", " https://built.example/u.json ", UpdateChannel::service, "https://built.example/u.json"},
#ifndef _WIN32  // Windows has no system installation in this sense
      {"/usr/bin", "", "https://built.example/u.json", UpdateChannel::packages, ""},
      {"/opt/velmora", "", "", UpdateChannel::packages, ""},
#endif
      {"/usr/bin", "https://env.example/u.json", "https://built.example/u.json", UpdateChannel::service,
       "https://env.example/u.json"},
  };
  for (const Case& c : cases) {
    paths::Environment env;
    env.exeDir = c.exeDir;
    env.updateURL = c.variable;
    // The built address is passed in, so the rows do not depend on the build. For /usr/bin it is
    // ignored and the URL stays empty, while the variable turns the same folder into a service
    // one.
    const UpdateOptions options = UpdateOptionsFromEnv(env, c.built);
    EXPECT_EQ(options.Channel, c.channel) << c.exeDir << " " << c.variable << " " << c.built;
    EXPECT_EQ(options.URL, c.url) << c.exeDir;
  }
  EXPECT_EQ(UpdateChannelName(UpdateChannel::packages), "packages");
  EXPECT_EQ(BuiltUpdateURL(), "");  // this build sets none
}

}  // namespace
}  // namespace velmora
