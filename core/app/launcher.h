#pragma once
// The quick-access part of the home tab: the current profile's tiles (folders, web sites and
// commands) with their validation and the way each kind opens, the scripts the user drops
// into the scripts folder, and the pickers that help to fill a tile.

#include <cstdint>
#include <string>
#include <vector>

#include "core/app/context.h"
#include "core/app/views.h"

namespace velmora {

// Thread contract: bound calls on any thread. Opening and starting go through the desktop's
// Shell and never wait for what was started; the pickers block until the user answers.
class LauncherOps {
 public:
  explicit LauncherOps(AppContext& ctx);

  // The current profile's tiles in id order.
  Result<std::vector<Tile>> ListTiles();
  // Adds a tile to the current profile: kind, name and target trimmed; the kind exactly
  // "folder", "site" or "action" ("неизвестный тип плитки: %s"); name and target not empty
  // ("заполните название и путь/адрес"); a folder's target must exist ("папка недоступна:
  // %s"). "tiles:changed".
  Status AddTile(const std::string& kind, const std::string& name, const std::string& target);
  // Changes a tile's name and target (trimmed, not empty; a "folder" target must exist); the
  // kind of a tile never changes. "tiles:changed".
  Status UpdateTile(std::int64_t id, const std::string& kind, const std::string& name, const std::string& target);
  // "tiles:changed".
  Status DeleteTile(std::int64_t id);
  // Opens a tile of the current profile: a site in the browser ("https://" put in front of an
  // address without "http://" or "https://"), a folder with the file manager, an action by
  // starting its command line. "плитка не найдена" for an id of another profile or none.
  Status OpenTile(std::int64_t id);

  // The scripts of the scripts folder this desktop can run, by file name; [] when the folder
  // cannot be read.
  std::vector<ScriptAction> ListScripts();
  // Runs a script of the scripts folder hidden, by its kind; a file of another kind is opened
  // with its handler. "скрипт вне папки scripts", "скрипт не найден".
  Status RunScript(const std::string& path);
  // Creates the scripts folder (a failure is ignored) and opens it.
  Status OpenScriptsDir();
  // A folder the user picks; "" when cancelled.
  Result<std::string> PickFolder();
  // A program or script the user picks; "" when cancelled.
  Result<std::string> PickProgram();
  // Opens the folder that holds the program; the system's error when its path is unknown.
  Status OpenAppLocation();

 private:
  // Starts an action's command line: a program with its arguments, or a document, folder or
  // address opened with its handler.
  Status runActionCommand(const std::string& text);

  AppContext& ctx_;
};

}  // namespace velmora
