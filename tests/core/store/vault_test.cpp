// The password vault: entries, their order, the lock password and passwords at rest.
#include <gtest/gtest.h>

#include <cctype>
#include <regex>

#include "core/base/text.h"
#include "core/base/json.h"
#include "core/store/vault_cipher.h"
#include "core/store/vault_wrap.h"
#include "tests/core/store/store_fixture.h"

namespace velmora {
namespace {

// Covers the password vault: the entries and their order, the encryption of the password column,
// and the lock that keeps the vault key under a password. With the lock off the key sits in the
// fixture's key store as keys.key; setting a lock password wraps the key into the vault_lock value
// and empties keys.key, and unlocking lets the store use it again without putting it back there.
// Tests swap keys.key or set answers and forgetFails to play a different or failing key store.
// Listed reads a password through the store, Column reads the raw column, and comparing the two
// tells an untouched value from a re-encrypted one. The cipher and wrap tests run without a store.
class VaultTest : public testing::StoreTest {
 protected:
  // The ID stays unset, so saving the result adds a new entry.
  VaultEntry Entry(const std::string& resource, const std::string& password = "", std::int64_t profile = 1) {
    VaultEntry e;
    e.ProfileID = profile;
    e.Resource = resource;
    e.Login = "officer";
    e.Password = password;
    return e;
  }
  // Reports a refused save and returns 0, as gtest's ASSERT macros cannot be used in a function
  // that returns a value.
  std::int64_t Save(const VaultEntry& e) {
    auto id = store->SaveVaultEntry(e);
    EXPECT_TRUE(id) << id.error().message;
    return id.value_or(0);
  }
  // The password column exactly as it sits in the file.
  std::string Column(std::int64_t id) {
    return Text(store->panel(), "SELECT password FROM vault WHERE id = " + std::to_string(id));
  }
  // Entries are listed per profile, so the profile must be the entry's own. If the id is absent
  // the test is marked as failed and gets a blank entry, and then runs on.
  VaultEntry Listed(std::int64_t id, std::int64_t profile = 1) {
    auto entries = store->ListVault(profile).value();
    for (auto& e : entries)
      if (e.ID == id) return e;
    ADD_FAILURE() << "entry " << id << " not listed";
    return {};
  }
};

TEST_F(VaultTest, ResourceIsRequiredAndStoredTrimmed) {
  for (const char* blank : {"", " \t "}) {
    // A password is passed along to show that a refused entry leaves no row behind, not even an
    // encrypted one.
    auto r = store->SaveVaultEntry(Entry(blank, "секрет"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "укажите ресурс");
  }
  EXPECT_EQ(Int(store->panel(), "SELECT COUNT(*) FROM vault"), 0);

  VaultEntry e = Entry("  Банк-клиент  ");
  // The resource is trimmed, but login and comment keep their outer blanks exactly as typed.
  e.Login = " login ";
  e.Comment = " токен в сейфе ";
  const auto id = Save(e);
  const auto listed = Listed(id);
  EXPECT_EQ(listed.Resource, "Банк-клиент");
  EXPECT_EQ(listed.Login, " login ");
  EXPECT_EQ(listed.Comment, " токен в сейфе ");
  EXPECT_EQ(listed.Password, "");
  // An empty password is a readable value; the flag is for stored values that cannot be opened.
  EXPECT_FALSE(listed.PasswordUnreadable);
}

TEST_F(VaultTest, NewEntriesGoLastAndAMoveRenumbersFromZero) {
  const auto first = Save(Entry("Первый"));
  // Numbering of new entries starts at 1, while a move renumbers the whole list from 0.
  EXPECT_EQ(Listed(first).SortOrder, 1);
  const auto second = Save(Entry("Второй"));
  EXPECT_EQ(Listed(second).SortOrder, 2);
  EXPECT_EQ(Listed(Save(Entry("Третий"))).SortOrder, 3);

  ASSERT_TRUE(store->MoveVaultEntry(first, -1));  // already first: ignored
  // Still 1: a move past the edge does not even renumber.
  EXPECT_EQ(Listed(first).SortOrder, 1);

  // Positions before the move are 1, 2, 3. Swapping the first two and renumbering gives second 0,
  // first 1 and third 2.
  ASSERT_TRUE(store->MoveVaultEntry(first, +1));
  auto entries = store->ListVault(1).value();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].ID, second);
  EXPECT_EQ(entries[0].SortOrder, 0);
  EXPECT_EQ(entries[1].ID, first);
  EXPECT_EQ(entries[1].SortOrder, 1);
  EXPECT_EQ(entries[2].SortOrder, 2);

