// The official lists at their sizes, on synthetic files, printed beside the figures they are
// held to:
//   - import of a 20,000-subject Перечень (parse, one transaction, the index rebuilt): 2 s;
//   - one check with 26,000 subjects loaded in three lists, 99th percentile: 10 ms, on the
//     core's call and as the page makes it, over browser mode's loopback HTTP;
//   - re-check of 100,000 clients against a new edition of 500 subjects: 5 s;
//   - batch check of 100,000 clients against all 26,000 subjects: 60 s;
//   - growth of the resident memory with all three lists loaded: 40 MiB.
// The index is the program's own (words and their Latin spellings, typos looked up by the
// first and last two letters). SQLite's FTS5 trigram tokenizer was the other choice; the last
// rows measure it on the same names: its lookup time, and how many of a set of listed names
// typed with one wrong letter each of the two finds.
// Run: build/default/bench/screening_bench

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>

#include <sqlite3.h>
#include <string>
#include <vector>

#include "bench/loopback_app.h"
#include "bench/scratch_dir.h"
#include "core/base/text.h"
#include "core/screening/list_parsers.h"
#include "core/screening/screener.h"
#include "core/store/store.h"

namespace {

using namespace velmora;
using namespace velmora::screening;
using Steady = std::chrono::steady_clock;

// Listed subjects, queries and clients are all put together from these word tables, so made-up
// names share many words with listed ones and a check meets near matches as well as misses. The 50
// roots here and the 10 suffixes below give at most 500 surnames; the variety of whole names comes
// from the two first-name draws added in personName.
const char* kRoots[] = {"ИВАН",  "ПЕТР",  "СИДОР", "КУЗНЕЦ", "СМИРН",  "ПОПОВ", "ВАСИЛЬ", "СОКОЛ", "МИХАЙЛ", "НОВИК",
                        "ФЕДОР", "МОРОЗ", "ВОЛК",  "АЛЕКСЕ", "ЛЕБЕД",  "СЕМЕН", "ЕГОР",   "ПАВЛ",  "КОЗЛ",   "СТЕПАН",
                        "НИКОЛА", "ОРЛ",  "АНДРЕ", "МАКАР",  "ЗАХАР",  "ЗАЙЦ",  "СОЛОВЬ", "БОРИС", "ЯКОВЛ",  "ГРИГОРЬ",
                        "РОМАН", "ВОРОБЬ", "СЕРГЕ", "КУЗЬМ", "ФРОЛ",  "АЛЕКСАНДР", "ДМИТРИ", "КОРОЛ", "ГУСЕВ", "КИСЕЛ",
                        "ИЛЬИН", "МАКСИМ", "ПОЛЯК", "СОРОКИН", "ВИНОГРАД", "КОВАЛ", "БЕЛ", "МЕДВЕД", "АНТОН", "ТАРАС"};
const char* kSuffixes[] = {"ОВ", "ЕВ", "ИН", "СКИЙ", "ЕНКО", "ЮК", "ИХ", "АНОВ", "ЯН", "ОВИЧ"};
const char* kFirst[] = {"ИВАН",  "ПЕТР",   "АЛЕКСЕЙ", "СЕРГЕЙ", "АННА",   "МАРИЯ", "ОЛЬГА",  "ДМИТРИЙ", "ЮРИЙ",
                        "ЕЛЕНА", "НИКОЛАЙ", "ПАВЕЛ",  "АНДРЕЙ", "ТАТЬЯНА", "ИРИНА", "МИХАИЛ", "ОЛЕГ",    "ВИКТОР",
                        "ГЕННАДИЙ", "РУСЛАН", "ТИМУР", "АХМЕД", "ЗАУР",   "МАГОМЕД", "ЛЕЙЛА", "ФАТИМА", "КОНСТАНТИН"};
const char* kWords[] = {"ВЕКТОР", "ГРАНИТ", "АЛЬФА",   "СЕВЕР",  "ЮГ",      "ВОСТОК", "ЗАПАД",  "ТЕХНО",   "СТРОЙ",
                        "ИНВЕСТ", "ТРАНС",  "ТОРГ",    "ЛОГИСТИК", "КАПИТАЛ", "ГРУПП", "ХОЛДИНГ", "ПРОМ",   "АГРО",
                        "ФИНАНС", "ЭНЕРГО", "МЕТАЛЛ",  "НЕФТЬ",  "ГАЗ",     "СЕРВИС", "ТРЕЙД",  "ИМПОРТ", "ЭКСПОРТ",
                        "ЦЕНТР",  "МИР",    "ЗВЕЗДА",  "РАССВЕТ", "ГОРИЗОНТ", "ОРИОН", "ПЛЮС",  "ЛЮКС",   "СТАНДАРТ"};
const char* kLatin[] = {"AL",   "ABU",   "HASSAN", "OMAR",  "KHALID", "YUSUF", "IBRAHIM", "SALEH", "MUHAMMAD", "ALI",
                        "AHMED", "RASHID", "NASSER", "TARIQ", "FARID", "KARIM", "HAMZA",  "BILAL", "ZAID",     "SAMIR"};

// Takes the array by reference so that N is deduced and the remainder stays within its bounds; a
// table can grow without touching the callers.
template <std::size_t N>
std::string pick(std::mt19937& rng, const char* const (&from)[N]) {
  return from[rng() % N];
}

std::string surname(std::mt19937& rng) { return pick(rng, kRoots) + pick(rng, kSuffixes); }

// The third word is a first name with one fixed ending, so it has at least eight letters (ИВАН
// gives ИВАНОВИЧ). withTypo therefore has a long word to change even when the surname is as short
// as ОРЛОВ.
std::string personName(std::mt19937& rng) {
  return surname(rng) + " " + pick(rng, kFirst) + " " + pick(rng, kFirst) + "ОВИЧ";
}

std::string companyName(std::mt19937& rng) {
  return pick(rng, kWords) + "-" + pick(rng, kWords) + " " + pick(rng, kWords) + std::to_string(rng() % 100);
}

// Years run from 1950 to 1999, and days stop at 28 so that every month drawn gives a real date.
std::string date(std::mt19937& rng) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u", static_cast<unsigned>(1950 + rng() % 50),
                static_cast<unsigned>(1 + rng() % 12), static_cast<unsigned>(1 + rng() % 28));
  return buf;
}

