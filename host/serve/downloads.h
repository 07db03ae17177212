#pragma once
// Browser mode's answer to a save dialog: the core writes the file into a private spool
// folder of the run, and the page fetches it once from "/download/<id>" (behind the run's
// token like every other request of the core). The id is a fresh 256-bit random text, so an
// address can neither be guessed nor used twice.

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/ports/dialogs.h"

namespace velmora::serve {

// Thread contract: every method may be called from any thread (bound calls reserve, the
// server's workers take).
class Downloads {
 public:
  // The address prefix the server routes here.
  static constexpr std::string_view kPrefix = "/download/";
  // Files reserved and not yet fetched; the oldest is forgotten (and its file removed) beyond it.
  static constexpr std::size_t kMaxPending = 16;

  // A spool folder (0700) "velmora-downloads-<pid>-XXXXXX" made under `parent` (the system's
  // temporary folder when empty). Spool folders left there by runs that did not end cleanly
  // (this user's, named for a process that no longer exists) are removed first.
  static Result<std::unique_ptr<Downloads>> Create(const std::string& parent = "");
  ~Downloads();  // removes the spool folder with what is left in it
  Downloads(const Downloads&) = delete;
  Downloads& operator=(const Downloads&) = delete;

  // A target for a file the user saves as `suggestedName`: the spool path to write, and the
  // address the page opens to receive it.
  Result<platform::SaveTarget> Reserve(const std::string& suggestedName);

  struct File {
    std::string name;  // the suggested name, for the browser's save
    std::string body;
  };
  // The file written for the id, removed from the spool; nothing for an unknown id, one that
  // was fetched already, or one whose file was never written.
  std::optional<File> Take(std::string_view id);

 private:
  struct Pending {
    std::string id;
    std::string name;
  };
  explicit Downloads(std::string dir) : dir_(std::move(dir)) {}
  [[nodiscard]] std::string pathOf(std::string_view id) const;

  const std::string dir_;
  std::mutex mu_;
  std::deque<Pending> pending_;  // guarded by mu_, oldest first
};

}  // namespace velmora::serve