  // A save keeps the position and the profile.
  VaultEntry edit = entries[1];
  edit.Resource = "Первый (изменён)";
  // The changed profile is ignored. Listed looks in profile 1 and would not find the entry had it
  // moved.
  edit.ProfileID = 999;
  ASSERT_EQ(store->SaveVaultEntry(edit).value(), first);
  EXPECT_EQ(Listed(first).SortOrder, 1);

  // An unknown id is an error, whereas a move past the edge is silently accepted.
  auto missing = store->MoveVaultEntry(424242, 1);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, kNoRows);
}

TEST_F(VaultTest, LockAcceptsOnlyTheExactPassword) {
  EXPECT_FALSE(store->VaultLockEnabled().value());
  // With no lock set, no password passes, not even the empty one. A false answer therefore does
  // not tell whether a lock exists; VaultLockEnabled does.
  EXPECT_FALSE(store->CheckVaultPassword("").value());
  EXPECT_FALSE(store->CheckVaultPassword("что угодно").value());
  EXPECT_EQ(store->SetVaultPassword("").error().message, "пароль не может быть пустым");
  EXPECT_FALSE(store->VaultLockEnabled().value());

  // The trailing blank belongs to the password and is not trimmed.
  ASSERT_TRUE(store->SetVaultPassword("Пароль-1 "));
  EXPECT_TRUE(store->VaultLockEnabled().value());
  EXPECT_TRUE(store->CheckVaultPassword("Пароль-1 ").value());
  // The wrong ones differ by a digit, by the case of one letter, by a missing blank and by an
  // extra blank; the last is empty.
  for (const char* wrong : {"Пароль-2 ", "пароль-1 ", "Пароль-1", "Пароль-1  ", ""})
    EXPECT_FALSE(store->CheckVaultPassword(wrong).value()) << wrong;

  // The key is kept wrapped under the password; no verifier of the old kind is written.
  const std::string wrapped = store->GetKV("vault_lock").value();
  EXPECT_TRUE(std::regex_search(wrapped, std::regex(R"("kdf":"argon2id13")"))) << wrapped;
  // A value that is not set reads as empty text, so empty stands for absent here.
  EXPECT_EQ(store->GetKV("vault_pw").value(), "");

  ASSERT_TRUE(store->ClearVaultPassword());
  EXPECT_FALSE(store->VaultLockEnabled().value());
  EXPECT_EQ(store->GetKV("vault_pw").value(), "");
  EXPECT_FALSE(store->CheckVaultPassword("Пароль-1 ").value());
  EXPECT_FALSE(store->CheckVaultPassword("").value());
}

TEST_F(VaultTest, EachLockGetsAFreshSalt) {
  ASSERT_TRUE(store->SetVaultPassword("секрет"));
  const Json first = ParseJson(store->GetKV("vault_lock").value()).value();
  EXPECT_TRUE(store->CheckVaultPassword("секрет").value());
  // Setting the password again works without an unlock because the store that set it still has the
  // key at hand.
  ASSERT_TRUE(store->SetVaultPassword("секрет"));
  const Json second = ParseJson(store->GetKV("vault_lock").value()).value();
  // The password is the same both times, so a fresh salt and nonce are what keep the two stored
  // values from matching.
  EXPECT_NE(first["salt"], second["salt"]);
  EXPECT_NE(first["nonce"], second["nonce"]);
  EXPECT_TRUE(store->CheckVaultPassword("секрет").value());
}

TEST_F(VaultTest, VerifiersOfEarlierVersionsStillVerifyInEitherCase) {
  // Salt 00 01 .. 0f and the password "пароль", derived independently of this code.
  const std::string verifier =
      "000102030405060708090a0b0c0d0e0f:4d5475702898d25de13d46735dcc59519d5cf1d9c7033ca4290ef2e4556b65b7";
  // Written straight into the key-value table, since setting a password through the store does not
  // produce this form.
  ASSERT_TRUE(store->SetKV("vault_pw", verifier));
  EXPECT_TRUE(store->CheckVaultPassword("пароль").value());
  EXPECT_FALSE(store->CheckVaultPassword("Пароль").value());

  std::string upper = verifier;
  // Converted to unsigned char first because std::toupper has undefined behaviour for negative
  // values. Upper-casing affects the hex digits; the case of the password itself still matters.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_TRUE(store->SetKV("vault_pw", upper));
  EXPECT_TRUE(store->CheckVaultPassword("пароль").value());
}