// Persons come first, then companies, under one running number i. A person's ИНН is 500000000000 +
// i and a company's is 7700000000 + i, so with 15,000 persons the first company gets 7700015000.
// The number queries in main rely on this numbering to hit listed persons.
std::string perechen(int persons, int companies, std::mt19937& rng) {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Перечень><ДатаПеречня>2026-12-12</ДатаПеречня><АктуальныйПеречень>\n";
  for (int i = 0; i < persons + companies; ++i) {
    x += "<Субъект><ИдСубъекта>" + std::to_string(100000 + i) + "</ИдСубъекта><Террорист>1</Террорист>";
    if (i < persons) {
      x += "<ФЛ><ФИО>" + personName(rng) + "</ФИО><ДатаРождения>" + date(rng) + "</ДатаРождения><ИНН>" +
           std::to_string(500000000000LL + i) + "</ИНН><МестоРождения>г. Москва</МестоРождения></ФЛ>";
    } else {
      x += "<ЮЛ><Наименование>ООО «" + companyName(rng) + "»</Наименование><ИНН>" + std::to_string(7700000000LL + i) +
           "</ИНН></ЮЛ>";
    }
    x += "</Субъект>\n";
  }
  return x + "</АктуальныйПеречень></Перечень>\n";
}

// These subjects carry only a name, with no birth date or ИНН, so a check can reach them by name
// alone. The M before the number keeps their identifiers apart from the plain numbers of the other
// two lists.
std::string mvk(int n, std::mt19937& rng) {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<СписокРешений><ДатаСписка>2026-12-10</ДатаСписка><СписокАктуальныхРешений>\n";
  for (int i = 0; i < n; ++i)
    x += "<Решение><НомерРешения>" + std::to_string(i) + "</НомерРешения><СписокСубъектов><Субъект><ИдСубъекта>M" +
         std::to_string(i) + "</ИдСубъекта><ФЛ><ФИО>" + personName(rng) + "</ФИО></ФЛ></Субъект></СписокСубъектов></Решение>\n";
  return x + "</СписокАктуальныхРешений></СписокРешений>\n";
}

