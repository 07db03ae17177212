// The password vault: entries, their order, the lock password and passwords at rest.
#include <gtest/gtest.h>

#include <cctype>
#include <regex>

#include "core/base/text.h"
#include "core/store/vault_cipher.h"
#include "tests/core/store/store_fixture.h"

namespace velmora {
namespace {

class VaultTest : public testing::StoreTest {
 protected:
  VaultEntry Entry(const std::string& resource, const std::string& password = "", std::int64_t profile = 1) {
    VaultEntry e;
    e.ProfileID = profile;
    e.Resource = resource;
    e.Login = "officer";
    e.Password = password;
    return e;
  }
  std::int64_t Save(const VaultEntry& e) {
    auto id = store->SaveVaultEntry(e);
    EXPECT_TRUE(id) << id.error().message;
    return id.value_or(0);
  }
  // The password column exactly as it sits in the file.
  std::string Column(std::int64_t id) {
    return Text(store->panel(), "SELECT password FROM vault WHERE id = " + std::to_string(id));
  }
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
    auto r = store->SaveVaultEntry(Entry(blank, "секрет"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "укажите ресурс");
  }
  EXPECT_EQ(Int(store->panel(), "SELECT COUNT(*) FROM vault"), 0);

  VaultEntry e = Entry("  Банк-клиент  ");
  e.Login = " login ";
  e.Comment = " токен в сейфе ";
  const auto id = Save(e);
  const auto listed = Listed(id);
  EXPECT_EQ(listed.Resource, "Банк-клиент");
  EXPECT_EQ(listed.Login, " login ");
  EXPECT_EQ(listed.Comment, " токен в сейфе ");
  EXPECT_EQ(listed.Password, "");
  EXPECT_FALSE(listed.PasswordUnreadable);
}

TEST_F(VaultTest, NewEntriesGoLastAndAMoveRenumbersFromZero) {
  const auto first = Save(Entry("Первый"));
  EXPECT_EQ(Listed(first).SortOrder, 1);
  const auto second = Save(Entry("Второй"));
  EXPECT_EQ(Listed(second).SortOrder, 2);
  EXPECT_EQ(Listed(Save(Entry("Третий"))).SortOrder, 3);

  ASSERT_TRUE(store->MoveVaultEntry(first, -1));  // already first: ignored
  EXPECT_EQ(Listed(first).SortOrder, 1);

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
  edit.ProfileID = 999;
  ASSERT_EQ(store->SaveVaultEntry(edit).value(), first);
  EXPECT_EQ(Listed(first).SortOrder, 1);

  auto missing = store->MoveVaultEntry(424242, 1);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, kNoRows);
}

TEST_F(VaultTest, LockAcceptsOnlyTheExactPassword) {
  EXPECT_FALSE(store->VaultLockEnabled().value());
  EXPECT_FALSE(store->CheckVaultPassword("").value());
  EXPECT_FALSE(store->CheckVaultPassword("что угодно").value());
  EXPECT_EQ(store->SetVaultPassword("").error().message, "пароль не может быть пустым");
  EXPECT_FALSE(store->VaultLockEnabled().value());

  ASSERT_TRUE(store->SetVaultPassword("Пароль-1 "));
  EXPECT_TRUE(store->VaultLockEnabled().value());
  EXPECT_TRUE(store->CheckVaultPassword("Пароль-1 ").value());
  for (const char* wrong : {"Пароль-2 ", "пароль-1 ", "Пароль-1", "Пароль-1  ", ""})
    EXPECT_FALSE(store->CheckVaultPassword(wrong).value()) << wrong;

  const std::string verifier = store->GetKV("vault_pw").value();
  EXPECT_TRUE(std::regex_match(verifier, std::regex("[0-9a-f]{32}:[0-9a-f]{64}"))) << verifier;

  ASSERT_TRUE(store->ClearVaultPassword());
  EXPECT_FALSE(store->VaultLockEnabled().value());
  EXPECT_EQ(store->GetKV("vault_pw").value(), "");
  EXPECT_FALSE(store->CheckVaultPassword("Пароль-1 ").value());
  EXPECT_FALSE(store->CheckVaultPassword("").value());
}

TEST_F(VaultTest, EachLockGetsAFreshSalt) {
  ASSERT_TRUE(store->SetVaultPassword("секрет"));
  const std::string first = store->GetKV("vault_pw").value();
  EXPECT_TRUE(store->CheckVaultPassword("секрет").value());
  ASSERT_TRUE(store->SetVaultPassword("секрет"));
  const std::string second = store->GetKV("vault_pw").value();
  EXPECT_NE(first, second);
  EXPECT_NE(first.substr(0, 32), second.substr(0, 32));
  EXPECT_TRUE(store->CheckVaultPassword("секрет").value());
}

TEST_F(VaultTest, VerifiersOfEarlierVersionsStillVerifyInEitherCase) {
  // Salt 00 01 .. 0f and the password "пароль", derived independently of this code.
  const std::string verifier =
      "000102030405060708090a0b0c0d0e0f:4d5475702898d25de13d46735dcc59519d5cf1d9c7033ca4290ef2e4556b65b7";
  ASSERT_TRUE(store->SetKV("vault_pw", verifier));
  EXPECT_TRUE(store->CheckVaultPassword("пароль").value());
  EXPECT_FALSE(store->CheckVaultPassword("Пароль").value());

  std::string upper = verifier;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_TRUE(store->SetKV("vault_pw", upper));
  EXPECT_TRUE(store->CheckVaultPassword("пароль").value());
}

TEST_F(VaultTest, DamagedVerifiersRefuseEverything) {
  const std::string hash = std::string(64, 'a');
  for (const std::string& bad : {std::string("abc"), "zz:" + hash, "00:" + hash + "0", "00:" + hash.substr(2),
                                 "00:" + hash + ":00", std::string(":")}) {
    ASSERT_TRUE(store->SetKV("vault_pw", bad));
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
  EXPECT_EQ(Int(store->panel(), "SELECT COUNT(*) FROM vault"), 0);
  EXPECT_TRUE(store->ListVault(1)->empty());
  EXPECT_TRUE(store->ListVault(second)->empty());
  EXPECT_FALSE(store->VaultLockEnabled().value());
}

// ---- passwords at rest ----

TEST_F(VaultTest, PasswordsAreEncryptedInTheColumn) {
  const std::string password = "Сложный пароль №1";
  const auto a = Save(Entry("Банк", password));
  const auto b = Save(Entry("Почта", password));
  for (auto id : {a, b}) {
    const std::string column = Column(id);
    EXPECT_TRUE(column.starts_with("velmora:v1:")) << column;
    EXPECT_EQ(column.find(password), std::string::npos);
    EXPECT_EQ(column.find(Base64Encode(password)), std::string::npos);
    EXPECT_EQ(Listed(id).Password, password);
    EXPECT_FALSE(Listed(id).PasswordUnreadable);
  }
  EXPECT_NE(Column(a), Column(b));  // a fresh nonce per value

  // The key never enters either database.
  const std::string key = *keys.key;
  EXPECT_EQ(Int(store->panel(), "SELECT COUNT(*) FROM kv WHERE instr(value, '" + key + "') > 0"), 0);
  EXPECT_EQ(
      Int(store->panel(), "SELECT COUNT(*) FROM kv WHERE instr(value, '" + Base64Encode(key) + "') > 0"), 0);

  // Clearing a readable password stores the empty text.
  VaultEntry cleared = Listed(a);
  cleared.Password = "";
  Save(cleared);
  EXPECT_EQ(Column(a), "");
  EXPECT_EQ(Listed(a).Password, "");
}

TEST_F(VaultTest, APlainPasswordOfAnEarlierVersionListsAndIsEncryptedOnTheNextSave) {
  Exec(store->panel(),
       "INSERT INTO vault(id, profile_id, resource, login, password, sort_order) "
       "VALUES(10, 1, 'Старый', 'user', 'старый пароль', 1)");
  VaultEntry listed = Listed(10);
  EXPECT_EQ(listed.Password, "старый пароль");
  EXPECT_FALSE(listed.PasswordUnreadable);

  listed.Comment = "перенесён";
  ASSERT_EQ(store->SaveVaultEntry(listed).value(), 10);
  EXPECT_TRUE(Column(10).starts_with("velmora:v1:"));
  EXPECT_EQ(Column(10).find("старый пароль"), std::string::npos);
  EXPECT_EQ(Listed(10).Password, "старый пароль");
  EXPECT_EQ(Listed(10).Comment, "перенесён");
}

TEST_F(VaultTest, APasswordUnderAnotherKeyIsNeverLost) {
  const auto id = Save(Entry("Банк", "секрет"));
  const std::string sealed = Column(id);
  keys.key = std::string(32, 'x');  // the data folder moved to another account

  VaultEntry listed = Listed(id);
  EXPECT_TRUE(listed.PasswordUnreadable);
  EXPECT_EQ(listed.Password, "");

  // Saved as listed: the other fields change, the stored password does not.
  listed.Login = "new-login";
  ASSERT_TRUE(store->SaveVaultEntry(listed));
  EXPECT_EQ(Column(id), sealed);
  EXPECT_EQ(Listed(id).Login, "new-login");

  // The same when the flag did not travel back with the entry.
  listed.PasswordUnreadable = false;
  ASSERT_TRUE(store->SaveVaultEntry(listed));
  EXPECT_EQ(Column(id), sealed);

  // The old key back: the password reads again.
  keys.key = std::string(32, 'k');
  EXPECT_EQ(Listed(id).Password, "секрет");

  // A newly typed password replaces it under the current key.
  keys.key = std::string(32, 'x');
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
  for (const std::string& value :
       {damaged, std::string("velmora:v1:не base64"), std::string("velmora:v1:")}) {
    Exec(store->panel(), "UPDATE vault SET password = '" + value + "' WHERE id = " + std::to_string(id));
    VaultEntry listed = Listed(id);
    EXPECT_TRUE(listed.PasswordUnreadable) << value;
    EXPECT_EQ(listed.Password, "");
    ASSERT_TRUE(store->SaveVaultEntry(listed));
    EXPECT_EQ(Column(id), value);
  }
}

TEST_F(VaultTest, WithoutAKeyNoPasswordIsWrittenAtAll) {
  const auto id = Save(Entry("Банк", "секрет"));
  const std::string sealed = Column(id);
  keys.key.reset();

  auto added = store->SaveVaultEntry(Entry("Новый", "пароль"));
  ASSERT_FALSE(added);
  EXPECT_TRUE(added.error().message.starts_with("не удалось зашифровать пароль")) << added.error().message;
  EXPECT_EQ(Int(store->panel(), "SELECT COUNT(*) FROM vault"), 1);

  VaultEntry listed = Listed(id);
  EXPECT_TRUE(listed.PasswordUnreadable);
  listed.Resource = "Банк (изменён)";
  listed.Password = "другой";
  ASSERT_FALSE(store->SaveVaultEntry(listed));
  EXPECT_EQ(Column(id), sealed);
  EXPECT_EQ(Listed(id).Resource, "Банк");

  // Entries without a password, and edits that leave the password alone, still save.
  listed.Password = "";
  ASSERT_TRUE(store->SaveVaultEntry(listed));
  EXPECT_EQ(Column(id), sealed);
  EXPECT_EQ(Listed(id).Resource, "Банк (изменён)");
  EXPECT_TRUE(store->SaveVaultEntry(Entry("Без пароля")));

  // A store without any key source behaves the same.
  ASSERT_TRUE(store->Close());
  auto bare = Store::Open(dir.file("panel.db"), StoreOptions{&clock, nullptr});
  ASSERT_TRUE(bare);
  EXPECT_FALSE((*bare)->SaveVaultEntry(Entry("Новый", "пароль")));
  EXPECT_TRUE((*bare)->ListVault(1)->at(0).PasswordUnreadable);
}

TEST_F(VaultTest, EntriesCrossAsJsonWithTheUnreadableFlagLast) {
  VaultEntry e{1, 2, "r", "l", "p", "c", 3, true};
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
  EXPECT_FALSE(vault_cipher::Decrypt(std::string(32, '\x01'), stored));
}

TEST(VaultCipherTest, RoundTripsAndRefusesChangedValuesAndOtherKeys) {
  const std::string key(32, '\x07');
  for (const std::string& plain : {std::string(""), std::string("a"), std::string("пароль с пробелами "),
                                   std::string(1000, 'z'), std::string("\0x", 2)}) {
    auto sealed = vault_cipher::Encrypt(key, plain);
    ASSERT_TRUE(sealed) << sealed.error().message;
    EXPECT_TRUE(vault_cipher::IsEncrypted(*sealed));
    auto opened = vault_cipher::Decrypt(key, *sealed);
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, plain);
    EXPECT_FALSE(vault_cipher::Decrypt(std::string(32, '\x08'), *sealed));
  }

  const std::string sealed = vault_cipher::Encrypt(key, "секрет").value();
  const auto decoded = Base64Decode(sealed.substr(vault_cipher::kMarker.size()));
  ASSERT_TRUE(decoded);
  const std::string& raw = *decoded;
  EXPECT_EQ(raw.size(), 12u + std::string("секрет").size() + 16u);
  for (std::size_t i = 0; i < raw.size(); ++i) {
    std::string changed = raw;
    changed[i] = static_cast<char>(changed[i] ^ 1);
    EXPECT_FALSE(vault_cipher::Decrypt(key, std::string(vault_cipher::kMarker) + Base64Encode(changed))) << i;
  }
  EXPECT_FALSE(vault_cipher::Decrypt(key, "velmora:v2:" + sealed.substr(vault_cipher::kMarker.size())));
  EXPECT_FALSE(vault_cipher::Encrypt(std::string(16, 'k'), "x"));
  EXPECT_FALSE(vault_cipher::Decrypt(std::string(16, 'k'), sealed));
}

}  // namespace
}  // namespace velmora
