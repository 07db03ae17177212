/*
 * Validates and stores tiles, and hands tiles, scripts and folders to the desktop's shell. Adding
 * and updating share checkTile, and a change is announced with TilesChanged only after the store
 * has accepted it. Opening a tile branches on its kind, with action command lines going through
 * runActionCommand; scripts from the scripts folder take the separate path of RunScript, which
 * confines them to that folder and starts them hidden.
 */
#include "core/app/launcher.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/app/commands.h"
#include "core/base/text.h"
#include "core/paths/files.h"
#include "core/paths/path_text.h"
#include "core/paths/program_file.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

// Exact comparison: other letter case or surrounding blanks do not match, so AddTile trims the
// kind first.
bool knownKind(const std::string& kind) { return kind == "folder" || kind == "site" || kind == "action"; }

// The error_code overload does not throw on a file system error; a path that cannot be examined
// counts as missing.
bool pathExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(paths::PathFromUtf8(path), ec);
}

// Name and target trimmed and both present, and a folder that exists.
Status checkTile(const std::string& kind, const std::string& name, const std::string& target) {
  if (name.empty() || target.empty()) return Fail("заполните название и путь/адрес");
  // Every kind's target reaches the system: a folder path, an address handed to the opener,
  // a command line.
  VELMORA_TRY(RefuseNul(target, "путь/адрес"));
  // Only folders are looked up; a site or an action is accepted without testing that its target
  // can be reached or started.
  if (kind == "folder" && !pathExists(target)) return Fail("папка недоступна: " + target);
  return Ok();
}

bool isExecutableFile(const fs::path& path) {
  std::error_code ec;
#ifdef _WIN32
  // No execute permission on Windows: programs are known by their extension, in any case.
  const std::string ext = ToLowerUtf8(paths::Utf8Of(path.extension()));
  return fs::is_regular_file(path, ec) && (ext == ".exe" || ext == ".com");
#else
  // is_regular_file comes first because directories usually carry the execute permission too,
  // where it means search.
  return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
#endif
}

}  // namespace

LauncherOps::LauncherOps(AppContext& ctx) : ctx_(ctx) {}

Result<std::vector<Tile>> LauncherOps::ListTiles() { return ctx_.store.ListTiles(ctx_.currentProfile()); }

Status LauncherOps::AddTile(const std::string& kind, const std::string& name, const std::string& target) {
  const std::string k = Trim(kind), n = Trim(name), t = Trim(target);
  if (!knownKind(k)) return Fail("неизвестный тип плитки: " + k);
  VELMORA_TRY(checkTile(k, n, t));
  auto id = ctx_.store.AddTile(ctx_.currentProfile(), k, n, t);
  // The new id is not passed on; callers learn of the tile through the event and list again.
  if (!id) return Fail(id.error());
  ctx_.emit(Event::TilesChanged);
  return Ok();
}

Status LauncherOps::UpdateTile(std::int64_t id, const std::string& kind, const std::string& name,
                               const std::string& target) {
  const std::string n = Trim(name), t = Trim(target);
  // The kind serves only to choose the folder check; the store is given just the name and target.
  VELMORA_TRY(checkTile(kind, n, t));
  VELMORA_TRY(ctx_.store.UpdateTile(id, n, t));
  ctx_.emit(Event::TilesChanged);
  return Ok();
}

Status LauncherOps::DeleteTile(std::int64_t id) {
  VELMORA_TRY(ctx_.store.DeleteTile(id));
  ctx_.emit(Event::TilesChanged);
  return Ok();
}

Status LauncherOps::OpenTile(std::int64_t id) {
  // Searching the current profile's list, rather than asking the store by id, is what makes
  // another profile's tile "not found".
  auto tiles = ListTiles();
  if (!tiles) return Fail(tiles.error());
  const auto it = std::ranges::find(*tiles, id, &Tile::ID);
  if (it == tiles->end() || !knownKind(it->Kind)) return Fail("плитка не найдена");
  const Tile& tile = *it;
  if (tile.Kind == "site") {
    const bool hasScheme = tile.Target.starts_with("http://") || tile.Target.starts_with("https://");
    return ctx_.desktop.shell.Open(hasScheme ? tile.Target : "https://" + tile.Target);
  }
  if (tile.Kind == "folder") {
    // Checked again at opening, since the folder may have been moved or unplugged after the tile
    // was saved.
    if (!pathExists(tile.Target)) return Fail("папка недоступна: " + tile.Target);
    return ctx_.desktop.shell.Open(tile.Target);
  }
  return runActionCommand(tile.Target);
}

