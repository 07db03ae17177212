// The counterparty check: numbers validated as typed, and each register opened with the query
// on the clipboard (or in the address, encoded).

#include <gtest/gtest.h>

#include "tests/core/app/app_fixture.h"

namespace velmora::testing {
namespace {

using Names = std::vector<std::string>;

// Drives the number check and the register calls against fake desktop services, then compares what
// reached the shell and the clipboard. The two helpers read the fakes under their mutexes. Opened
// addresses are drained on reading while the clipboard text stays, so the order of the checks
// within a test matters.
class ChecksTest : public AppTest {
 protected:
  // Swaps in an empty list, so the next call reports just the addresses opened since this one.
  Names Opened() {
    std::lock_guard lock(fake.shell.mu);
    return std::exchange(fake.shell.opened, {});
  }
  std::string Clipboard() {
    std::lock_guard lock(fake.clipboard.mu);
    return fake.clipboard.text;
  }
};

TEST_F(ChecksTest, ValidateNumberTrimsTheBlanksAround) {
  // The last digit is a checksum: the weights 2,4,10,3,5,9,4,6,8 over the first nine digits give
  // 279, and 279 mod 11 is 4.
  EXPECT_EQ(OkCall("ValidateNumber", Json::array({"  1234567894\t"})),
            Json::parse(R"({"valid":true,"partial":false,"kind":"ИНН юрлица","message":""})"));
  // Trimming stops at the ends: the inner blank survives and counts as a non-digit.
  EXPECT_EQ(OkCall("ValidateNumber", Json::array({" 12345 67894 "}))["message"], "только цифры");
  EXPECT_TRUE(OkCall("ValidateNumber", Json::array({"   "}))["partial"].get<bool>());
}

TEST_F(ChecksTest, EgrulOpenPutsTheTrimmedNumberOnTheClipboard) {
  OkCall("EgrulOpen", Json::array({"  1027700132195 "}));
  EXPECT_EQ(Clipboard(), "1027700132195");
  EXPECT_EQ(Opened(), Names{"https://egrul.nalog.ru/"});

  // The first text fails by its check digit alone: 102770013219 mod 11 is 5, not 6.
  for (const char* text : {"1027700132196", "ООО Ромашка", ""}) {
    EXPECT_EQ(ErrCall("EgrulOpen", Json::array({text})), "номер не прошёл проверку") << text;
  }
  // A refused number must not overwrite the copy made by the earlier successful call.
  EXPECT_EQ(Clipboard(), "1027700132195");
  EXPECT_TRUE(Opened().empty());
}

TEST_F(ChecksTest, ListOrgOpenEncodesTheQueryAndLeavesTheClipboard) {
  // Preset so that an unwanted copy would show at the end.
  fake.clipboard.text = "прежнее";
  OkCall("ListOrgOpen", Json::array({" ООО Ромашка "}));
  EXPECT_EQ(Opened(), Names{"https://www.list-org.com/search?type=all&val="
                            "%D0%9E%D0%9E%D0%9E+%D0%A0%D0%BE%D0%BC%D0%B0%D1%88%D0%BA%D0%B0"});
  // Text that would end the query or add a key stays inside the value.
  OkCall("ListOrgOpen", Json::array({"a&type=inn#x"}));
  // Here & becomes %26, = becomes %3D and # becomes %23.
  EXPECT_EQ(Opened(), Names{"https://www.list-org.com/search?type=all&val=a%26type%3Dinn%23x"});
  EXPECT_EQ(Clipboard(), "прежнее");
}

TEST_F(ChecksTest, FsspAndCourtsCopyTheQueryThenOpen) {
  OkCall("FsspOpen", Json::array({" Иванов Иван "}));
  EXPECT_EQ(Clipboard(), "Иванов Иван");
  EXPECT_EQ(Opened(), Names{"https://fssp.gov.ru/iss/ip"});
  OkCall("CourtsOpen", Json::array({"А40-12345/2024"}));
  EXPECT_EQ(Clipboard(), "А40-12345/2024");
  EXPECT_EQ(Opened(), Names{"https://kad.arbitr.ru/"});
}

TEST_F(ChecksTest, BankruptcyOpenOpensTheSearchThenTheOldSite) {
  OkCall("BankruptcyOpen", Json::array({"ООО Ромашка"}));
  EXPECT_EQ(Clipboard(), "ООО Ромашка");
  // The order counts in this comparison. Only the first address carries the query; for the second
  // it is on the clipboard.
  EXPECT_EQ(Opened(), (Names{"https://bankrot.fedresurs.ru/bankrupts?searchString="
                             "%D0%9E%D0%9E%D0%9E+%D0%A0%D0%BE%D0%BC%D0%B0%D1%88%D0%BA%D0%B0",
                             "https://old.bankrot.fedresurs.ru/?attempt=1"}));
}

TEST_F(ChecksTest, BlankQueriesAreRefused) {
  for (const char* op : {"ListOrgOpen", "FsspOpen", "CourtsOpen", "BankruptcyOpen"}) {
    EXPECT_EQ(ErrCall(op, Json::array({" \t "})), "пустой запрос") << op;
  }
  EXPECT_TRUE(Opened().empty());
  EXPECT_EQ(Clipboard(), "");
}

TEST_F(ChecksTest, ShellRefusalIsReturnedAndBankruptcyStillOpensBoth) {
  fake.shell.error = "не удалось открыть \"https://…\" (код 2)";
  EXPECT_EQ(ErrCall("FsspOpen", Json::array({"запрос"})), *fake.shell.error);
  EXPECT_EQ(Clipboard(), "запрос");
  // Drops the address recorded by FsspOpen, so the count below covers BankruptcyOpen alone.
  Opened();
  EXPECT_EQ(ErrCall("BankruptcyOpen", Json::array({"запрос"})), *fake.shell.error);
  // The fake records an address even when it refuses, which shows that the first refusal did not
  // stop the second opening.
  EXPECT_EQ(Opened().size(), 2u);
}

// Every write fails, while reading succeeds with empty text.
class BusyClipboard final : public platform::Clipboard {
 public:
  Status SetText(const std::string&) override { return Fail("буфер обмена занят другим приложением"); }
  Status SetSecretText(const std::string&, std::chrono::milliseconds) override {
    return Fail("буфер обмена занят другим приложением");
  }
  Result<std::string> GetText() override { return std::string(); }
  Status SetFileCopy(const std::string&) override { return Fail("буфер обмена занят другим приложением"); }
};

TEST_F(ChecksTest, ABusyClipboardIsLoggedAndTheRegisterOpensAllTheSame) {
  BusyClipboard busy;
  // Destroys the old app first; plain assignment would build the new one while the old was still
  // alive.
  app.reset();
  app = std::make_unique<App>(
      AppDeps{config, *store, *calendar, *paths,
              platform::Desktop{fake.dialogs, fake.monitors, busy, fake.shell, fake.autostart, fake.windows,
                                fake.folders},
              clock, timing});
  ::testing::internal::CaptureStderr();
  // OkCall expects success, so the failed copy must reach the log and not the caller.
  OkCall("CourtsOpen", Json::array({"А40-1/2024"}));
  OkCall("EgrulOpen", Json::array({"1234567894"}));
  const std::string logged = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(logged.find("ERROR буфер обмена: буфер обмена занят другим приложением"), std::string::npos)
      << logged;
  EXPECT_EQ(Opened(), (Names{"https://kad.arbitr.ru/", "https://egrul.nalog.ru/"}));
  app.reset();  // before the clipboard it holds goes
}

}  // namespace
}  // namespace velmora::testing
