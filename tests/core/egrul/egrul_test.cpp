// Check digits of ИНН, ОГРН and ОГРНИП, and the registers' addresses.

#include "core/egrul/egrul.h"

#include <gtest/gtest.h>

namespace velmora::egrul {
namespace {

constexpr const char* kBadINN = "контрольная сумма ИНН не сходится";

Validation valid(const char* kind) {
  return {true, false, kind, ""};
}
Validation bad(const char* kind, const char* message) {
  return {false, false, kind, message};
}
Validation partial() {
  return {false, true, "", ""};
}

TEST(Validate, Table) {
  struct Case {
    const char* text;
    Validation want;
  };
  const Case cases[] = {
      // ИНН of a legal entity: the check digit, also when the sum leaves 10 (digit 0).
      {"1234567894", valid("ИНН юрлица")},
      {"1234567895", bad("ИНН юрлица", kBadINN)},
      {"7707083893", valid("ИНН юрлица")},
      {"1000000010", valid("ИНН юрлица")},
      {"1000000011", bad("ИНН юрлица", kBadINN)},
      // 12-digit ИНН: each of the two check digits on its own, and the remainder-10 cases.
      {"123456789047", valid("ИНН ИП/физлица")},
      {"123456789048", bad("ИНН ИП/физлица", kBadINN)},
      {"123456789057", bad("ИНН ИП/физлица", kBadINN)},
      {"100000001102", valid("ИНН ИП/физлица")},
      {"100000000780", valid("ИНН ИП/физлица")},
      {"100000000781", bad("ИНН ИП/физлица", kBadINN)},
      // ОГРН (mod 11) and ОГРНИП (mod 13), with remainders of 10 and above.
      {"1234567890127", valid("ОГРН")},
      {"1234567890128", bad("ОГРН", "контрольная цифра ОГРН не сходится")},
      {"1027700132195", valid("ОГРН")},
      {"1027700000020", valid("ОГРН")},
      {"123456789012343", valid("ОГРНИП")},
      {"123456789012344", bad("ОГРНИП", "контрольная цифра ОГРНИП не сходится")},
      {"304770000000020", valid("ОГРНИП")},
      // Each length takes its own modulus: these digits would pass under the other one.
      {"1234567890121", bad("ОГРН", "контрольная цифра ОГРН не сходится")},
      {"123456789012348", bad("ОГРНИП", "контрольная цифра ОГРНИП не сходится")},
      // Lengths that fit no kind.
      {"", partial()},
      {"1234567", partial()},
      {"12345678901", partial()},
      {"12345678901234", partial()},
      {"1234567890123456", bad("", "длина не соответствует ИНН/ОГРН")},
      {"12345678901234567890", bad("", "длина не соответствует ИНН/ОГРН")},
      // Anything but ASCII digits, whatever the length.
      {"12345 67894", bad("", "только цифры")},
      {" 1234567894", bad("", "только цифры")},
      {"1234567894 ", bad("", "только цифры")},
      {"123-456-789", bad("", "только цифры")},
      {"12345678Ж4", bad("", "только цифры")},
      {"ООО Ромашка", bad("", "только цифры")},
      {"１２３４５６７８９４", bad("", "только цифры")},  // full-width digits
      {"+7", bad("", "только цифры")},
  };
  for (const Case& c : cases) EXPECT_EQ(Validate(c.text), c.want) << c.text;
}

TEST(Validate, CheckFunctionsAgreeWithValidate) {
  EXPECT_TRUE(checkINN12("123456789047"));
  EXPECT_FALSE(checkINN12("123456789147"));
  EXPECT_TRUE(checkOGRN("1234567890127", 11));
  EXPECT_TRUE(checkOGRN("123456789012343", 13));
  // The largest ОГРНИП body, 14 nines, stays within 64 bits: 99999999999999 mod 13 = 8.
  EXPECT_TRUE(checkOGRN("999999999999998", 13));
}

TEST(Validate, JsonKeys) {
  EXPECT_EQ(
      Json(Validation{false, false, "ОГРН", "контрольная цифра ОГРН не сходится"}).dump(),
      R"({"valid":false,"partial":false,"kind":"ОГРН","message":"контрольная цифра ОГРН не сходится"})");
}

TEST(FormEncode, HtmlFormQueryComponent) {
  EXPECT_EQ(FormEncode("AZaz09-_.~"), "AZaz09-_.~");
  EXPECT_EQ(FormEncode("ООО Ромашка"), "%D0%9E%D0%9E%D0%9E+%D0%A0%D0%BE%D0%BC%D0%B0%D1%88%D0%BA%D0%B0");
  // Characters that would change the address are encoded, never passed through.
  EXPECT_EQ(FormEncode("a&b=c?d#e/f+g%h\"'<>"), "a%26b%3Dc%3Fd%23e%2Ff%2Bg%25h%22%27%3C%3E");
  EXPECT_EQ(FormEncode("\r\n\t"), "%0D%0A%09");
  EXPECT_EQ(FormEncode(""), "");
}

TEST(Addresses, PathsAndQueries) {
  const RegisterHosts hosts;
  EXPECT_EQ(EgrulAddress(hosts), "https://egrul.nalog.ru/");
  EXPECT_EQ(ListOrgAddress(hosts, "Рога и копыта"),
            "https://www.list-org.com/search?type=all&val=%D0%A0%D0%BE%D0%B3%D0%B0+%D0%B8+"
            "%D0%BA%D0%BE%D0%BF%D1%8B%D1%82%D0%B0");
  EXPECT_EQ(FsspAddress(hosts), "https://fssp.gov.ru/iss/ip");
  EXPECT_EQ(CourtsAddress(hosts), "https://kad.arbitr.ru/");
  EXPECT_EQ(BankruptcySearchAddress(hosts, "a&attempt=2"),
            "https://bankrot.fedresurs.ru/bankrupts?searchString=a%26attempt%3D2");
  EXPECT_EQ(BankruptcyOldAddress(hosts), "https://old.bankrot.fedresurs.ru/?attempt=1");

  RegisterHosts local;
  local.ListOrg = "directory.test";
  EXPECT_EQ(ListOrgAddress(local, "x"), "https://directory.test/search?type=all&val=x");
}

}  // namespace
}  // namespace velmora::egrul