// The cases are tried in order, from special launches to the plain start: PowerShell, scripts
// without execute permission, desktop launchers, files that have a handler, and finally the
// program itself with its arguments.
Status LauncherOps::runActionCommand(const std::string& text) {
  const Command command = splitCommand(text);
  std::vector<std::string> args = splitArguments(command.args);
  if (scriptKindOf(command.program, false) == ScriptKind::PowerShell) {
    // A PowerShell action runs with its window shown and may take arguments.
    args.insert(args.begin(), {"-NoProfile", "-ExecutionPolicy", "Bypass", "-File", command.program});
    // The script's path follows "-File" and the user's arguments come after it, because PowerShell
    // passes whatever follows the file name to the script.
    return ctx_.desktop.shell.Start("powershell.exe", args);
  }
  // A script the user may not have marked executable runs through its interpreter, and a
  // launcher (".desktop") through the desktop's own launching of it; an executable script
  // keeps its "#!" line.
  const ScriptKind kind = scriptKindOf(command.program, false);
  const bool executable = isExecutableFile(paths::PathFromUtf8(command.program));
  // The path must exist as written here; a bare command name that is not found falls through to
  // the cases below.
  if ((kind == ScriptKind::Shell || kind == ScriptKind::Python) && !executable && pathExists(command.program)) {
    ScriptLaunch launch = scriptLaunch(kind, command.program);
    // The user's arguments go after the interpreter's own, so they reach the script.
    launch.args.insert(launch.args.end(), args.begin(), args.end());
    return ctx_.desktop.shell.Start(launch.program, launch.args);
  }
#ifndef _WIN32  // desktop launchers are the Linux desktop's
  if (ToLowerUtf8(paths::Utf8Of(paths::PathFromUtf8(command.program).extension())) == ".desktop" && pathExists(command.program)) {
    std::error_code ec;
    // The launcher's path is made absolute so that it does not depend on the working directory; if
    // that fails, the text is used as typed.
    const fs::path entry = fs::absolute(paths::PathFromUtf8(command.program), ec);
    args.insert(args.begin(), {"launch", ec ? command.program : paths::Utf8Of(entry)});
    return ctx_.desktop.shell.Start("gio", args);
  }
#endif
  if (opensWithHandler(command.program)) return ctx_.desktop.shell.Open(command.program);
  return ctx_.desktop.shell.Start(command.program, args);
}

std::vector<ScriptAction> LauncherOps::ListScripts() {
  const fs::path dir = paths::PathFromUtf8(ctx_.paths.ScriptsDir());
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  // A folder that does not exist yet ends here too, as an empty list.
  if (ec) return {};
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : it) names.push_back(paths::FileNameOf(entry.path()));
  std::ranges::sort(names);  // byte order: capitals before small letters
  std::vector<ScriptAction> scripts;
  for (const std::string& name : names) {
    const fs::path path = dir / paths::PathFromUtf8(name);
    if (fs::is_directory(path, ec)) continue;
    // The execute permission is part of the decision, so a file can enter or leave the list when
    // its mode changes.
    if (scriptKindOf(name, isExecutableFile(path)) == ScriptKind::None) continue;
    // Only the last extension is cut from the shown name: "backup.old.sh" becomes "backup.old",
    // and a name without a dot stays whole.
    const auto dot = name.rfind('.');
    scripts.push_back({dot == std::string::npos ? name : name.substr(0, dot), paths::Utf8Of(path)});
  }
  return scripts;
}

Status LauncherOps::RunScript(const std::string& path) {
  VELMORA_TRY(RefuseNul(path, "путь скрипта"));
  // From here on the path returned by the confinement check is what gets examined and started, not
  // the caller's text.
  auto real = confineToScripts(ctx_.paths.ScriptsDir(), path);
  if (!real) return Fail(real.error());
  const std::string name = paths::FileNameOf(paths::PathFromUtf8(path));
  // The kind is judged by the file name in the given path, but the execute permission by the
  // confined file.
  const ScriptKind kind = scriptKindOf(name, isExecutableFile(paths::PathFromUtf8(*real)));
  const ScriptLaunch launch = scriptLaunch(kind, *real);
  // An empty program means there is no interpreter or direct start for this kind, so the file goes
  // to its handler.
  if (launch.program.empty()) return ctx_.desktop.shell.Open(*real);
  return ctx_.desktop.shell.StartHidden(launch.program, launch.args);
}

Status LauncherOps::OpenScriptsDir() {
  (void)files::MakeDirs(ctx_.paths.ScriptsDir());
  // If the folder could not be created, the shell's own error reaches the caller.
  return ctx_.desktop.shell.Open(ctx_.paths.ScriptsDir());
}

Result<std::string> LauncherOps::PickFolder() { return ctx_.desktop.dialogs.PickFolder("Выберите папку"); }

Result<std::string> LauncherOps::PickProgram() {
#ifdef _WIN32
  // What an action starts on Windows: programs, scripts and shortcuts, all by their extension.
  return ctx_.desktop.dialogs.PickFile("Выберите программу или скрипт",
                                       {{"Программы и скрипты (*.exe;*.bat;*.cmd;*.ps1;*.lnk)",
                                         "*.exe;*.bat;*.cmd;*.ps1;*.lnk"},
                                        {"Все файлы", "*.*"}});
#else
  // What an action starts here: scripts and launchers by their extension, and programs, which
  // mostly have none, by their type. "*" rather than "*.*" for the same reason.
  return ctx_.desktop.dialogs.PickFile(
      "Выберите программу или скрипт",
      {{"Программы и скрипты (*.sh;*.py;*.desktop;*.AppImage)",
        "*.sh;*.py;*.desktop;*.AppImage;application/x-executable;application/x-pie-executable;"
        "application/x-sharedlib;application/x-shellscript;text/x-python;text/x-python3;application/x-desktop"},
       {"Все файлы", "*"}});
#endif
}

Status LauncherOps::OpenAppLocation() {
  auto exe = paths::RunningProgramFile();
  if (!exe) return Fail(exe.error());
  // The parent folder is opened, not the program file, which would start a second copy.
  return ctx_.desktop.shell.Open(paths::Utf8Of(paths::PathFromUtf8(*exe).parent_path()));
}

}  // namespace velmora