TEST_F(VaultTest, DamagedVerifiersRefuseEverything) {
  const std::string hash = std::string(64, 'a');
  // In order: no separator, a salt that is not hex, a hash one digit too long (65), a hash one
  // byte too short (62 digits), a third part, and two empty parts.
  for (const std::string& bad : {std::string("abc"), "zz:" + hash, "00:" + hash + "0", "00:" + hash.substr(2),
                                 "00:" + hash + ":00", std::string(":")}) {
    ASSERT_TRUE(store->SetKV("vault_pw", bad));
    // A damaged verifier still counts as a lock. Treating it as no lock would open the vault to
    // whoever damaged the value.
    EXPECT_TRUE(store->VaultLockEnabled().value());
    EXPECT_FALSE(store->CheckVaultPassword("").value()) << bad;
    EXPECT_FALSE(store->CheckVaultPassword("abc").value()) << bad;
  }
}

TEST_F(VaultTest, ResetRemovesTheEntriesOfEveryProfileAndTheLock) {
  const auto second = store->AddProfile("Второй").value();
  Save(Entry("Один", "p1"));
  Save(Entry("Два", "p2", second));
  ASSERT_TRUE(store->SetVaultPassword("замок"));

  ASSERT_TRUE(store->WipeVault());
  EXPECT_TRUE(store->VaultLockEnabled().value());  // the wipe leaves the lock to its caller
  ASSERT_TRUE(store->ClearVaultPassword());
  // Counted in the table as well, because the listings show just the profiles that are asked for.
  EXPECT_EQ(Int(store->panel(), "SELECT COUNT(*) FROM vault"), 0);
  EXPECT_TRUE(store->ListVault(1)->empty());
  EXPECT_TRUE(store->ListVault(second)->empty());
  EXPECT_FALSE(store->VaultLockEnabled().value());
}

// ---- passwords at rest ----

TEST_F(VaultTest, PasswordsAreEncryptedInTheColumn) {
  const std::string password = "Сложный пароль №1";
  // Two entries share one password so that their columns can be compared below.
  const auto a = Save(Entry("Банк", password));
  const auto b = Save(Entry("Почта", password));
  for (auto id : {a, b}) {
    const std::string column = Column(id);
    EXPECT_TRUE(column.starts_with("velmora:v1:")) << column;
    EXPECT_EQ(column.find(password), std::string::npos);
    // Encoding alone would already pass the plain-text search, so the encoded form is searched for
    // too.
    EXPECT_EQ(column.find(Base64Encode(password)), std::string::npos);
    EXPECT_EQ(Listed(id).Password, password);
    EXPECT_FALSE(Listed(id).PasswordUnreadable);
  }
  EXPECT_NE(Column(a), Column(b));  // a fresh nonce per value

  // The key never enters either database.
  const std::string key = *keys.key;
  // The key is a row of letters without a quote, so it can be placed in the SQL text as it is.
  EXPECT_EQ(Int(store->panel(), "SELECT COUNT(*) FROM kv WHERE instr(value, '" + key + "') > 0"), 0);
  EXPECT_EQ(
      Int(store->panel(), "SELECT COUNT(*) FROM kv WHERE instr(value, '" + Base64Encode(key) + "') > 0"), 0);

  // Clearing a readable password stores the empty text.
  VaultEntry cleared = Listed(a);
  // The stored password can be read at this point, so an empty one means it is to be removed. When
  // the stored value is unreadable, the same empty text means keep it.
  cleared.Password = "";
  Save(cleared);
  EXPECT_EQ(Column(a), "");
  EXPECT_EQ(Listed(a).Password, "");
}

TEST_F(VaultTest, APlainPasswordOfAnEarlierVersionListsAndIsEncryptedOnTheNextSave) {
  // Inserted by SQL because a save would encrypt the password.
  Exec(store->panel(),
       "INSERT INTO vault(id, profile_id, resource, login, password, sort_order) "
       "VALUES(10, 1, 'Старый', 'user', 'старый пароль', 1)");
  VaultEntry listed = Listed(10);
  // A value without the velmora:v1: marker is taken as the password itself.
  EXPECT_EQ(listed.Password, "старый пароль");
  EXPECT_FALSE(listed.PasswordUnreadable);

  listed.Comment = "перенесён";
  // Only the comment was edited, so any save of such an entry is enough to encrypt its password.
  ASSERT_EQ(store->SaveVaultEntry(listed).value(), 10);
  EXPECT_TRUE(Column(10).starts_with("velmora:v1:"));
  EXPECT_EQ(Column(10).find("старый пароль"), std::string::npos);
  EXPECT_EQ(Listed(10).Password, "старый пароль");
  EXPECT_EQ(Listed(10).Comment, "перенесён");
}

