/*
 * Keeps one 32-byte key in a DPAPI-protected file and in memory. Key and Adopt both take the lock
 * and go to find only while key_ is empty; they differ in what they offer when there is no file:
 * random bytes or the caller's key. find reads and unprotects an existing file, else protects the
 * offered key and publishes it without replacing, so copies of the program racing for the same
 * path end up with one key. Forget drops the key from memory and deletes the file.
 */
#include "platform/windows/vault_keys.h"

#include <windows.h>
// (after windows.h, which it needs)
#include <dpapi.h>
#include <shlobj.h>

#include <filesystem>
#include <functional>
#include <system_error>

#include "core/base/crypto.h"
#include "core/base/text.h"
#include "core/base/windows_text.h"
#include "platform/windows/known_folders.h"

namespace velmora::windows_platform {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kKeySize = 32;
constexpr std::size_t kMaxFile = 64 * 1024;  // a protected 32-byte key takes a few hundred
// Mixed into both protecting and unprotecting: a file sealed with other entropy bytes does not
// open, so changing this text locks out existing key files.
constexpr std::string_view kEntropy = "Velmora vault key v1";

// The blob only points into `bytes`, which must outlive the call that uses it; the const_cast
// serves DATA_BLOB's non-const pointer.
DATA_BLOB blobOf(std::string_view bytes) {
  return DATA_BLOB{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

// Takes the system's output, wiping it before it is freed (it may be the clear key).
std::string takeBlob(DATA_BLOB& out) {
  std::string bytes(reinterpret_cast<const char*>(out.pbData), out.cbData);
  ::SecureZeroMemory(out.pbData, out.cbData);
  ::LocalFree(out.pbData);
  return bytes;
}

enum class ReadState { Read, Missing, Failed };

ReadState readFile(const std::wstring& path, std::string& bytes, std::string& why) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return ReadState::Missing;
    why = windows::ErrorText(error);
    return ReadState::Failed;
  }
  // One byte over the limit is asked for, so an oversized file shows itself: 65536 bytes pass,
  // while 65537 or more give got = 65537 and are refused below.
  bytes.assign(kMaxFile + 1, '\0');
  DWORD got = 0;
  const BOOL ok = ::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  // Taken before CloseHandle, which may change the thread's last error.
  const DWORD error = ::GetLastError();
  ::CloseHandle(file);
  if (!ok) {
    why = windows::ErrorText(error);
    return ReadState::Failed;
  }
  bytes.resize(got);
  if (got > kMaxFile) {
    why = "файл слишком большой";
    return ReadState::Failed;
  }
  return ReadState::Read;
}

// Writes the bytes into a new file under `path` as a whole: a temporary file first, then moved
// into place without replacing. False (and nothing written) when `path` appeared meanwhile.
Result<bool> publishNew(const std::wstring& path, const std::string& bytes) {
  auto suffix = crypto::RandomBytes(6);
  if (!suffix) return Fail(suffix.error());
  // The temporary file lies in the same folder, so the move is a rename within one volume, and its
  // random suffix (6 bytes, 12 hex digits) keeps concurrent writers apart.
  const std::wstring temp = path + L"." + windows::Widen(HexEncode(*suffix)) + L".tmp";
  HANDLE file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Fail(windows::ErrorText(::GetLastError()));
  DWORD written = 0;
  // Flushed before the move, so that the final name does not appear ahead of the content.
  const bool ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size() && ::FlushFileBuffers(file);
  const DWORD error = ::GetLastError();
  ::CloseHandle(file);
  if (!ok) {
    ::DeleteFileW(temp.c_str());
    return Fail(windows::ErrorText(error));
  }
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken, which is how the
  // loser of a race learns of it.
  if (!::MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
    const DWORD moveError = ::GetLastError();
    ::DeleteFileW(temp.c_str());
    if (moveError == ERROR_ALREADY_EXISTS || moveError == ERROR_FILE_EXISTS) return false;
    return Fail(windows::ErrorText(moveError));
  }
  return true;
}

}  // namespace