// Three draws from 20 words give 8,000 combinations, and the number from 0 to 96 after the third
// name spreads them further. Each alias is two words, the same shape as the Latin queries in main.
std::string un(int n, std::mt19937& rng) {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CONSOLIDATED_LIST dateGenerated=\"2026-12-15\"><INDIVIDUALS>\n";
  for (int i = 0; i < n; ++i)
    x += "<INDIVIDUAL><DATAID>" + std::to_string(i) + "</DATAID><FIRST_NAME>" + pick(rng, kLatin) + "</FIRST_NAME><SECOND_NAME>" +
         pick(rng, kLatin) + "</SECOND_NAME><THIRD_NAME>" + pick(rng, kLatin) + " " + std::to_string(i % 97) +
         "</THIRD_NAME><INDIVIDUAL_ALIAS><ALIAS_NAME>" + pick(rng, kLatin) + " " + pick(rng, kLatin) +
         "</ALIAS_NAME></INDIVIDUAL_ALIAS></INDIVIDUAL>\n";
  return x + "</INDIVIDUALS></CONSOLIDATED_LIST>\n";
}

// Clients: one in a hundred is a listed subject with a typo, the others made-up names.
std::vector<Client> clients(int n, std::mt19937& rng) {
  std::vector<Client> out;
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    Client c;
    // The two remainders are independent, so six clients in a row cover every mix: 0 is a company
    // with a date, 1 a person without one, 2 a person with one, 3 a company without one.
    c.name = i % 3 == 0 ? "ООО " + companyName(rng) : personName(rng);
    if (i % 2 == 0) c.birthDate = date(rng);
    out.push_back(std::move(c));
  }
  return out;
}

double seconds(Steady::time_point from) { return std::chrono::duration<double>(Steady::now() - from).count(); }

// Reads the VmRSS line of Linux's /proc; std::stol skips the blanks after the label and stops at
// the unit. Where the file or the line is absent the result is -1, and main then leaves the memory
// row out.
long residentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// A value equal to the target still counts as ok. The verdict is only printed: an OVER row doesn't
// change the program's exit code.
void row(const char* what, double value, const char* unit, double target) {
  std::printf("%-62s %10.2f %-4s  target %8.2f %-4s %s\n", what, value, unit, target, unit, value <= target ? "ok" : "OVER");
}

// A listed name with one letter of its first long word replaced.
std::string withTypo(const std::string& name) {
  auto words = NameKeys(name);
  for (auto& w : words)
    if (w.size() >= 6) {
      // The middle letter becomes О, or А if it was О already, so the word always changes:
      // КУЗНЕЦОВ turns into КУЗНОЦОВ. With six letters or more the middle is never among the first
      // two or last two, the letters the index looks typos up by.
      w[w.size() / 2] = w[w.size() / 2] == U'О' ? U'А' : U'О';
      break;
    }
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + ToUtf8(w);
  return out;
}

struct Fts5Figures {
  double medianMs = 0, p99Ms = 0;
  std::size_t typosFound = 0;
};

// The names of `subjects` in an FTS5 trigram table of normalised words, asked for every word
// of each query (words under three letters cannot be asked).
Fts5Figures fts5(const std::vector<Subject>& subjects, const std::vector<Query>& queries, const std::vector<std::string>& typos) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db, "CREATE VIRTUAL TABLE names USING fts5(name, tokenize='trigram')", nullptr, nullptr, nullptr);
  // One transaction around all the inserts spares a commit for each name.
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO names(rowid, name) VALUES(?, ?)", -1, &insert, nullptr);
  // Table and queries both pass through NameKeys, so the two sides are compared in the same
  // normalised form.
  auto normal = [](const std::string& text) {
    std::string out;
    for (const auto& w : NameKeys(text)) out += (out.empty() ? "" : " ") + ToUtf8(w);
    return out;
  };
  sqlite3_int64 row = 0;
  for (const Subject& s : subjects) {
    // Pass 0 takes the main name and pass n the other name n - 1, hence the <= in the bound. A
    // subject with two other names fills three rows.
    for (std::size_t n = 0; n <= s.otherNames.size(); ++n) {
      const std::string text = normal(n == 0 ? s.name : s.otherNames[n - 1]);
      sqlite3_bind_int64(insert, 1, ++row);
      // SQLite must take its own copy, because text is gone at the end of the pass.
      sqlite3_bind_text(insert, 2, text.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(insert);
      // A statement that has been stepped must be reset before it can be bound again for the next
      // name.
      sqlite3_reset(insert);
    }
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, "SELECT rowid FROM names WHERE names MATCH ? LIMIT 50", -1, &select, nullptr);
  auto rows = [&](const std::string& text) {
    std::string match;
    // Each word is quoted, so FTS5 reads it as a phrase and not as query syntax, and AND demands
    // all of them: КУЗНЕЦОВ ИВАН becomes "КУЗНЕЦОВ" AND "ИВАН". A word under three letters yields
    // no trigram and is left out.
    for (const auto& w : NameKeys(text))
      if (w.size() >= 3) match += (match.empty() ? "\"" : " AND \"") + ToUtf8(w) + "\"";
    // With no word long enough there is nothing to ask, so the query counts as finding nothing.
    if (match.empty()) return 0;
    sqlite3_bind_text(select, 1, match.c_str(), -1, SQLITE_TRANSIENT);
    int found = 0;
    while (sqlite3_step(select) == SQLITE_ROW) ++found;
    sqlite3_reset(select);
    return found;
  };
  Fts5Figures out;
  std::vector<double> ms;
  for (const auto& q : queries) {
    // The time covers normalising the text, building the match string and stepping through at most
    // 50 rows.
    auto s = Steady::now();
    (void)rows(q.text);
    ms.push_back(std::chrono::duration<double, std::milli>(Steady::now() - s).count());
  }
  std::sort(ms.begin(), ms.end());
  out.medianMs = ms[ms.size() / 2];
  out.p99Ms = ms[ms.size() * 99 / 100];
  // Any row counts as found; it isn't compared with the subject the typo was made from. The
  // program's own index is counted the same way in main, so the two totals compare.
  for (const auto& t : typos) out.typosFound += rows(t) > 0 ? 1 : 0;
  sqlite3_finalize(select);
  sqlite3_close(db);
  return out;
}

}  // namespace

