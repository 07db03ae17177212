// Opening and starting through the desktop, where it can be checked without a desktop:
// programs started detached, and the refusals with their reasons.

#include "platform/linux/gio_shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/temp_dir.h"

namespace velmora::linux_platform {
namespace {

using namespace std::chrono_literals;

TEST(GioShellTest, StartRunsTheProgramWithItsArgumentsAsTheyAre) {
  testing::TempDir tmp;
  const std::string marker = tmp.file("started; rm -rf x");  // no shell in between
  GioShell shell;
  ASSERT_TRUE(shell.Start("touch", {marker}));
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(std::filesystem::exists(marker));
}

TEST(GioShellTest, RefusalsNameTheTargetAndTheReason) {
  GioShell shell;
  const auto started = shell.Start("/no/such/program", {});
  ASSERT_FALSE(started);
  EXPECT_TRUE(started.error().message.starts_with("не удалось запустить \"/no/such/program\": "))
      << started.error().message;
  const auto opened = shell.Open("");
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().message, "не удалось открыть \"\": пустой адрес");
}

}  // namespace
}  // namespace velmora::linux_platform
