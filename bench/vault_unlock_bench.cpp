// How long opening the vault's lock takes with the parameters the program writes (Argon2id
// of the lock password, then the key unwrapped), beside the band it is chosen for: long
// enough that guessing passwords from a copied data folder is slow, short enough that the
// officer barely waits. Prints the median of a few unlocks and the band.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/store/vault_wrap.h"

int main() {
  using namespace velmora;
  using Clock = std::chrono::steady_clock;
  const std::string key(32, '\x5a');
  auto wrapped = vault_wrap::Wrap(key, "пароль хранилища");
  if (!wrapped) {
    std::fprintf(stderr, "wrap: %s\n", wrapped.error().message.c_str());
    return 1;
  }
  std::vector<double> seconds;
  for (int i = 0; i < 5; ++i) {
    const auto start = Clock::now();
    auto opened = vault_wrap::Unwrap(*wrapped, "пароль хранилища");
    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    if (!opened || !*opened || (*opened)->Bytes() != key) {
      std::fprintf(stderr, "unwrap failed\n");
      return 1;
    }
  }
  std::ranges::sort(seconds);
  const double median = seconds[seconds.size() / 2];
  const vault_wrap::KdfParams p = vault_wrap::kDefaultKdf;
  std::printf("%-44s %10s %14s\n", "vault unlock (Argon2id + AES-256-GCM)", "measured", "band");
  std::printf("%-44s %9.3fs %14s  %s\n",
              ("ops=" + std::to_string(p.ops) + " mem=" + std::to_string(p.mem >> 20) + " MiB, median of 5").c_str(),
              median, "0.25–1 s", median >= 0.25 && median <= 1.0 ? "in band" : "OUT OF BAND");
  std::printf("%-44s %9.3fs\n", "fastest", seconds.front());
  std::printf("%-44s %9.3fs\n", "slowest", seconds.back());
  return 0;
}
