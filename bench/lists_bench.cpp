// What the page's bulk lists and the acknowledged writes cost as a data folder grows, over
// browser mode's loopback HTTP (an in-process BrowserServer and a keep-alive client, as the
// page uses it), printed beside the figures they are held to:
//   - ListTrackStates for 20, 200, 1,000 and 5,000 running tracks of three steps;
//   - ListCompanies for 1,000 companies of the 33 seed lines;
//   - the other lists the page draws from the store (notes, vault, awaited documents,
//     reminders, tiles, journal) at 1,000 and 5,000 records each;
//   - writes per second of two writer threads doing what the crash-safety run does (a note
//     added and saved, a company added, a vault entry saved, the settings saved), on an empty
//     folder and on one that already holds 10,000 records (notes, companies and vault entries
//     in equal parts), with each kind's median in milliseconds.
// A list figure is the median of its calls, read by a client that takes the answer in large
// pieces as a browser does (bench/list_client.h), beside its floor: the same server sending
// the same number of bytes as a file of the page. Absolute times do not carry from one machine
// to another; the ratio to the floor does, and the lists are held to it (ListTrackStates of
// 1,000 tracks at most 3×, ListCompanies at most 2×). The deadlines and the book keep their
// last answer, item by item; each is timed with nothing changed and after a change of one item,
// when only that item is read from the store anew. Run: build/default/bench/lists_bench

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/loopback_app.h"
#include "bench/running_tracks.h"
#include "bench/sample_records.h"
#include "core/base/allocator.h"