Result<std::string> DefaultVaultKeyFile() {
  auto roaming = KnownFolder(FOLDERID_RoamingAppData);
  if (!roaming) return Fail(roaming.error());
  return windows::Narrow((fs::path(windows::Widen(*roaming)) / L"Velmora Keys" / L"vault.key").wstring());
}

Result<std::string> ProtectForUser(const std::string& plain) {
  DATA_BLOB in = blobOf(plain);
  DATA_BLOB entropy = blobOf(kEntropy);
  DATA_BLOB out{};
  if (!::CryptProtectData(&in, L"Velmora", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    return Fail("CryptProtectData: " + windows::ErrorText(::GetLastError()));
  return takeBlob(out);
}

Result<std::string> UnprotectForUser(const std::string& blob) {
  DATA_BLOB in = blobOf(blob);
  DATA_BLOB entropy = blobOf(kEntropy);
  DATA_BLOB out{};
  if (!::CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    return Fail("CryptUnprotectData: " + windows::ErrorText(::GetLastError()));
  return takeBlob(out);
}

WindowsVaultKeys::WindowsVaultKeys(std::string keyFile) : file_(std::move(keyFile)) {}

// A failure leaves key_ empty, so the next call tries the file again.
Result<std::string> WindowsVaultKeys::Key() {
  std::lock_guard lock(mu_);
  if (!key_) {
    auto found = find([] { return crypto::RandomBytes(kKeySize); });
    if (!found) return Fail(found.error());
    key_ = std::move(*found);
  }
  return *key_;
}

// The caller must go on with the returned key, which may differ from `key`: one already in memory
// or in the file wins.
Result<std::string> WindowsVaultKeys::Adopt(const std::string& key) {
  if (key.size() != kKeySize) return Fail("ключ шифрования паролей имеет неверную длину");
  std::lock_guard lock(mu_);
  if (!key_) {
    auto held = find([&]() -> Result<std::string> { return key; });
    if (!held) return Fail(held.error());
    key_ = std::move(*held);
  }
  return *key_;
}

Status WindowsVaultKeys::Forget() {
  std::lock_guard lock(mu_);
  // Dropped before the deletion, so that the next Key() goes back to the file even when deleting
  // fails.
  key_.reset();
  const std::wstring path = fs::path(windows::Widen(file_)).wstring();
  if (!::DeleteFileW(path.c_str())) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
      return Fail("ключ хранилища паролей " + file_ + ": " + windows::ErrorText(error));
  }
  return Ok();
}

// Both callers hold mu_. `fresh` runs only when the file is missing, and a second time if it is
// missing again on the second attempt.
Result<std::string> WindowsVaultKeys::find(const std::function<Result<std::string>()>& fresh) {
  const std::wstring path = fs::path(windows::Widen(file_)).wstring();
  const std::string where = "ключ хранилища паролей " + file_ + ": ";
  // Twice at most: a copy that loses the race to create the file reads the winner's.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string stored;
    std::string why;
    switch (readFile(path, stored, why)) {
      case ReadState::Failed:
        return Fail(where + why);
      case ReadState::Read: {
        auto key = UnprotectForUser(stored);
        if (!key) return Fail(where + "не расшифрован для этого пользователя (" + key.error().message + ")");
        if (key->size() != kKeySize) return Fail(where + "повреждён (не 32-байтный ключ)");
        return key;
      }
      case ReadState::Missing:
        break;
    }
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (ec) return Fail(where + "папка не создана: " + ec.message());
    auto key = fresh();
    if (!key) return Fail(where + key.error().message);
    auto sealed = ProtectForUser(*key);
    if (!sealed) return Fail(where + sealed.error().message);
    auto published = publishNew(path, *sealed);
    if (!published) return Fail(where + "не записан: " + published.error().message);
    // False means another copy published first: this key is dropped and the second round reads the
    // file.
    if (*published) return key;
  }
  return Fail(where + "не удалось ни прочитать, ни создать");
}

}  // namespace velmora::windows_platform