TEST_F(VaultTest, APasswordUnderAnotherKeyIsNeverLost) {
  const auto id = Save(Entry("Банк", "секрет"));
  const std::string sealed = Column(id);
  // The other key has the right length too, so opening fails on the authentication tag and not on
  // a length check.
  keys.key = std::string(32, 'x');  // the data folder moved to another account

  VaultEntry listed = Listed(id);
  EXPECT_TRUE(listed.PasswordUnreadable);
  // The password comes back empty and not as ciphertext, so a form cannot show or save the sealed
  // text as if it were a password.
  EXPECT_EQ(listed.Password, "");

  // Saved as listed: the other fields change, the stored password does not.
  listed.Login = "new-login";
  ASSERT_TRUE(store->SaveVaultEntry(listed));
  EXPECT_EQ(Column(id), sealed);
  EXPECT_EQ(Listed(id).Login, "new-login");

  // The same when the flag did not travel back with the entry.
  listed.PasswordUnreadable = false;
  // The store has to judge by the stored value and not by the flag. Otherwise a client that drops
  // the flag would erase the password by saving an unrelated change.
  ASSERT_TRUE(store->SaveVaultEntry(listed));
  EXPECT_EQ(Column(id), sealed);

  // The old key back: the password reads again.
  keys.key = std::string(32, 'k');
  EXPECT_EQ(Listed(id).Password, "секрет");

  // A newly typed password replaces it under the current key.
  keys.key = std::string(32, 'x');
  // Text in the password field is taken as a deliberate replacement, even though the old value
  // could not be read.
  listed.Password = "новый";
  ASSERT_TRUE(store->SaveVaultEntry(listed));
  EXPECT_NE(Column(id), sealed);
  EXPECT_EQ(Listed(id).Password, "новый");
  EXPECT_FALSE(Listed(id).PasswordUnreadable);
}

TEST_F(VaultTest, ADamagedStoredValueListsAsUnreadableAndIsKept) {
  const auto id = Save(Entry("Банк", "секрет"));
  std::string damaged = Column(id);
  damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == 'A' ? 'B' : 'A';
  // Besides the altered value there are two that carry the marker but no usable content: text that
  // is not base64, and nothing at all. Having the marker, they must not be mistaken for plain
  // passwords.
  for (const std::string& value :
       {damaged, std::string("velmora:v1:не base64"), std::string("velmora:v1:")}) {
    Exec(store->panel(), "UPDATE vault SET password = '" + value + "' WHERE id = " + std::to_string(id));
    VaultEntry listed = Listed(id);
    EXPECT_TRUE(listed.PasswordUnreadable) << value;
    EXPECT_EQ(listed.Password, "");
    ASSERT_TRUE(store->SaveVaultEntry(listed));
    // Kept byte for byte, so saving other fields never makes the damage worse.
    EXPECT_EQ(Column(id), value);
  }
}

TEST_F(VaultTest, WithoutAKeyNoPasswordIsWrittenAtAll) {
  const auto id = Save(Entry("Банк", "секрет"));
  const std::string sealed = Column(id);
  // From here the key store gives no key, as when the system refuses access to it.
  keys.answers = false;

  auto added = store->SaveVaultEntry(Entry("Новый", "пароль"));
  ASSERT_FALSE(added);
  EXPECT_TRUE(added.error().message.starts_with("не удалось зашифровать пароль")) << added.error().message;
  // The entry is refused as a whole and not stored with its password left out.
  EXPECT_EQ(Int(store->panel(), "SELECT COUNT(*) FROM vault"), 1);

  VaultEntry listed = Listed(id);
  EXPECT_TRUE(listed.PasswordUnreadable);
  listed.Resource = "Банк (изменён)";
  listed.Password = "другой";
  ASSERT_FALSE(store->SaveVaultEntry(listed));
  EXPECT_EQ(Column(id), sealed);
  // The new resource name arrived in the same save as the password and is dropped with it, so a
  // failed save leaves no half-changed entry.
  EXPECT_EQ(Listed(id).Resource, "Банк");

  // Entries without a password, and edits that leave the password alone, still save.
  listed.Password = "";
  ASSERT_TRUE(store->SaveVaultEntry(listed));
  EXPECT_EQ(Column(id), sealed);
  EXPECT_EQ(Listed(id).Resource, "Банк (изменён)");
  // Nothing has to be encrypted here, so no key is needed.
  EXPECT_TRUE(store->SaveVaultEntry(Entry("Без пароля")));

  // A store without any key source behaves the same.
  ASSERT_TRUE(store->Close());
  // The null option is the key source. The first store was closed above because both use the same
  // file.
  auto bare = Store::Open(dir.file("panel.db"), StoreOptions{&clock, nullptr});
  ASSERT_TRUE(bare);
  EXPECT_FALSE((*bare)->SaveVaultEntry(Entry("Новый", "пароль")));
  EXPECT_TRUE((*bare)->ListVault(1)->at(0).PasswordUnreadable);
}

