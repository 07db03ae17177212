#pragma once
// Document templates: the files in one flat folder shared by every profile, each described by
// a row of its profile in the store. The Manager keeps rows and files in step: it copies a file
// in under a free name, renames a file together with its row, deletes both, and copies a file
// out. A template's display name and its file name are always the same text.
//
// Thread contract: the Manager keeps no state besides its two fields and takes no locks; any
// thread may call it. Each call blocks on the disk and the store.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/store/store.h"

namespace velmora::templates {

// A name that stays inside the folder it is joined to: not empty, no separator, no NUL, not
// "." or "..". Stored file names that are not plain are never used as paths.
bool IsPlainFileName(std::string_view name);

// The extension of a file name: from the last dot of its last path element, the dot included;
// "" when there is none (a name that starts with its only dot is all extension).
std::string_view Extension(std::string_view name);

// The first name of the sequence NAME, "BASE (2)EXT", "BASE (3)EXT", … of which no file-system
// object exists in `dir`. Fails with the system's error when the folder cannot be examined,
// with "слишком длинное имя файла: …" when the name to try is longer than the system takes,
// and when no free name is found within a bounded number of tries.
Result<std::string> UniqueName(const std::string& dir, const std::string& name);

// Renames `from` to `to` unless `to` exists; 0 or the errno of the failure (EEXIST when the
// name is taken). Never replaces a file.
int renameNoReplace(const std::string& from, const std::string& to);

// The "file://" address of an absolute path: every byte but the unreserved characters and "/"
// percent-encoded, so that any file name survives a "text/uri-list". A Windows path keeps its
// drive ("C:\a" is "file:///C:/a") and its backslashes become slashes.
std::string FileURI(std::string_view path);

// How copyFile treats a target that exists.
enum class CopyMode {
  Replace,  // truncate it
  New,      // fail with EEXIST's text (the target was taken by another writer meanwhile)
};

// Copies the bytes of one file to the target, created with permissions 0666 (less the
// umask). A copy that fails part-way removes the target. Both files are closed on every path.
Status copyFile(const std::string& source, const std::string& target, CopyMode mode = CopyMode::Replace);

class Manager {
 public:
  Manager(std::string dir, Store& store);

  [[nodiscard]] const std::string& Dir() const { return dir_; }

  // Copies one file into the folder under a free name and records it for the profile; the
  // new row. "файл недоступен: …" when the path cannot be looked up or is not a plain file,
  // "папки не поддерживаются: %s" for a folder; a copy or store error leaves no file behind.
  Result<Template> AddFromPath(std::int64_t profileID, const std::string& path);
  // The full path of the template's file; "файл шаблона вне папки шаблонов" when its stored
  // name is not a plain file name.
  Result<std::string> Path(const Template& tpl) const;
  // Renames the file and the row (trimmed; "имя не может быть пустым"); a name without the
  // file's extension gets it appended; a name taken in the folder is numbered. On failure the
  // row and the file keep their old name.
  Status Rename(std::int64_t id, const std::string& name);
  // Deletes the row, then the file; a file already missing is no error.
  Status Delete(std::int64_t id);
  // Copies the template's file into `dir` (not created) under a free name; the copy's path.
  Result<std::string> CopyTo(std::int64_t id, const std::string& dir);

 private:
  // Renames the file `from` inside the folder to the first free form of `wanted`, never
  // replacing a file; the name used.
  Result<std::string> moveInto(const std::string& from, const std::string& wanted) const;
  // Copies `source` into `dir` under the first free form of `wanted`; the name used.
  Result<std::string> copyInto(const std::string& source, const std::string& dir, const std::string& wanted) const;

  std::string dir_;
  Store& store_;
};

}  // namespace velmora::templates
