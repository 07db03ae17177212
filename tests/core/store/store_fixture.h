#pragma once
// A store on a temporary data folder whose clock and vault key the test chooses, with helpers
// for raw SQL (fixtures of old rows, injected faults, reading columns the store never shows).

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/base/clock.h"
#include "core/store/store.h"
#include "tests/support/fake_vault_keys.h"
#include "tests/support/temp_dir.h"

namespace velmora::testing {

inline LocalTime At(int y, unsigned m, unsigned d, int hour = 0, int minute = 0) {
  return {Date{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)}, hour, minute, 0};
}

// Argon2id's least cost: the wrapping is the same, only cheaper to derive.
inline constexpr vault_wrap::KdfParams kFastKdf{1, 8192};

class StoreTest : public ::testing::Test {
 protected:
  explicit StoreTest(LocalTime start = At(2026, 3, 10, 14, 5)) : clock(start) {}

  void SetUp() override {
    auto opened = Store::Open(dir.file("panel.db"), StoreOptions{&clock, &keys, kFastKdf});
    ASSERT_TRUE(opened) << opened.error().message;
    store = std::move(*opened);
  }

  // Raw SQL on a database, bypassing the store's operations; panel.db when none is named.
  static void Exec(Db& db, const std::string& sql) {
    auto st = db.With([&](Conn& c) { return c.Exec(sql); });
    ASSERT_TRUE(st) << sql << ": " << st.error().message;
  }
  static std::int64_t Int(Db& db, const std::string& sql) {
    return db.With([&](Conn& c) { return c.QueryInt(sql); }).value_or(-1);
  }
  static std::string Text(Db& db, const std::string& sql) {
    auto text = db.With([&](Conn& c) -> Result<std::string> {
      auto stmt = c.Query(sql);
      if (!stmt) return Fail(stmt.error());
      auto row = stmt->Step();
      if (!row) return Fail(row.error());
      if (!*row) return Fail(std::string(kNoRows));
      return stmt->Text(0);
    });
    return text ? *text : "<" + text.error().message + ">";
  }
  void Exec(const std::string& sql) { Exec(store->panel(), sql); }
  std::int64_t Count(const std::string& sql) { return Int(store->panel(), sql); }
  std::string Text(const std::string& sql) { return Text(store->panel(), sql); }

  TempDir dir;
  FixedClock clock;
  FakeVaultKeys keys;
  std::unique_ptr<Store> store;
};

}  // namespace velmora::testing