TEST_F(VaultTest, EntriesCrossAsJsonWithTheUnreadableFlagLast) {
  VaultEntry e{1, 2, "r", "l", "p", "c", 3, true};
  // The exact text is compared, so a renamed or reordered key fails here.
  EXPECT_EQ(Json(e).dump(),
            R"({"id":1,"profileId":2,"resource":"r","login":"l","password":"p","comment":"c",)"
            R"("sortOrder":3,"passwordUnreadable":true})");
  auto back = Decode<VaultEntry>(Json(e));
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->PasswordUnreadable);
  EXPECT_EQ(back->Password, "p");
}

// A value sealed by another AES-GCM implementation with key bytes 1..32 and nonce bytes
// 100..111: what one build wrote, every build (OpenSSL or BCrypt) reads.
TEST(VaultCipherTest, ReadsTheStoredLayoutWrittenElsewhere) {
  std::string key;
  for (char c = 1; c <= 32; ++c) key += c;
  const std::string stored = "velmora:v1:ZGVmZ2hpamtsbW5vsOCj/EACbMco7H4UOBjK08IOGCd5i2YsUG7ydY+yIw==";
  auto opened = vault_cipher::Decrypt(key, stored);
  ASSERT_TRUE(opened) << opened.error().message;
  EXPECT_EQ(*opened, "пароль 42");
  // Refusing a different key of the same length shows that the value is authenticated and not
  // merely decoded.
  EXPECT_FALSE(vault_cipher::Decrypt(std::string(32, '\x01'), stored));
}

TEST(VaultCipherTest, RoundTripsAndRefusesChangedValuesAndOtherKeys) {
  const std::string key(32, '\x07');
  // The last value holds a zero byte. Its length is passed explicitly, since building the string
  // from the bare literal would stop at the zero and test an empty text again.
  for (const std::string& plain : {std::string(""), std::string("a"), std::string("пароль с пробелами "),
                                   std::string(1000, 'z'), std::string("\0x", 2)}) {
    auto sealed = vault_cipher::Encrypt(key, plain);
    ASSERT_TRUE(sealed) << sealed.error().message;
    EXPECT_TRUE(vault_cipher::IsEncrypted(*sealed));
    auto opened = vault_cipher::Decrypt(key, *sealed);
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, plain);
    // The wrong key is refused for the empty text as well, because the tag is checked even when
    // there is nothing to decrypt.
    EXPECT_FALSE(vault_cipher::Decrypt(std::string(32, '\x08'), *sealed));
  }

  const std::string sealed = vault_cipher::Encrypt(key, "секрет").value();
  const auto decoded = Base64Decode(sealed.substr(vault_cipher::kMarker.size()));
  ASSERT_TRUE(decoded);
  const std::string& raw = *decoded;
  // Nonce, ciphertext and tag follow one another after the marker. Six Cyrillic letters take 12
  // bytes in UTF-8, so the total is 12 + 12 + 16 = 40 bytes.
  EXPECT_EQ(raw.size(), 12u + std::string("секрет").size() + 16u);
  for (std::size_t i = 0; i < raw.size(); ++i) {
    std::string changed = raw;
    // Flips one bit of every byte in turn, so changes to the nonce, the ciphertext and the tag are
    // each shown to be noticed.
    changed[i] = static_cast<char>(changed[i] ^ 1);
    EXPECT_FALSE(vault_cipher::Decrypt(key, std::string(vault_cipher::kMarker) + Base64Encode(changed))) << i;
  }
  // The payload is intact; the unknown version in the marker is enough to refuse it.
  EXPECT_FALSE(vault_cipher::Decrypt(key, "velmora:v2:" + sealed.substr(vault_cipher::kMarker.size())));
  // 16 bytes would be a valid AES key size, but the vault insists on 32 in both directions.
  EXPECT_FALSE(vault_cipher::Encrypt(std::string(16, 'k'), "x"));
  EXPECT_FALSE(vault_cipher::Decrypt(std::string(16, 'k'), sealed));
}

// ---- the lock password keeps the key ----

