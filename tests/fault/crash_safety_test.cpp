// The program killed outright (power cut, OOM killer, `kill -9`) while it writes: the real
// `velmora --serve` runs on one data folder, two clients write through every store at once
// (notes in panel.db, companies in requisites.db, vault entries, the settings in config.json),
// and the process is killed with SIGKILL at random moments, round after round. After every
// kill both databases must pass SQLite's integrity check, config.json must read back, the
// program must start again, and every write it acknowledged must still be there.

#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/base/json.h"
#include "core/config/config.h"
#include "tests/host/child_env.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using velmora::testing::TempDir;

constexpr int kRounds = 20;
constexpr std::uint32_t kSeed = 20240917;

// One `velmora --serve` process; it is never asked to stop, only killed.
class Server {
 public:
  Server(const TempDir& tmp, const fs::path& data) {
    std::vector<std::string> envStrings = testing::IsolatedEnvironment(tmp.path());
    std::vector<char*> envp = testing::ExecArray(envStrings);
    std::vector<std::string> argStrings{VELMORA_BINARY, "--serve", "--port", "0", "--data-dir", data.string()};
    std::vector<char*> argv = testing::ExecArray(argStrings);
    const std::string log = (tmp.path() / "serve.log").string();

    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      if (FILE* err = std::fopen(log.c_str(), "a")) ::dup2(::fileno(err), 2);
      ::close(out[0]);
      ::close(out[1]);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(out[1]);
    // The address line, within 20 s.
    std::string line;
    const auto deadline = Clock::now() + 20s;
    pollfd p{out[0], POLLIN, 0};
    char c = 0;
    while (Clock::now() < deadline && ::poll(&p, 1, 100) >= 0) {
      if (!(p.revents & (POLLIN | POLLHUP))) continue;
      if (::read(out[0], &c, 1) != 1 || c == '\n') break;
      line += c;
    }
    ::close(out[0]);
    std::smatch m;
    if (std::regex_match(line, m, std::regex(R"(http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{64}))"))) {
      port = std::stoi(m[1]);
      token = m[2];
    }
  }
  ~Server() { Kill(); }

  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  int port = 0;
  std::string token;

 private:
  pid_t pid_ = -1;
};

// A call's answer: the result on 200, the status otherwise; no status when no answer came
// (the process was killed under it).
struct Answer {
  std::optional<int> status;
  Json result;
};

Answer call(httplib::Client& client, const std::string& token, const std::string& op, Json args) {
  const Json body{{"op", op}, {"args", std::move(args)}};
  auto r = client.Post("/api/call", {{"X-Velmora-Token", token}}, body.dump(), "application/json");
  if (!r) return {};
  Answer a{r->status, Json()};
  if (auto parsed = ParseJson(r->body); parsed && parsed->is_object()) {
    if (r->status == 200) a.result = (*parsed)["result"];
    else a.result = (*parsed)["error"];
  }
  return a;
}

// What the writers asked for and what the program acknowledged, across all rounds.
struct Ledger {
  std::mutex mu;
  // note id -> the title last acknowledged, and a title sent after it without an answer
  struct NoteState {
    std::string acked;
    std::optional<std::string> pending;
  };
  std::map<std::int64_t, NoteState> notes;
  std::set<std::string> companies;                 // acknowledged names
  std::map<std::string, std::string> vault;        // acknowledged resource -> password
  // Every settings save sent: its monitor id, when it was sent, when it was acknowledged.
  struct Save {
    std::string monitor;
    Clock::time_point sent;
    std::optional<Clock::time_point> acked;
  };
  std::vector<Save> saves;
  std::map<std::string, int> ackedByKind;
  std::vector<std::string> refusals;  // writes the live program answered with an error

  // The monitor ids config.json may hold now: those of every save sent, except saves
  // acknowledged before the latest acknowledged save was even sent (that one overwrote them).
  std::string describeSaves() const {
    std::string out;
    const Clock::time_point origin = saves.empty() ? Clock::now() : saves.front().sent;
    auto ms = [&](Clock::time_point t) {
      return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(t - origin).count());
    };
    for (const Save& s : saves)
      out += "  " + s.monitor + " sent " + ms(s.sent) + " ms, " + (s.acked ? "acknowledged " + ms(*s.acked) + " ms" : "no answer") + "\n";
    return out;
  }

  std::set<std::string> allowedMonitors(const std::string& initial) {
    std::optional<Clock::time_point> latestSent;
    for (const Save& s : saves)
      if (s.acked && (!latestSent || s.sent > *latestSent)) latestSent = s.sent;
    std::set<std::string> allowed;
    if (!latestSent) allowed.insert(initial);
    for (const Save& s : saves)
      if (!(s.acked && latestSent && *s.acked < *latestSent)) allowed.insert(s.monitor);
    return allowed;
  }
};