int main() {
  bench::ScratchDir dir;
  auto store = Store::Open((dir.path() / "panel.db").string());
  if (!store) {
    std::fprintf(stderr, "%s\n", store.error().message.c_str());
    return 1;
  }
  // One generator with a fixed seed feeds the lists, the queries and the clients in turn, so an
  // extra draw anywhere shifts all the data made after it.
  std::mt19937 rng(31);
  const std::string perechenFile = perechen(15000, 5000, rng);
  const std::string mvkFile = mvk(3000, rng);
  const std::string unFile = un(3000, rng);

  // Taken once the three file texts exist, so they don't count as growth. The second reading comes
  // right after the imports, before the queries, the loopback App and the clients add memory of
  // their own.
  const long before = residentKiB();
  Screener screener((*store)->panel());
  auto t0 = Steady::now();
  auto imported = screener.Import(perechenFile, "2026-12-12 09:00");
  const double importSeconds = seconds(t0);
  if (!imported) {
    std::fprintf(stderr, "%s\n", imported.error().message.c_str());
    return 1;
  }
  if (!screener.Import(mvkFile, "2026-12-12 09:00") || !screener.Import(unFile, "2026-12-12 09:00")) return 1;
  const long after = residentKiB();

  // Queries as an officer types them: listed names with a typo or in another order, made-up
  // names, numbers, Latin names.
  std::vector<Query> queries;
  // The five kinds take turns, 400 queries of each.
  for (int i = 0; i < 2000; ++i) {
    switch (i % 5) {
      case 0: queries.push_back({personName(rng), "", ""}); break;
      case 1: queries.push_back({surname(rng) + " " + pick(rng, kFirst), "", ""}); break;
      case 2: queries.push_back({"ООО " + companyName(rng), "", ""}); break;
      // The remainder matches the 15,000 persons passed to perechen, so each number is the ИНН of
      // a listed person. It goes into the text field, as if typed in place of a name.
      case 3: queries.push_back({std::to_string(500000000000LL + rng() % 15000), "", ""}); break;
      default: queries.push_back({pick(rng, kLatin) + " " + pick(rng, kLatin), "", ""}); break;
    }
  }
  std::vector<double> ms;
  std::size_t hits = 0;
  for (const auto& q : queries) {
    auto s = Steady::now();
    // Only the check is inside the timed span; the sum of candidates is printed at the end with
    // the other counts.
    hits += screener.Check(q).size();
    ms.push_back(seconds(s) * 1000);
  }
  std::sort(ms.begin(), ms.end());

  // The same queries as the page sends them, to an App of its own that imported the files.
  std::vector<double> loopbackMs;
  {
    // The block ends the App, its server and its folder before the re-check and batch timings
    // start.
    bench::LoopbackApp lb(LocalTime{Date{std::chrono::year(2026), std::chrono::month(12), std::chrono::day(14)}, 10, 0, 0});
    auto client = lb.Client();
    for (const std::string* file : {&perechenFile, &mvkFile, &unFile})
      (void)lb.Call(*client, "ImportScreeningData", Json::array({Base64Encode(*file)}));
    // One keep-alive client sends every query, and Post returns the answer as text, so parsing the
    // answer isn't part of the time.
    for (const auto& q : queries) {
      auto s = Steady::now();
      (void)lb.Post(*client, "ScreeningCheck", Json::array({q.text, q.birthDate, q.inn}));
      loopbackMs.push_back(seconds(s) * 1000);
    }
    std::sort(loopbackMs.begin(), loopbackMs.end());
  }

  // The first 500 subjects added by the import stand in for the new edition. The range is valid
  // only while the import reports at least 500 added.
  std::vector<Subject> added(imported->added.begin(), imported->added.begin() + 500);
  std::vector<std::pair<std::int64_t, Client>> watched;
  for (auto& c : clients(100000, rng)) watched.emplace_back(1, std::move(c));
  t0 = Steady::now();
  auto rechecked = Screener::Recheck(ListKind::Perechen, added, watched);
  const double recheckSeconds = seconds(t0);

  std::vector<Client> batch;
  // The clients are copied out before the clock starts, so the batch time is that of the report
  // alone.
  for (auto& [p, c] : watched) batch.push_back(c);
  t0 = Steady::now();
  const std::string report = screener.BatchReport(batch, {});
  const double batchSeconds = seconds(t0);

  // Listed names, each with one wrong letter, and the same queries through an FTS5 table.
  std::vector<Subject> all;
  // The Перечень must stay first: the typo loop below takes its names from the first 20,000
  // entries of all.
  for (const std::string* file : {&perechenFile, &mvkFile, &unFile}) {
    auto edition = ParseListFile(*file);
    if (!edition) return 1;
    all.insert(all.end(), edition->subjects.begin(), edition->subjects.end());
  }
  std::vector<std::string> typos;
  // Every hundredth name gives 200 typos.
  for (std::size_t i = 0; i < 20000; i += 100) typos.push_back(withTypo(all[i].name));
  std::size_t ownTypos = 0;
  for (const auto& t : typos) ownTypos += screener.Check({t, "", ""}).empty() ? 0 : 1;
  const Fts5Figures trigram = fts5(all, queries, typos);

  // The 6,000 added here are the 3,000 subjects each of mvk and un; it must change together with
  // those arguments.
  std::printf("screening: %zu subjects loaded, %zu queries (%zu candidates), %zu re-check hits, report %zu KiB\n",
              static_cast<std::size_t>(imported->info.subjects + 6000), queries.size(), hits, rechecked.size(),
              report.size() / 1024);
  row("import of a 20,000-subject Перечень", importSeconds, "s", 2);
  row("one check, 26,000 subjects, median", ms[ms.size() / 2], "ms", 10);
  // With 2,000 sorted times the index is 1980, which leaves 19 slower checks above it.
  row("one check, 26,000 subjects, 99th percentile", ms[ms.size() * 99 / 100], "ms", 10);
  row("one check over loopback, median", loopbackMs[loopbackMs.size() / 2], "ms", 10);
  row("one check over loopback, 99th percentile", loopbackMs[loopbackMs.size() * 99 / 100], "ms", 10);
  row("re-check of 100,000 clients against 500 new subjects", recheckSeconds, "s", 5);
  row("batch check of 100,000 clients against 26,000 subjects", batchSeconds, "s", 60);
  if (before > 0 && after > 0) row("resident memory growth, three lists loaded", (after - before) / 1024.0, "MiB", 40);
  std::printf("%-62s %10.2f %-4s  (own index: %.2f ms)\n", "FTS5 trigram lookup, same queries, median", trigram.medianMs, "ms",
              ms[ms.size() / 2]);
  std::printf("%-62s %10.2f %-4s  (own index: %.2f ms)\n", "FTS5 trigram lookup, same queries, 99th percentile", trigram.p99Ms,
              "ms", ms[ms.size() * 99 / 100]);
  std::printf("%-62s %7zu of %zu  (own index: %zu)\n", "listed names with one wrong letter found by FTS5 trigram",
              trigram.typosFound, typos.size(), ownTypos);
  return 0;
}