TEST_F(VaultTest, TheLockTakesTheKeyFromTheKeyStoreWithoutReencrypting) {
  const auto a = Save(Entry("Банк", "пароль банка"));
  const auto b = Save(Entry("Почта", "пароль почты"));
  const std::string columnA = Column(a);
  // Copied now because setting the lock password empties keys.key.
  const std::string key = *keys.key;

  ASSERT_TRUE(store->SetVaultPassword("замок"));
  EXPECT_FALSE(keys.key.has_value()) << "the key store must hold nothing while the lock is on";
  EXPECT_EQ(Column(a), columnA) << "turning the lock on must not re-encrypt";
  EXPECT_FALSE(store->VaultLocked()) << "whoever set the password has the vault open";
  EXPECT_EQ(Listed(b).Password, "пароль почты");

  // The return value tells whether the call changed anything: true for the first call, false when
  // already locked.
  EXPECT_TRUE(store->LockVault());
  EXPECT_TRUE(store->VaultLocked());
  EXPECT_FALSE(store->LockVault()) << "already locked";
  // Locked, nothing opens a password and nothing new is written in the clear.
  EXPECT_TRUE(Listed(a).PasswordUnreadable);
  auto refused = store->SaveVaultEntry(Entry("Новый", "x"));
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("хранилище заблокировано"), std::string::npos);
  // Changing the password means wrapping the key again, and a locked store has no key to wrap.
  EXPECT_EQ(store->SetVaultPassword("другой").error().message, "хранилище заблокировано");

  // A wrong password is an ordinary false and not an error; errors are left for a stored key that
  // cannot be used.
  EXPECT_EQ(store->UnlockVault("Замок").value(), false);
  EXPECT_TRUE(store->VaultLocked());
  EXPECT_EQ(store->UnlockVault("замок").value(), true);
  EXPECT_EQ(Listed(a).Password, "пароль банка");
  // Unlocking gives the key to the running store and must not write it back to the key store.
  EXPECT_FALSE(keys.key.has_value());

  // The wrapped value opens to exactly the old key.
  auto unwrapped = vault_wrap::Unwrap(store->GetKV("vault_lock").value(), "замок");
  // The outer result tells whether the value could be processed, the inner one whether the
  // password was right, so both are checked before the key is read.
  ASSERT_TRUE(unwrapped && *unwrapped);
  EXPECT_EQ((*unwrapped)->Bytes(), key);
}

TEST_F(VaultTest, ANewPasswordRewrapsAndTheOldOneNoLongerOpens) {
  const auto a = Save(Entry("Банк", "пароль банка"));
  const std::string column = Column(a);
  ASSERT_TRUE(store->SetVaultPassword("первый"));
  // Allowed without the first password because the vault is open. The same key is wrapped anew,
  // and that is why the column below stays the same.
  ASSERT_TRUE(store->SetVaultPassword("второй"));
  store->LockVault();
  EXPECT_EQ(store->UnlockVault("первый").value(), false);
  EXPECT_EQ(store->UnlockVault("второй").value(), true);
  EXPECT_EQ(Listed(a).Password, "пароль банка");
  EXPECT_EQ(Column(a), column);
}

TEST_F(VaultTest, TurningTheLockOffGivesTheKeyBackAndKeepsTheEntries) {
  const auto a = Save(Entry("Банк", "пароль банка"));
  const std::string column = Column(a);
  const std::string key = *keys.key;
  ASSERT_TRUE(store->SetVaultPassword("замок"));
  // Locked first, so that turning the lock off has to get the key from the password and not from a
  // store that is already open.
  store->LockVault();

  // A wrong password leaves both the lock and the empty key store as they were.
  EXPECT_EQ(store->DisableVaultLock("не тот").value(), false);
  EXPECT_TRUE(store->VaultLockEnabled().value());
  EXPECT_FALSE(keys.key.has_value());

  EXPECT_EQ(store->DisableVaultLock("замок").value(), true);
  EXPECT_FALSE(store->VaultLockEnabled().value());
  EXPECT_FALSE(store->VaultLocked());
  // The very same key goes back, so the stored passwords need no rewriting.
  EXPECT_EQ(keys.key, key);
  EXPECT_EQ(Column(a), column);
  EXPECT_EQ(Listed(a).Password, "пароль банка");
  EXPECT_EQ(store->GetKV("vault_lock").value(), "");
}

// A locked vault restored on another machine: that machine's key store has a key of its own,
// which must not be replaced (its other data may depend on it); the passwords move to it.
TEST_F(VaultTest, TurningTheLockOffWhereTheKeyStoreHasAnotherKeyMovesThePasswordsToIt) {
  const auto a = Save(Entry("Банк", "пароль банка"));
  // An entry with no password has to pass through the re-encryption as empty text and not as an
  // encrypted empty value.
  const auto plain = Save(Entry("Без пароля"));
  ASSERT_TRUE(store->SetVaultPassword("замок"));
  store->LockVault();
  keys.key = std::string(32, 'z');  // the other machine's key

  ASSERT_EQ(store->DisableVaultLock("замок").value(), true);
  EXPECT_EQ(keys.key, std::string(32, 'z'));
  // Opened with the other key directly, which proves that the column was rewritten. Listing alone
  // would also succeed if the store still held the old key.
  EXPECT_EQ(vault_cipher::Decrypt(std::string(32, 'z'), Column(a)).value(), "пароль банка");
  EXPECT_EQ(Listed(a).Password, "пароль банка");
  EXPECT_EQ(Column(plain), "");
}

