/*
 * Writes the user's data into archives, lists them, and puts an archive's content back in place of
 * the live data. An archive is made from a snapshot of the databases in a working folder plus the
 * configuration, calendar and template files. A restore unpacks and checks the copy, backs up the
 * present data, renames the checked folder to a fixed name and only then moves its files in, so
 * the constructor can finish a move that was cut short. The operations that write hold mu_ while
 * they work on the files; the private helpers expect their caller to hold it.
 */
#include "core/app/backup.h"

#include <fmt/format.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "core/app/profiles.h"
#include "core/calendar/calendar_file.h"
#include "core/config/config.h"
#include "core/logging/logging.h"
#include "core/paths/files.h"
#include "core/paths/path_text.h"
#include "core/store/store.h"
#include "core/paths/sys.h"

namespace velmora {

namespace fs = std::filesystem;
using paths::FileNameOf;
using paths::PathFromUtf8;
using paths::Utf8Of;

namespace {

constexpr std::string_view kPrefix = "velmora-";
constexpr std::string_view kExtension = ".tar.gz";
constexpr std::string_view kPanelDb = "panel.db";
constexpr std::string_view kRequisitesDb = "requisites.db";
constexpr std::string_view kConfig = "config.json";
constexpr std::string_view kTemplates = "templates";
// A checked copy whose files are being moved into place. It takes this fixed name before the
// first file moves, so that a start after a stop in the middle finds it and moves the rest:
// the data folder never stays half old, half restored.
constexpr std::string_view kReady = ".restore-ready";
constexpr std::string_view kSwapList = "swap.json";  // in kReady: the copy's member names

std::string join(const std::string& dir, std::string_view name) { return paths::JoinUtf8(dir, name); }

// The hand marks of the calendar lie beside its file.
std::string marksFileOf(const std::string& calendarFile) {
  return join(Utf8Of(PathFromUtf8(calendarFile).parent_path()), calendar::kMarksFileName);
}

// "YYYY-MM-DD HH:MM:SS"
std::string createdText(const LocalTime& t) {
  return fmt::format("{} {:02}:{:02}:{:02}", FormatDate(t.date), t.hour, t.minute, t.second);
}

// "velmora-YYYY-MM-DD_HH-MM-SS[-kind]": sorts by time as text.
std::string stemFor(const LocalTime& t, std::string_view kind) {
  std::string stem =
      fmt::format("{}{}_{:02}-{:02}-{:02}", kPrefix, FormatDate(t.date), t.hour, t.minute, t.second);
  // A manual copy carries no kind, and parseName reads a missing kind as manual. An automatic one
  // of 5 March 2024, 07:08:09 becomes "velmora-2024-03-05_07-08-09-auto".
  if (kind != "manual") stem += fmt::format("-{}", kind);
  return stem;
}

// What a backup's file name tells: its time and kind; nothing for a name of another form.
struct NameFacts {
  std::string created;
  std::string kind;
};
std::optional<NameFacts> parseName(std::string_view name) {
  if (!name.starts_with(kPrefix) || !name.ends_with(kExtension)) return std::nullopt;
  name.remove_prefix(kPrefix.size());
  name.remove_suffix(kExtension.size());
  // YYYY-MM-DD_HH-MM-SS = 19 characters
  if (name.size() < 19 || name[10] != '_') return std::nullopt;
  const auto date = ParseDate(name.substr(0, 10));
  if (!date) return std::nullopt;
  const std::string_view time = name.substr(11, 8);
  // The digit places of "HH-MM-SS"; places 2 and 5 are the dashes checked below.
  for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u})
    if (time[i] < '0' || time[i] > '9') return std::nullopt;
  if (time[2] != '-' || time[5] != '-') return std::nullopt;
  NameFacts facts{
      fmt::format("{} {}:{}:{}", FormatDate(*date), time.substr(0, 2), time.substr(3, 2), time.substr(6, 2)),
      "manual"};
  // What follows the time: "-auto-2" still begins with "-auto" and gives auto, while "-2" alone
  // matches neither kind and stays manual.
  std::string_view rest = name.substr(19);
  // A second backup of the same second carries "-2", "-3"... after the kind.
  for (std::string_view kind : {"auto", "before-restore"})
    if (rest.starts_with("-" + std::string(kind))) facts.kind = std::string(kind);
  return facts;
}

