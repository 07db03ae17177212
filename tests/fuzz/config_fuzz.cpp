// config.json as the user may leave it after editing by hand: loading never throws nor
// crashes, always hands out a usable record, and what the program writes back loads as the
// same record.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/config/config.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

namespace fs = std::filesystem;

const std::string& scratchFile() {
  static const std::string path = [] {
    const fs::path dir = fs::temp_directory_path() / ("velmora-fuzz-config-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return (dir / "config.json").string();
  }();
  return path;
}

void write(const std::string& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

// The user's home folder only shapes the default seed lists.
const std::string kHome = "/home/user";

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  const std::string& path = scratchFile();
  write(path, fuzz::Text(data, size));

  const config::Loaded loaded = config::Load(path, kHome);
  if (!loaded.status) {
    FUZZ_CHECK(loaded.config == config::Default(kHome));
    return 0;
  }
  // A loaded record has its choices repaired already.
  config::Settings repaired = loaded.config.Settings;
  config::RepairChoices(repaired);
  FUZZ_CHECK(repaired == loaded.config.Settings);

  FUZZ_CHECK(config::Save(path, loaded.config));
  const config::Loaded again = config::Load(path, kHome);
  FUZZ_CHECK(again.status);
  FUZZ_CHECK(again.config == loaded.config);
  return 0;
}