TEST_F(VaultTest, AKeyStoreThatCannotForgetLeavesTheLockOffAndTheKeyInPlace) {
  const auto a = Save(Entry("Банк", "пароль банка"));
  // Makes the key store refuse to delete its key. With the key still there the lock would not
  // guard anything, so setting it has to fail and be undone.
  keys.forgetFails = true;
  auto set = store->SetVaultPassword("замок");
  ASSERT_FALSE(set);
  EXPECT_TRUE(set.error().message.starts_with("не удалось убрать ключ из системного хранилища")) << set.error().message;
  EXPECT_FALSE(store->VaultLockEnabled().value());
  EXPECT_EQ(keys.key, std::string(32, 'k'));
  EXPECT_EQ(Listed(a).Password, "пароль банка");
}

// Earlier versions kept a verifier under "vault_pw" and the key in the system's store; the
// first unlock moves the key under the password.
TEST_F(VaultTest, ALockOfAnEarlierVersionIsUpgradedAtItsFirstUnlock) {
  const auto a = Save(Entry("Банк", "пароль банка"));
  // Salt 00 01 .. 0f and the password "пароль" (see VerifiersOfEarlierVersionsStillVerify).
  ASSERT_TRUE(store->SetKV(
      "vault_pw", "000102030405060708090a0b0c0d0e0f:4d5475702898d25de13d46735dcc59519d5cf1d9c7033ca4290ef2e4556b65b7"));
  // The verifier alone counts as a lock, although the key is still in the key store and could open
  // the passwords.
  EXPECT_TRUE(store->VaultLocked());
  // A wrong password must not start the upgrade: no wrapped key is written and the key store keeps
  // its key.
  EXPECT_EQ(store->UnlockVault("Пароль").value(), false);
  EXPECT_EQ(store->GetKV("vault_lock").value(), "");
  EXPECT_TRUE(keys.key.has_value());

  EXPECT_EQ(store->UnlockVault("пароль").value(), true);
  EXPECT_EQ(store->GetKV("vault_pw").value(), "");
  EXPECT_NE(store->GetKV("vault_lock").value(), "");
  EXPECT_FALSE(keys.key.has_value());
  EXPECT_EQ(Listed(a).Password, "пароль банка");

  store->LockVault();
  // The second unlock finds no verifier any more, so it depends on the wrapped key that the first
  // one wrote.
  EXPECT_EQ(store->UnlockVault("пароль").value(), true);
  EXPECT_EQ(Listed(a).Password, "пароль банка");
}

TEST_F(VaultTest, AnUpgradeThatCannotForgetTheKeyStillOpensAndTriesAgainLater) {
  const auto a = Save(Entry("Банк", "пароль банка"));
  const std::string verifier =
      "000102030405060708090a0b0c0d0e0f:4d5475702898d25de13d46735dcc59519d5cf1d9c7033ca4290ef2e4556b65b7";
  ASSERT_TRUE(store->SetKV("vault_pw", verifier));
  keys.forgetFails = true;
  // The password is right, so the user gets in even though the upgrade could not be finished.
  EXPECT_EQ(store->UnlockVault("пароль").value(), true);
  EXPECT_EQ(Listed(a).Password, "пароль банка");
  // The verifier stays and no wrapped key is left behind, so the next unlock starts the upgrade
  // from the same state.
  EXPECT_EQ(store->GetKV("vault_pw").value(), verifier);
  EXPECT_EQ(store->GetKV("vault_lock").value(), "");
  keys.forgetFails = false;
  // Locked again so that the next call goes through a full unlock, this time with a key store that
  // can forget.
  store->LockVault();
  EXPECT_EQ(store->UnlockVault("пароль").value(), true);
  EXPECT_EQ(store->GetKV("vault_pw").value(), "");
  EXPECT_FALSE(keys.key.has_value());
}

