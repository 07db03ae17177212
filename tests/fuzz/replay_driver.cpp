// Runs a fuzz target without libFuzzer: every file of the given corpus folders, then inputs
// made from them by random edits (byte changes, insertions, deletions, splices, and tokens
// taken from the corpus), from a fixed seed, until -runs or -max_total_time is reached.
// Accepts libFuzzer's spelling of those options, so scripts can drive either engine.
// An input that ends the process (a sanitizer report, a failed property, an uncaught
// exception) is first written to crash-<target>-<pid>, for the target to replay:
//   fuzz_target crash-file

#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const Bytes* current = nullptr;
std::string crashPath;

void keepCurrent() {
  if (!current) return;
  if (std::FILE* f = std::fopen(crashPath.c_str(), "wb")) {
    std::fwrite(current->data(), 1, current->size(), f);
    std::fclose(f);
    std::fprintf(stderr, "fuzz: the input is kept in %s\n", crashPath.c_str());
  }
  current = nullptr;
}

void run(const Bytes& input) {
  current = &input;
  // An empty vector's data() may be null; the target gets a valid pointer either way.
  static const std::uint8_t none = 0;
  LLVMFuzzerTestOneInput(input.empty() ? &none : input.data(), input.size());
  current = nullptr;
}

Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The pieces of the corpus worth inserting elsewhere: runs of letters and digits, quoted
// strings and single punctuation.
std::vector<Bytes> tokensOf(const std::vector<Bytes>& corpus) {
  std::vector<Bytes> tokens{{'n', 'u', 'l', 'l'}, {'t', 'r', 'u', 'e'}, {'-', '1'}, {'1', 'e', '9', '9', '9'},
                            {'\\', 'u', 'd', '8', '0', '0'}, {0}, {0xff}, {0xd0, 0xaf}};
  for (const Bytes& input : corpus) {
    std::size_t i = 0;
    while (i < input.size() && tokens.size() < 4096) {
      std::size_t j = i + 1;
      if (std::isalnum(input[i])) {
        while (j < input.size() && std::isalnum(input[j])) ++j;
      } else if (input[i] == '"') {
        while (j < input.size() && input[j] != '"') ++j;
        j = std::min(j + 1, input.size());
      }
      if (j - i <= 64) tokens.emplace_back(input.begin() + static_cast<std::ptrdiff_t>(i),
                                           input.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  }
  std::sort(tokens.begin(), tokens.end());
  tokens.erase(std::unique(tokens.begin(), tokens.end()), tokens.end());
  return tokens;
}

Bytes mutate(Bytes input, const std::vector<Bytes>& corpus, const std::vector<Bytes>& tokens, std::mt19937_64& rng,
             std::size_t maxLen) {
  auto pick = [&](std::size_t n) { return n == 0 ? std::size_t{0} : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  const std::size_t edits = 1 + pick(4);
  for (std::size_t e = 0; e < edits; ++e) {
    const std::size_t at = pick(input.size() + 1);
    switch (pick(6)) {
      case 0:  // one byte changed
        if (!input.empty()) input[pick(input.size())] = static_cast<std::uint8_t>(pick(256));
        break;
      case 1:  // one bit flipped
        if (!input.empty()) input[pick(input.size())] ^= static_cast<std::uint8_t>(1u << pick(8));
        break;
      case 2: {  // a run deleted
        if (input.empty()) break;
        const std::size_t from = pick(input.size());
        const std::size_t len = 1 + pick(std::min<std::size_t>(16, input.size() - from));
        input.erase(input.begin() + static_cast<std::ptrdiff_t>(from), input.begin() + static_cast<std::ptrdiff_t>(from + len));
        break;
      }
      case 3: {  // a token inserted
        const Bytes& t = tokens[pick(tokens.size())];
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), t.begin(), t.end());
        break;
      }
      case 4: {  // a piece of another input spliced in
        const Bytes& other = corpus[pick(corpus.size())];
        if (other.empty()) break;
        const std::size_t from = pick(other.size());
        const std::size_t len = 1 + pick(std::min<std::size_t>(64, other.size() - from));
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), other.begin() + static_cast<std::ptrdiff_t>(from),
                     other.begin() + static_cast<std::ptrdiff_t>(from + len));
        break;
      }
      default: {  // a piece repeated, for deep nesting and long texts
        if (input.empty()) break;
        const std::size_t from = pick(input.size());
        const std::size_t len = 1 + pick(std::min<std::size_t>(8, input.size() - from));
        const Bytes piece(input.begin() + static_cast<std::ptrdiff_t>(from), input.begin() + static_cast<std::ptrdiff_t>(from + len));
        for (std::size_t k = 1 + pick(32); k > 0; --k) input.insert(input.begin() + static_cast<std::ptrdiff_t>(from), piece.begin(), piece.end());
        break;
      }
    }
  }
  if (input.size() > maxLen) input.resize(maxLen);
  return input;
}

bool option(std::string_view arg, std::string_view name, long long& out) {
  if (!arg.starts_with(name)) return false;
  out = std::atoll(std::string(arg.substr(name.size())).c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long long runs = -1, maxTime = 0, seed = 1, maxLen = 4096, ignored = 0;
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (option(arg, "-runs=", runs) || option(arg, "-max_total_time=", maxTime) || option(arg, "-seed=", seed) ||
        option(arg, "-max_len=", maxLen))
      continue;
    if (arg.starts_with("-")) {  // another libFuzzer option: not ours to honour
      (void)option(arg, "", ignored);
      continue;
    }
    inputs.emplace_back(arg);
  }
  crashPath = "crash-" + fs::path(argv[0]).filename().string() + "-" + std::to_string(::getpid());
  __sanitizer_set_death_callback(keepCurrent);
  std::set_terminate([] {
    keepCurrent();
    std::abort();
  });

  std::vector<Bytes> corpus;
  for (const fs::path& p : inputs) {
    if (fs::is_directory(p)) {
      std::vector<fs::path> files;
      for (const auto& e : fs::directory_iterator(p))
        if (e.is_regular_file()) files.push_back(e.path());
      std::sort(files.begin(), files.end());
      for (const fs::path& f : files) corpus.push_back(readFile(f));
    } else if (fs::exists(p)) {
      corpus.push_back(readFile(p));
    } else {
      std::fprintf(stderr, "fuzz: no such input %s\n", p.c_str());
      return 2;
    }
  }
  // Given only files and no limits: replay them, as libFuzzer does.
  const bool replayOnly = runs < 0 && maxTime == 0 && !inputs.empty() && std::none_of(inputs.begin(), inputs.end(), [](const fs::path& p) { return fs::is_directory(p); });
  if (corpus.empty()) corpus.emplace_back();
  for (const Bytes& input : corpus) run(input);
  if (replayOnly) {
    std::fprintf(stderr, "fuzz: %zu inputs replayed\n", corpus.size());
    return 0;
  }

  const std::vector<Bytes> tokens = tokensOf(corpus);
  std::mt19937_64 rng(static_cast<std::uint64_t>(seed));
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::seconds(maxTime);
  long long done = 0;
  for (; runs < 0 || done < runs; ++done) {
    if (maxTime > 0 && (done & 63) == 0 && std::chrono::steady_clock::now() >= deadline) break;
    const Bytes& base = corpus[std::uniform_int_distribution<std::size_t>(0, corpus.size() - 1)(rng)];
    run(mutate(base, corpus, tokens, rng, static_cast<std::size_t>(maxLen)));
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "fuzz: %zu corpus inputs, %lld generated inputs in %.1f s, seed %lld, no finding\n", corpus.size(),
               done, seconds, seed);
  return 0;
}