// Writes through every store until stopped or until the server stops answering.
void writer(int w, int round, int port, const std::string& token, const Json& settings, Ledger& ledger,
            const std::atomic<bool>& stop) {
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(2, 0);
  client.set_read_timeout(10, 0);
  auto refused = [&](const std::string& op, const Answer& a) {
    std::lock_guard lock(ledger.mu);
    ledger.refusals.push_back(op + " " + std::to_string(*a.status) + ": " + a.result.dump());
  };
  for (int n = 0; !stop; ++n) {
    const std::string tag = "w" + std::to_string(w) + "-r" + std::to_string(round) + "-" + std::to_string(n);
    Answer a;
    switch (n % 4) {
      case 0: {
        a = call(client, token, "AddNote", Json::array({tag}));
        if (a.status != 200) break;
        const std::int64_t id = a.result.get<std::int64_t>();
        const std::string saved = tag + " сохранена";
        {
          std::lock_guard lock(ledger.mu);
          ledger.notes[id] = {tag, saved};
          ++ledger.ackedByKind["note"];
        }
        a = call(client, token, "SaveNote", Json::array({id, saved, "текст " + tag}));
        std::lock_guard lock(ledger.mu);
        if (a.status == 200) ledger.notes[id] = {saved, std::nullopt};
        break;
      }
      case 1:
        a = call(client, token, "AddCompany", Json::array({"ООО " + tag}));
        if (a.status == 200) {
          std::lock_guard lock(ledger.mu);
          ledger.companies.insert("ООО " + tag);
          ++ledger.ackedByKind["company"];
        }
        break;
      case 2:
        a = call(client, token, "SaveVaultEntry",
                 Json::array({Json{{"resource", tag}, {"login", "user"}, {"password", "пароль-" + tag}}}));
        if (a.status == 200) {
          std::lock_guard lock(ledger.mu);
          ledger.vault[tag] = "пароль-" + tag;
          ++ledger.ackedByKind["vault"];
        }
        break;
      default: {
        Json s = settings;
        s["monitorId"] = tag;
        std::size_t index = 0;
        {
          std::lock_guard lock(ledger.mu);
          index = ledger.saves.size();
          ledger.saves.push_back({tag, Clock::now(), std::nullopt});
        }
        a = call(client, token, "SaveSettings", Json::array({s}));
        if (a.status == 200) {
          std::lock_guard lock(ledger.mu);
          ledger.saves[index].acked = Clock::now();
          ++ledger.ackedByKind["settings"];
        }
        break;
      }
    }
    if (!a.status) return;  // killed
    if (a.status != 200) refused(tag, a);
  }
}