namespace {

using namespace velmora;
using Steady = std::chrono::steady_clock;

constexpr LocalTime kNow{Date{std::chrono::year(2026), std::chrono::month(3), std::chrono::day(10)}, 14, 5, 0};

using bench::LoopbackApp;
using bench::Must;

// A folder of `count` running tracks, filled without waiting for the disk.
void addRunningTracks(LoopbackApp& lb, int count) {
  lb.Fill([&] { bench::AddRunningTracks(lb.store(), lb.app().context().tracker, count); });
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::ranges::sort(values);
  return values[values.size() / 2];
}

double millisSince(Steady::time_point start) {
  return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

struct ListFigures {
  double ms = 0;       // the list's median
  double floorMs = 0;  // the median of the same number of bytes served as a file of the page
  [[nodiscard]] double ratio() const { return ms / floorMs; }
};

// The median of `calls` calls of a list that must hold `expect` items, and beside it its floor:
// the same server sending an answer of the same size without the core's work, which moves with
// the machine as the list does. `change`, when given, is made before each call, outside the
// time.
ListFigures timeList(LoopbackApp& lb, const std::string& op, std::size_t expect, int calls,
                     const std::function<void(int)>& change = {}) {
  auto client = lb.Lists();
  const std::string request = Json{{"op", op}, {"args", Json::array()}}.dump();
  const std::string answer = client->Post("/api/call", lb.token(), request);
  auto first = ParseJson(answer);
  if (!first || (*first)["result"].size() != expect)
    throw std::runtime_error(op + ": the answer does not hold " + std::to_string(expect) + " items");
  lb.SetReference(answer.size());
  std::vector<double> times, floor;
  for (int i = 0; i < calls; ++i) {
    if (change) change(i);
    auto start = Steady::now();
    // The answer's text as the page receives it; parsing it is the page's work, not the core's.
    (void)client->Post("/api/call", lb.token(), request);
    times.push_back(millisSince(start));
    start = Steady::now();
    (void)client->Get(LoopbackApp::kReferencePath);
    floor.push_back(millisSince(start));
  }
  return {median(std::move(times)), median(std::move(floor))};
}

void printRow(const std::string& what, const std::string& measured, const std::string& target) {
  std::printf("%-44s %14s   %s\n", what.c_str(), measured.c_str(), target.c_str());
}

// A figure with its unit; a ratio has none.
std::string fixed(double v, const char* unit = "") {
  char text[64];
  std::snprintf(text, sizeof text, v < 10 ? "%.2f" : "%.1f", v);
  return *unit ? std::string(text) + " " + unit : text;
}

// A list's median with its floor and their ratio, against the ratio it is held to.
void printList(const std::string& what, const ListFigures& f, const std::string& target) {
  printRow(what, fixed(f.ms, "ms") + " / " + fixed(f.floorMs, "ms") + " = " + fixed(f.ratio()) + "×", target);
}

// A change of one row of `table` in `db`, as an edit in the page makes: the kept answer goes,
// and with it the kept text of that one item.
std::function<void(int)> editOneRow(Db& db, const std::string& table) {
  return [&db, table](int round) {
    Must(db.With([&](Conn& c) {
      return c.Run("UPDATE " + table + " SET name = ?1 WHERE id = (SELECT min(id) FROM " + table + ")",
                   "Правка " + std::to_string(round));
    }),
         "edit");
  };
}

void trackStates() {
  for (const int tracks : {20, 200, 1000, 5000}) {
    LoopbackApp lb(kNow);
    addRunningTracks(lb, tracks);
    const auto count = static_cast<std::size_t>(tracks);
    const int calls = tracks >= 1000 ? 15 : 40;
    const std::string what = "ListTrackStates, " + std::to_string(tracks) + " tracks";
    printList(what, timeList(lb, "ListTrackStates", count, calls), tracks == 1000 ? "at most 3× its floor" : "");
    std::string target = "linear";
    if (tracks == 1000) target = "at most 3× its floor";
    if (tracks == 5000) target += ": about 5 × the 1,000 figure";
    printList("  after a change", timeList(lb, "ListTrackStates", count, calls, editOneRow(lb.store().panel(), "tracks")),
              target);
  }
}

void companies() {
  LoopbackApp lb(kNow);
  lb.Fill([&] {
    for (int i = 0; i < 1000; ++i) bench::AddSampleCompany(lb.store(), i);
  });
  printList("ListCompanies, 1,000 companies × 33 lines", timeList(lb, "ListCompanies", 1000, 15), "at most 2× its floor");
  printList("  after a change",
            timeList(lb, "ListCompanies", 1000, 15, editOneRow(lb.store().requisites(), "companies")),
            "at most 2× its floor");
}

// The other lists the page draws from the store, each filled with `count` records of a
// realistic size.
void otherLists() {
  struct Kind {
    const char* op;
    std::function<void(Store&, int)> add;
  };
  const std::vector<Kind> kinds = {
      {"ListNotes", bench::AddSampleNote},         {"ListVault", bench::AddSampleVaultEntry},
      {"ListDocs", bench::AddSampleDoc},           {"ListReminders", bench::AddSampleReminder},
      {"ListTiles", bench::AddSampleTile},         {"ListJournal", bench::AddSampleJournalLine},
  };

  for (const Kind& kind : kinds) {
    ListFigures figures[2];
    int at = 0;
    for (const int count : {1000, 5000}) {
      LoopbackApp lb(kNow);
      lb.Fill([&] {
        for (int i = 0; i < count; ++i) kind.add(lb.store(), i);
      });
      figures[at++] = timeList(lb, kind.op, static_cast<std::size_t>(count), 15);
    }
    printRow(std::string(kind.op) + ", 1,000 → 5,000", fixed(figures[0].ms, "ms") + " → " + fixed(figures[1].ms, "ms"),
             "linear (ratio " + fixed(figures[1].ms / figures[0].ms) + "); to the floor " + fixed(figures[0].ratio()) +
                 "× → " + fixed(figures[1].ratio()) + "×");
  }
}

// Two threads writing the crash-safety run's mix; writes acknowledged per second and each
// kind's median time.
struct WriteFigures {
  double perSecond = 0;
  std::map<std::string, double> kindMs;
};

WriteFigures writeMix(LoopbackApp& lb, int perThread, const std::string& round) {
  auto client = lb.Client();
  const Json settings = lb.Call(*client, "GetSettings", Json::array());
  std::mutex mu;
  std::map<std::string, std::vector<double>> times;
  auto writer = [&](int w) {
    auto own = lb.Client();
    std::map<std::string, std::vector<double>> mine;
    for (int n = 0; n < perThread; ++n) {
      const std::string tag = round + "-w" + std::to_string(w) + "-" + std::to_string(n);
      const auto start = Steady::now();
      std::string kind;
      switch (n % 4) {
        case 0: {
          kind = "note (add + save)";
          const auto id = lb.Call(*own, "AddNote", Json::array({tag})).get<std::int64_t>();
          (void)lb.Call(*own, "SaveNote", Json::array({id, tag + " сохранена", "текст " + tag}));
          break;
        }
        case 1:
          kind = "company";
          (void)lb.Call(*own, "AddCompany", Json::array({"ООО " + tag}));
          break;
        case 2:
          kind = "vault entry";
          (void)lb.Call(*own, "SaveVaultEntry",
                        Json::array({Json{{"resource", tag}, {"login", "user"}, {"password", "пароль-" + tag}}}));
          break;
        default: {
          kind = "settings";
          Json s = settings;
          s["monitorId"] = tag;
          (void)lb.Call(*own, "SaveSettings", Json::array({s}));
        }
      }
      mine[kind].push_back(millisSince(start));
    }
    std::lock_guard lock(mu);
    for (auto& [kind, list] : mine) times[kind].insert(times[kind].end(), list.begin(), list.end());
  };
  const auto start = Steady::now();
  {
    std::jthread a(writer, 0), b(writer, 1);
  }
  WriteFigures out;
  out.perSecond = 2.0 * perThread / (millisSince(start) / 1000.0);
  for (auto& [kind, list] : times) out.kindMs[kind] = median(std::move(list));
  return out;
}

void writes() {
  constexpr int kPerThread = 200;
  LoopbackApp lb(kNow);
  const WriteFigures empty = writeMix(lb, kPerThread, "empty");
  constexpr int kRecords = 10000;
  lb.Fill([&] {
    Store& store = lb.store();
    for (int i = 0; i < kRecords; ++i) {
      const std::string tag = "fill-" + std::to_string(i);
      Status st = Ok();
      switch (i % 3) {
        case 0: {
          auto id = store.AddNote(1, tag);
          st = id ? store.SaveNote(*id, tag, "текст " + tag) : Status(Fail(id.error()));
          break;
        }
        case 1: {
          auto id = store.AddCompany(1, "ООО " + tag);
          if (!id) st = Fail(id.error());
          break;
        }
        default: {
          VaultEntry e;
          e.ProfileID = 1;
          e.Resource = tag;
          e.Login = "user";
          e.Password = "пароль-" + tag;
          auto id = store.SaveVaultEntry(e);
          if (!id) st = Fail(id.error());
        }
      }
      Must(st, "fill");
    }
  });
  const WriteFigures full = writeMix(lb, kPerThread, "full");
  printRow("writes/s, empty folder", fixed(empty.perSecond, "/s"), "");
  printRow("writes/s, 10,000 records", fixed(full.perSecond, "/s"),
           "within 1.5× of the empty folder (ratio " + fixed(empty.perSecond / full.perSecond) + ")");
  for (const auto& [kind, ms] : empty.kindMs)
    printRow("  " + kind + ", empty → 10,000", fixed(ms, "ms") + " → " + fixed(full.kindMs.at(kind), "ms"), "median");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  KeepLargeBlocksForReuse();  // as the program does at start
  try {
    printRow("measured over loopback HTTP", "median / floor", "target");
    if (only.empty() || only == "tracks") trackStates();
    if (only.empty() || only == "companies") companies();
    if (only.empty() || only == "records") otherLists();
    if (only.empty() || only == "writes") writes();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lists_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
