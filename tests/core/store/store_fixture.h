#pragma once
// A store on a temporary data folder whose clock the test sets, with helpers for raw SQL
// (fixtures of old rows, injected faults, counting rows).

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "core/base/clock.h"
#include "core/store/store.h"
#include "tests/support/temp_dir.h"

namespace velmora::testing {

inline LocalTime At(int y, unsigned m, unsigned d, int hour = 0, int minute = 0) {
  return {Date{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)}, hour, minute, 0};
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Store::Open(dir.file("panel.db"), {.clock = &clock});
    ASSERT_TRUE(opened) << opened.error().message;
    store = std::move(*opened);
  }

  // Runs SQL on panel.db; fails the test on an error.
  void Exec(const std::string& sql) {
    auto st = store->panel().With([&](Conn& c) { return c.Exec(sql); });
    ASSERT_TRUE(st) << sql << ": " << st.error().message;
  }
  std::int64_t Count(const std::string& sql) {
    return store->panel().With([&](Conn& c) { return c.QueryInt(sql); }).value_or(-1);
  }
  std::string Text(const std::string& sql) {
    auto text = store->panel().With([&](Conn& c) -> Result<std::string> {
      auto stmt = c.Query(sql);
      if (!stmt) return Fail(stmt.error());
      auto row = stmt->Step();
      if (!row) return Fail(row.error());
      if (!*row) return Fail(std::string(kNoRows));
      return stmt->Text(0);
    });
    return text ? *text : "<" + text.error().message + ">";
  }

  TempDir dir;
  FixedClock clock{At(2026, 3, 10, 14, 5)};
  std::unique_ptr<Store> store;
};

}  // namespace velmora::testing