// Local time in the same form as the time read from a name, so both sort together as text. Empty
// when the file can't be examined, which puts it last in the list.
std::string mtimeText(const std::string& path) {
  sys::StatBuf st{};
  if (sys::Stat(path, &st) != 0) return {};
  std::tm tm{};
  ::localtime_r(&st.st_mtime, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

std::int64_t fileSize(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(PathFromUtf8(path), ec);
  return ec ? 0 : static_cast<std::int64_t>(size);
}

bool regularFile(const std::string& path) {
  std::error_code ec;
  // The link itself is examined and not its target, so a symbolic link is not a regular file here;
  // an error also gives false.
  return fs::is_regular_file(fs::symlink_status(PathFromUtf8(path), ec));
}

// A fresh private folder inside the data folder, so every rename out of it stays on the same
// file system; removed with what is left in it when the holder goes.
class Staging {
 public:
  static Result<Staging> Make(const std::string& dataDir, std::string_view what) {
    // MakeTempDir fills in the six X's in place, so pattern then holds the real folder name. The
    // constructor's clean-up counts on exactly six characters after the dash.
    std::string pattern = join(dataDir, fmt::format(".{}-XXXXXX", what));
    if (!sys::MakeTempDir(pattern)) return Fail(files::SystemError("mkdtemp", pattern, errno));
    return Staging(std::move(pattern));
  }
  // The source is left with an empty path, so just one holder removes the folder.
  Staging(Staging&& other) noexcept : dir_(std::exchange(other.dir_, {})) {}
  Staging& operator=(Staging&&) = delete;
  // After prepareSwap has renamed the folder, this path no longer exists and nothing is removed;
  // on an earlier failure the whole working folder goes.
  ~Staging() {
    if (dir_.empty()) return;
    std::error_code ignored;
    fs::remove_all(PathFromUtf8(dir_), ignored);
  }
  [[nodiscard]] const std::string& dir() const { return dir_; }

 private:
  explicit Staging(std::string dir) : dir_(std::move(dir)) {}
  std::string dir_;
};

}  // namespace

void to_json(Json& j, const BackupInfo& b) {
  j = Json{{"path", b.Path}, {"created", b.Created}, {"size", b.Size}, {"kind", b.Kind}, {"vaultLocked", b.VaultLocked}};
}

BackupOps::BackupOps(AppContext& ctx, Notifications& notifs, ConfigOps& config, CalendarOps& calendar,
                     std::function<void()> reloadAfterRestore, std::string running)
    : ctx_(ctx),
      notifs_(notifs),
      config_(config),
      calendar_(calendar),
      reloadAfterRestore_(std::move(reloadAfterRestore)),
      running_(std::move(running)) {
  // A restore that stopped while moving files in is carried to its end.
  if (const std::string ready = join(ctx_.paths.DataDir(), kReady); fs::is_directory(fs::symlink_status(PathFromUtf8(ready)))) {
    // Runs before the clean-up below and uses the configuration and calendar, which must be ready
    // by now. No events are sent from here, unlike in RestoreBackup.
    if (auto st = swapIn(ready); st)
      logging::Infof("восстановление из копии, прерванное остановкой программы, завершено");
    else
      logging::Errorf("восстановление из копии не завершено: {}", st.error().message);
  }
  // What a run that stopped in the middle of a backup or restore left: its working folders
  // in the data folder and a half-written archive. The data folder has one program at a time.
  std::error_code ec;
  for (fs::directory_iterator it(PathFromUtf8(ctx_.paths.DataDir()), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = FileNameOf(it->path());
    // The length test spares ".restore-ready": it has five characters after ".restore-", not six.
    // Without it, a restore whose completion has just failed would lose its remaining files here.
    for (std::string_view what : {".backup-", ".restore-", ".export-", ".check-"}) {
      std::error_code ignored;
      if (name.starts_with(what) && name.size() == what.size() + 6 &&
          fs::is_directory(fs::symlink_status(it->path(), ignored)))
        fs::remove_all(it->path(), ignored);
    }
  }
  for (fs::directory_iterator it(PathFromUtf8(ctx_.paths.BackupsDir()), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ignored;
    if (FileNameOf(it->path()).ends_with(".part")) fs::remove(it->path(), ignored);
  }
}

Status BackupOps::writeArchive(const std::string& target, const LocalTime& now) {
  auto staging = Staging::Make(ctx_.paths.DataDir(), "backup");
  if (!staging) return Fail(staging.error());
  const std::string panel = join(staging->dir(), kPanelDb);
  const std::string requisites = join(staging->dir(), kRequisitesDb);
  // The store writes the copies itself, so the archive is made from files that no longer change
  // while it is packed.
  VELMORA_TRY(ctx_.store.BackupTo(panel, requisites));

  std::vector<backup::Source> sources{{panel, std::string(kPanelDb)},
                                      {requisites, std::string(kRequisitesDb)}};
  if (regularFile(ctx_.paths.ConfigFile()))
    sources.push_back({ctx_.paths.ConfigFile(), std::string(kConfig)});
  // The calendar goes in under its own file name. unpackChecked and swapIn derive the name from
  // the same path, so all three must keep to one rule.
  const std::string calendarFile = ctx_.paths.CalendarFile();
  if (regularFile(calendarFile))
    sources.push_back({calendarFile, FileNameOf(PathFromUtf8(calendarFile))});
  const std::string marksFile = marksFileOf(calendarFile);
  if (regularFile(marksFile)) sources.push_back({marksFile, std::string(calendar::kMarksFileName)});
  std::vector<std::string> templates;
  std::error_code ec;
  // Only regular files directly in the folder are taken; subfolders and links are left out.
  for (fs::directory_iterator it(PathFromUtf8(ctx_.paths.TemplatesDir()), ec), end; !ec && it != end; it.increment(ec))
    if (regularFile(Utf8Of(it->path()))) templates.push_back(FileNameOf(it->path()));
  // A missing templates folder means there are none. Any other read error fails the backup, since
  // an archive with some templates missing would look complete.
  if (ec && ec != std::errc::no_such_file_or_directory)
    return Fail(files::SystemError("readdir", ctx_.paths.TemplatesDir(), ec.value()));
  // Directory order is not defined; sorting gives the archive a steady order of members.
  std::ranges::sort(templates);
  for (const std::string& name : templates)
    sources.push_back({join(ctx_.paths.TemplatesDir(), name), std::string(kTemplates) + "/" + name});

  // Read from the snapshot and not from the live store, so that the flag describes the database in
  // the archive. A failed check counts as false.
  const bool vaultLocked = HasWrappedVaultKey(panel).value_or(false);
  auto written = backup::Write(target, sources, createdText(now), running_, vaultLocked);
  if (!written) return Fail(written.error());
  return Ok();
}

// The caller holds mu_, which keeps two backups of the same second from settling on one name.
Result<BackupInfo> BackupOps::create(const LocalTime& now, std::string_view kind) {
  const std::string dir = ctx_.paths.BackupsDir();
  VELMORA_TRY(files::MakeDirs(dir, 0700));
  const std::string stem = stemFor(now, kind);
  std::string target = join(dir, stem + std::string(kExtension));
  // When "...-auto.tar.gz" is taken, the next tries are "...-auto-2.tar.gz", "...-auto-3.tar.gz"
  // and so on, so an existing copy is not overwritten.
  for (int n = 2; fs::exists(fs::symlink_status(PathFromUtf8(target))); ++n)
    target = join(dir, fmt::format("{}-{}{}", stem, n, kExtension));
  if (auto st = writeArchive(target, now); !st) return Fail(st.error().wrap("резервная копия не создана"));
  return BackupInfo{target, createdText(now), fileSize(target), std::string(kind)};
}

Result<BackupInfo> BackupOps::BackupNow() {
  std::lock_guard lock(mu_);
  return create(ctx_.clock.Now(), "manual");
}

// Takes no lock itself: dailyBackup calls it while holding mu_.
Result<std::vector<BackupInfo>> BackupOps::ListBackups() {
  std::vector<BackupInfo> out;
  const std::string dir = ctx_.paths.BackupsDir();
  std::error_code ec;
  for (fs::directory_iterator it(PathFromUtf8(dir), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string path = Utf8Of(it->path());
    const std::string name = FileNameOf(it->path());
    if (!name.ends_with(kExtension) || !regularFile(path)) continue;
    BackupInfo info{path, {}, fileSize(path), {}};
    // A file with a foreign name is still listed, with its modification time and an empty kind.
    // That empty kind keeps dailyBackup from counting or deleting it.
    if (auto facts = parseName(name)) {
      info.Created = facts->created;
      info.Kind = facts->kind;
    } else {
      info.Created = mtimeText(path);
    }
    // An archive whose manifest can't be read stays in the list with the flag at its default; the
    // thorough check comes with the restore.
    if (auto manifest = backup::ReadManifest(path)) info.VaultLocked = manifest->VaultLocked;
    out.push_back(std::move(info));
  }
  // No backups folder yet means an empty list, not an error.
  if (ec && ec != std::errc::no_such_file_or_directory)
    return Fail(files::SystemError("readdir", dir, ec.value()));
  std::ranges::sort(out, [](const BackupInfo& a, const BackupInfo& b) {
    // The greater value goes first, so the newest copy leads; dailyBackup relies on this order.
    // Copies of the same second are ordered by path.
    return std::tie(a.Created, a.Path) > std::tie(b.Created, b.Path);
  });
  return out;
}

// Checks everything inside the staging folder, before any live file is touched. Both RestoreBackup
// and ImportBackup go through here, so a copy accepted on import meets the same conditions on
// restore.
Result<backup::Manifest> BackupOps::unpackChecked(const std::string& archive, const std::string& staging) {
  auto manifest = backup::Unpack(archive, staging);
  if (!manifest) return Fail(manifest.error());
  const std::string calendarName = FileNameOf(PathFromUtf8(ctx_.paths.CalendarFile()));
  std::set<std::string> names;
  for (const backup::Member& m : manifest->Files) {
    // One name outside this set rejects the whole copy. A new kind of file in writeArchive must be
    // added here too, or the program will refuse its own backups.
    const bool known =
        m.Name == kPanelDb || m.Name == kRequisitesDb || m.Name == kConfig || m.Name == calendarName ||
        m.Name == calendar::kMarksFileName ||
        (m.Name.starts_with(std::string(kTemplates) + "/") && backup::SafeMemberName(m.Name, 2));
    if (!known) return Fail(fmt::format("в копии есть неизвестный файл «{}»: копия отклонена", m.Name));
    names.insert(m.Name);
  }
  // Both databases are required; configuration, calendar and templates may be missing.
  for (std::string_view db : {kPanelDb, kRequisitesDb}) {
    if (!names.contains(std::string(db))) return Fail(fmt::format("в копии нет базы данных {}", db));
    if (auto st = CheckDatabaseFile(join(staging, db)); !st) return Fail(st.error().wrap(std::string(db)));
  }
  if (names.contains(std::string(kConfig))) {
    auto text = files::ReadRegularFile(join(staging, kConfig));
    // The decoded value is dropped; decoding only proves that the program can load the file once
    // it is in place.
    config::Config decoded;
    auto json = text ? ParseJson(*text) : Result<Json>(Fail(text.error()));
    if (!json || !config::FromJson(*json, decoded))
      return Fail("config.json в копии не читается: копия отклонена");
  }
  if (names.contains(calendarName)) {
    auto text = files::ReadRegularFile(join(staging, calendarName));
    if (!text || !calendar::DecodeFile(*text))
      return Fail("файл календаря в копии не читается: копия отклонена");
  }
  return manifest;
}

Status BackupOps::prepareSwap(const std::string& staging, const backup::Manifest& manifest) {
  Json names = Json::array();
  for (const backup::Member& m : manifest.Files) names.push_back(m.Name);
  // The list is written before the folder takes its final name, so a ready folder already has the
  // list swapIn starts from.
  VELMORA_TRY(files::WriteAtomic(join(staging, kSwapList), names.dump(), 0600));
  // A copy without templates restores an empty folder.
  const std::string stagedTemplates = join(staging, kTemplates);
  VELMORA_TRY(files::MakeDirs(stagedTemplates, 0755));
  sys::Chmod(stagedTemplates, 0755);
  const std::string ready = join(ctx_.paths.DataDir(), kReady);
  std::error_code ec;
  fs::remove_all(PathFromUtf8(ready), ec);  // what an earlier, failed swap of this run left
  if (ec) return Fail(files::SystemError("remove", ready, ec.value()));
  // The turning point of a restore. A stop before this rename leaves a ".restore-" working folder
  // that the next start deletes; a stop after it leaves the ready folder, which the next start
  // moves in.
  return files::RenameDurable(staging, ready);
}

// Each step moves what is still in the ready folder and skips what already moved, so the
// swap can be carried on from any point.
Status BackupOps::swapIn(const std::string& ready) {
  auto list = files::ReadRegularFile(join(ready, kSwapList));
  if (!list) return Fail(list.error());
  auto parsed = ParseJson(*list);
  if (!parsed || !parsed->is_array()) return Fail("список файлов восстановления не читается");
  // All members of the copy, whether moved already or not. Together with staged() it tells a file
  // moved by an earlier run (listed, not staged) from one the copy never had (not listed).
  std::set<std::string> names;
  for (const Json& n : *parsed)
    if (n.is_string()) names.insert(n.get<std::string>());
  auto staged = [&](std::string_view name) {
    const std::string path = join(ready, name);
    return regularFile(path) ? path : std::string();
  };

  // The copy was accepted only with both databases, so an empty path here stands for one that has
  // already left the ready folder.
  VELMORA_TRY(ctx_.store.ReplaceDatabases(staged(kPanelDb), staged(kRequisitesDb)));

  // The templates folder is swapped whole: the old one moves into the ready folder (removed
  // with it), the staged one takes its name.
  const std::string stagedTemplates = join(ready, kTemplates);
  // When the staged folder is gone, it has already taken its place and both renames are skipped.
  if (fs::is_directory(fs::symlink_status(PathFromUtf8(stagedTemplates)))) {
    const std::string oldTemplates = join(ready, "templates.old");
    const std::string templates = ctx_.paths.TemplatesDir();
    // After a stop between the two renames, the live folder is missing and "templates.old" exists:
    // this step is skipped and the next one finishes the exchange.
    if (fs::exists(fs::symlink_status(PathFromUtf8(templates))) && !fs::exists(fs::symlink_status(PathFromUtf8(oldTemplates))))
      VELMORA_TRY(files::RenameDurable(templates, oldTemplates));
    VELMORA_TRY(files::RenameDurable(stagedTemplates, templates));
  }

  // Decided by the list and not by the staged file, so a resumed swap reloads a config.json that
  // was moved before the stop. A copy without one leaves the current configuration.
  if (names.contains(std::string(kConfig))) {
    if (const std::string config = staged(kConfig); !config.empty()) {
      VELMORA_TRY(files::RenameDurable(config, ctx_.paths.ConfigFile()));
      sys::Chmod(ctx_.paths.ConfigFile(), 0644);
    }
    // The file is already in place, so a failed reload is logged and the rest of the swap goes on.
    if (auto reloaded = config_.ReloadConfig(); !reloaded)
      logging::Errorf("восстановление: {}", reloaded.error().message);
  }
  const std::string calendarFile = ctx_.paths.CalendarFile();
  const std::string calendarName = FileNameOf(PathFromUtf8(calendarFile));
  if (names.contains(calendarName)) {
    if (const std::string cal = staged(calendarName); !cal.empty()) {
      VELMORA_TRY(files::RenameDurable(cal, calendarFile));
      sys::Chmod(calendarFile, 0644);
    }
    // The hand marks belong to the calendar they were made on: a copy without them (taken
    // before any day was marked) leaves none.
    const std::string marksFile = marksFileOf(calendarFile);
    // Three cases: staged marks are moved in; marks listed but no longer staged were moved before
    // and stay; marks not listed are removed.
    if (const std::string marks = staged(calendar::kMarksFileName); !marks.empty()) {
      VELMORA_TRY(files::RenameDurable(marks, marksFile));
      sys::Chmod(marksFile, 0644);
    } else if (!names.contains(std::string(calendar::kMarksFileName))) {
      // remove also returns false when there was no file; only a set error code is a failure.
      if (std::error_code ec; !fs::remove(PathFromUtf8(marksFile), ec) && ec)
        return Fail(files::SystemError("unlink", marksFile, ec.value()));
    }
    if (auto st = ctx_.calendar.Reload(); !st)
      logging::Errorf("восстановление: календарь: {}", st.error().message);
  }
  std::error_code ec;
  // Removed last: while the folder and its list remain, the next start runs the swap again. The
  // old templates go with it.
  fs::remove_all(PathFromUtf8(ready), ec);
  if (ec) logging::Errorf("восстановление: {}", files::SystemError("remove", ready, ec.value()).message);
  return Ok();
}

void BackupOps::announceRestore() {
  // The restored database has its own profiles, so the current one is read again and set before
  // any event makes a receiver ask for data.
  const std::int64_t profile = loadCurrentProfile(ctx_.store);
  ctx_.setCurrentProfile(profile);
  notifs_.dropAll();
  // Runs before the events, so that whoever answers ScreeningChanged finds the lists already
  // reloaded.
  if (reloadAfterRestore_) reloadAfterRestore_();
  ctx_.emit(Event::ProfileChanged, Json::array({profile}));
  for (Event e :
       {Event::DeadlinesChanged, Event::RemindersChanged, Event::DocsChanged, Event::RequisitesChanged,
        Event::VaultChanged, Event::TilesChanged, Event::TemplatesChanged, Event::ScreeningChanged})
    ctx_.emit(e);
  ctx_.emit(Event::CalendarChanged, Json::array({Json(calendar_.CalendarInfo())}));
  notifs_.emitNotifs();
}

Status BackupOps::RestoreBackup(const std::string& path) {
  std::lock_guard lock(mu_);
  auto staging = Staging::Make(ctx_.paths.DataDir(), "restore");
  if (!staging) return Fail(staging.error());
  auto manifest = unpackChecked(path, staging->dir());
  if (!manifest) return Fail(manifest.error().wrap("копия не восстановлена"));
  // The data as it stands is kept before anything of it is replaced.
  if (auto kept = create(ctx_.clock.Now(), "before-restore"); !kept)
    return Fail(kept.error().wrap("копия не восстановлена: не удалось сохранить текущие данные"));
  // Up to here a failure leaves the live data as it was; the swap that follows is the first step
  // to replace it.
  if (auto st = prepareSwap(staging->dir(), *manifest); !st)
    return Fail(st.error().wrap("копия не восстановлена"));
  // The result is held back until the announcement: even a swap that failed halfway may have
  // replaced data the page still shows. What remains in the ready folder is moved in at the next
  // start.
  Status swapped = swapIn(join(ctx_.paths.DataDir(), kReady));
  announceRestore();
  if (!swapped)
    return Fail(swapped.error().wrap("восстановление прервано (текущие данные сохранены в папке backups)"));
  logging::Infof("восстановлено из копии {}", path);
  return Ok();
}

Result<std::string> BackupOps::ExportBackup() {
  const LocalTime now = ctx_.clock.Now();
  const std::string suggested = stemFor(now, "manual") + std::string(kExtension);
  auto target = ctx_.desktop.dialogs.SaveFile("Сохранить резервную копию", suggested,
                                              {{"Резервная копия Velmora", "*.tar.gz"}});
  if (!target) return Fail(target.error());
  // No target chosen is not an error: the answer is an empty text and no archive is made.
  if (target->path.empty()) return std::string();
  // Taken only after the dialog has closed, so an open dialog doesn't hold up other backups.
  std::lock_guard lock(mu_);
  // Written beside the data first, so a slow or failing target never holds a half archive.
  auto staging = Staging::Make(ctx_.paths.DataDir(), "export");
  if (!staging) return Fail(staging.error());
  const std::string archive = join(staging->dir(), suggested);
  if (auto st = writeArchive(archive, now); !st) return Fail(st.error().wrap("резервная копия не создана"));
  // Copied and not renamed, because the chosen place may be on another file system.
  VELMORA_TRY(files::CopyAtomic(archive, target->path, 0600));
  return target->shownAs.empty() ? target->path : target->shownAs;
}

// Restores nothing: it unpacks the chosen file into a folder that is thrown away, checks it and
// describes it. The caller passes the path to RestoreBackup, which unpacks and checks it again.
Result<BackupInfo> BackupOps::ImportBackup() {
  if (!ctx_.desktop.dialogs.CanPickFiles())
    return Fail(
        "восстановление из файла недоступно в браузере: выберите копию из списка или запустите панель");
  auto path =
      ctx_.desktop.dialogs.PickFile("Восстановить из копии", {{"Резервная копия Velmora", "*.tar.gz"}});
  if (!path) return Fail(path.error());
  if (path->empty()) return BackupInfo{};
  std::lock_guard lock(mu_);
  auto staging = Staging::Make(ctx_.paths.DataDir(), "check");
  if (!staging) return Fail(staging.error());
  auto manifest = unpackChecked(*path, staging->dir());
  if (!manifest) return Fail(manifest.error().wrap("копия не подходит"));
  // The kind stays empty for a picked file. The vault flag comes from the unpacked database, not
  // from the manifest.
  return BackupInfo{*path, manifest->Created, fileSize(*path), {},
                    HasWrappedVaultKey(join(staging->dir(), kPanelDb)).value_or(false)};
}

// Makes at most one automatic copy per calendar day, judged by the files in the folder, so a
// restart on the same day makes no second one. Errors are only logged, as there is no caller to
// receive them.
void BackupOps::dailyBackup(const LocalTime& now) {
  if (!ctx_.settings().AutoBackup) return;
  std::lock_guard lock(mu_);
  auto list = ListBackups();
  if (!list) {
    logging::Errorf("ежедневная копия: {}", list.error().message);
    return;
  }
  std::vector<BackupInfo> daily;
  // Only automatic copies are counted and thinned out; manual ones and those made before a restore
  // are kept.
  for (BackupInfo& b : *list)
    if (b.Kind == "auto") daily.push_back(std::move(b));
  const std::string today = FormatDate(now.date);
  if (std::ranges::any_of(daily, [&](const BackupInfo& b) { return b.Created.starts_with(today); })) return;
  auto made = create(now, "auto");
  if (!made) {
    logging::Errorf("ежедневная копия: {}", made.error().message);
    return;
  }
  daily.insert(daily.begin(), *made);  // newest first, as listed
  // With kKeepDaily copies before this run, the new one at the front pushes the oldest to index
  // kKeepDaily, and just that one is deleted. Deleting comes after the new copy is written, so a
  // failed backup costs no old one.
  for (std::size_t i = kKeepDaily; i < daily.size(); ++i) {
    std::error_code ec;
    if (!fs::remove(PathFromUtf8(daily[i].Path), ec) && ec)
      logging::Errorf("ежедневная копия: удаление {}: {}", daily[i].Path, ec.message());
  }
}

}  // namespace velmora