TEST_F(VaultTest, ADamagedWrappedKeyIsAnErrorAndAChangedParameterAWrongPassword) {
  ASSERT_TRUE(store->SetVaultPassword("замок"));
  const std::string good = store->GetKV("vault_lock").value();
  store->LockVault();
  // In order: no fields, no JSON, a salt that is too short, an unknown kdf name, and a memory cost
  // of 2^40 that must be turned down and not attempted.
  for (const std::string& damaged :
       {std::string("{}"), std::string("не json"), std::regex_replace(good, std::regex(R"("salt":"[^"]*")"), R"("salt":"AAAA")"),
        std::regex_replace(good, std::regex(R"("kdf":"[^"]*")"), R"("kdf":"scrypt")"),
        std::regex_replace(good, std::regex(R"("mem":\d+)"), R"("mem":1099511627776)")}) {
    ASSERT_TRUE(store->SetKV("vault_lock", damaged));
    auto opened = store->UnlockVault("замок");
    ASSERT_FALSE(opened) << damaged;
    EXPECT_EQ(opened.error().message, "ключ хранилища повреждён");
    // The plain check answers false where the unlock gives an error, so just the unlock tells
    // damage from a wrong password.
    EXPECT_FALSE(store->CheckVaultPassword("замок").value());
    EXPECT_TRUE(store->VaultLocked());
  }
  // Parameters are authenticated: a changed cost fails the tag like a wrong password.
  ASSERT_TRUE(store->SetKV("vault_lock", std::regex_replace(good, std::regex(R"("ops":\d+)"), R"("ops":2)")));
  EXPECT_EQ(store->UnlockVault("замок").value(), false);
  // Putting the good value back opens the vault again, so the failed attempts left no lasting
  // trace in the store.
  ASSERT_TRUE(store->SetKV("vault_lock", good));
  EXPECT_EQ(store->UnlockVault("замок").value(), true);
}

TEST_F(VaultTest, AResetWhileLockedLeavesAnEmptyVaultWithAFreshKey) {
  Save(Entry("Банк", "пароль банка"));
  ASSERT_TRUE(store->SetVaultPassword("замок"));
  store->LockVault();
  // Neither call asks for the password, which is what lets a user who has forgotten it start over.
  // The entries go as well, since the wrapped key was the one way left to read them.
  ASSERT_TRUE(store->WipeVault());
  ASSERT_TRUE(store->ClearVaultPassword());
  EXPECT_FALSE(store->VaultLocked());
  const auto id = Save(Entry("Новый", "новый пароль"));
  EXPECT_EQ(Listed(id).Password, "новый пароль");
  // No key was left after the reset, so saving the first password created one and put it in the
  // key store.
  EXPECT_TRUE(keys.key.has_value());
}

TEST_F(VaultTest, SwappingTheDatabaseInLocksTheVault) {
  ASSERT_TRUE(store->SetVaultPassword("замок"));
  ASSERT_FALSE(store->VaultLocked());
  ASSERT_TRUE(store->BackupTo(dir.file("copy.db"), dir.file("copy-req.db")));
  ASSERT_TRUE(store->ReplaceDatabases(dir.file("copy.db"), ""));
  // The copy has the same content, yet the vault locks: a key held for the replaced database must
  // not be carried over to the new one.
  EXPECT_TRUE(store->VaultLocked());
  // The wrapped key travels inside the database, so the copy opens with the same password.
  EXPECT_EQ(store->UnlockVault("замок").value(), true);
}

TEST(VaultWrapTest, OpensOnlyWithItsPasswordAndRefusesUnreasonableInput) {
  const std::string key(32, '\x01');
  // Low costs keep the test quick; the value below with 1024 shows that less memory is refused.
  const vault_wrap::KdfParams fast{1, 8192};
  const std::string wrapped = vault_wrap::Wrap(key, "пароль", fast).value();
  EXPECT_EQ(wrapped.find(Base64Encode(key)), std::string::npos);
  EXPECT_EQ(vault_wrap::Unwrap(wrapped, "пароль").value()->Bytes(), key);
  // One extra blank makes it a wrong password, which is reported as an empty value and not as an
  // error.
  EXPECT_FALSE(vault_wrap::Unwrap(wrapped, "пароль ").value().has_value());
  EXPECT_TRUE(vault_wrap::WellFormed(wrapped));

  EXPECT_EQ(vault_wrap::Wrap(key, "", fast).error().message, "пароль не может быть пустым");
  // Five bytes are refused: a key of the wrong size must not be wrapped, as it could not open
  // anything later.
  EXPECT_FALSE(vault_wrap::Wrap("short", "пароль", fast));
  EXPECT_FALSE(vault_wrap::Wrap(key, "пароль", {1, 1024}));  // below Argon2's least memory

  // Built from a copy, since key is still needed for the comparison after the move.
  vault_wrap::SecretKey secret{std::string(key)};
  vault_wrap::SecretKey moved = std::move(secret);
  EXPECT_TRUE(secret.Empty());  // NOLINT(bugprone-use-after-move): the move must leave nothing behind
  EXPECT_EQ(moved.Bytes(), key);
  moved.Wipe();
  EXPECT_TRUE(moved.Empty());
}

}  // namespace
}  // namespace velmora