// "ok" or SQLite's list of problems (or why the file did not open).
std::string integrity(const fs::path& db) {
  if (!fs::exists(db)) return "no file " + db.string();
  sqlite3* conn = nullptr;
  std::string out;
  if (sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    out = std::string("open: ") + sqlite3_errmsg(conn);
  } else {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(conn, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK) {
      while (sqlite3_step(st) == SQLITE_ROW) {
        if (!out.empty()) out += "; ";
        out += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      }
    } else {
      out = std::string("prepare: ") + sqlite3_errmsg(conn);
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(conn);
  return out;
}

// Checks that the restarted program holds every acknowledged write.
void verify(int port, const std::string& token, Ledger& ledger, const std::string& initialMonitor, int round) {
  SCOPED_TRACE("after kill " + std::to_string(round));
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(30, 0);
  std::lock_guard lock(ledger.mu);

  const Answer notes = call(client, token, "ListNotes", Json::array());
  ASSERT_EQ(notes.status, 200) << notes.result.dump();
  std::map<std::int64_t, std::string> titles;
  for (const Json& n : notes.result) titles[n["id"].get<std::int64_t>()] = n["title"].get<std::string>();
  for (auto& [id, state] : ledger.notes) {
    const auto it = titles.find(id);
    ASSERT_NE(it, titles.end()) << "acknowledged note " << state.acked << " (id " << id << ") is lost";
    if (it->second == state.acked) {
      state.pending.reset();
    } else {
      ASSERT_TRUE(state.pending && it->second == *state.pending)
          << "note " << id << " reads \"" << it->second << "\", acknowledged \"" << state.acked << "\"";
      state = {*state.pending, std::nullopt};  // the unanswered save did land
    }
  }

  const Answer companies = call(client, token, "ListCompanies", Json::array());
  ASSERT_EQ(companies.status, 200) << companies.result.dump();
  std::set<std::string> names;
  for (const Json& c : companies.result) names.insert(c["name"].get<std::string>());
  for (const std::string& name : ledger.companies) EXPECT_TRUE(names.contains(name)) << "company " << name << " is lost";

  const Answer vault = call(client, token, "ListVault", Json::array());
  ASSERT_EQ(vault.status, 200) << vault.result.dump();
  std::map<std::string, std::string> passwords;
  for (const Json& v : vault.result) passwords[v["resource"].get<std::string>()] = v["password"].get<std::string>();
  for (const auto& [resource, password] : ledger.vault) {
    const auto it = passwords.find(resource);
    ASSERT_NE(it, passwords.end()) << "vault entry " << resource << " is lost";
    EXPECT_EQ(it->second, password) << resource;
  }

  const std::set<std::string> allowed = ledger.allowedMonitors(initialMonitor);
  const Answer settings = call(client, token, "GetSettings", Json::array());
  ASSERT_EQ(settings.status, 200) << settings.result.dump();
  const std::string monitor = settings.result["monitorId"].get<std::string>();
  EXPECT_TRUE(allowed.contains(monitor)) << "the settings read monitor \"" << monitor
                                         << "\", older than an acknowledged save; saves since the last check:\n"
                                         << ledger.describeSaves();
  // What is now on disk is the base for the next round: the saves before it are settled, and
  // it stands as acknowledged, so that any later acknowledged save must replace it.
  std::erase_if(ledger.saves, [&](const Ledger::Save& s) { return s.monitor != monitor; });
  for (Ledger::Save& s : ledger.saves) s.acked = s.sent;
}

TEST(CrashSafetyTest, EveryAcknowledgedWriteSurvivesSigkillAtRandomMoments) {
  TempDir tmp;
  const fs::path data = tmp.path() / "data";
  std::mt19937 rng(kSeed);
  std::uniform_int_distribution<int> runFor(100, 900);  // ms of writing before the kill
  Ledger ledger;
  std::string initialMonitor;

  for (int round = 0; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Server server(tmp, data);
    ASSERT_GT(server.port, 0) << "velmora --serve did not start; its log:\n"
                              << testing::ReadFile(tmp.path() / "serve.log");
    httplib::Client client("127.0.0.1", server.port);
    client.set_read_timeout(30, 0);
    const Answer settings = call(client, server.token, "GetSettings", Json::array());
    ASSERT_EQ(settings.status, 200);
    if (round == 0) initialMonitor = settings.result["monitorId"].get<std::string>();
    if (round > 0) {
      verify(server.port, server.token, ledger, initialMonitor, round);
      if (::testing::Test::HasFatalFailure()) return;
      // A settings write cut between its two steps leaves a temporary file; the restart
      // clears it.
      for (const auto& entry : fs::directory_iterator(data))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    }
    if (round == kRounds) break;

    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w)
      writers.emplace_back(writer, w, round, server.port, server.token, settings.result, std::ref(ledger), std::cref(stop));
    std::this_thread::sleep_for(std::chrono::milliseconds(runFor(rng)));
    server.Kill();
    stop = true;
    for (auto& t : writers) t.join();

    EXPECT_EQ(integrity(data / "panel.db"), "ok");
    EXPECT_EQ(integrity(data / "requisites.db"), "ok");
    const std::string configText = testing::ReadFile(data / "config.json");
    const auto parsed = ParseJson(configText);
    ASSERT_TRUE(parsed.has_value()) << "config.json after the kill:\n" << configText;
    config::Config decoded = config::Default("/home/user");
    EXPECT_TRUE(config::FromJson(*parsed, decoded)) << configText;
  }

  EXPECT_TRUE(ledger.refusals.empty()) << "the running program refused writes, first: " << ledger.refusals.front();
  // Every store was written, or the checks above proved nothing about it.
  for (const char* kind : {"note", "company", "vault", "settings"})
    EXPECT_GT(ledger.ackedByKind[kind], kRounds) << "too few acknowledged writes of " << kind;
}

}  // namespace
}  // namespace velmora
