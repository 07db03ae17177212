/*
 * Classifies a typed number by its length, verifies its check digits, and builds the https
 * addresses of the registers. Validate is the entry for numbers: it turns away anything but ASCII
 * digits first, and the check functions rely on that because they convert characters without
 * testing them. The address functions join a host with a fixed path and put a query through
 * FormEncode before it is appended. Nothing is kept between calls.
 */
#include "core/egrul/egrul.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

namespace velmora::egrul {

namespace {

int digit(char c) {
  return c - '0';
}

// (Σ weight·digit mod 11) mod 10: the check digit of the ИНН scheme.
int innCheck(std::string_view digits, std::span<const int> weights) {
  int sum = 0;
  for (std::size_t i = 0; i < weights.size(); ++i) sum += weights[i] * digit(digits[i]);
  // A remainder of 10 does not fit in one digit, so the final mod 10 turns it into 0.
  return sum % 11 % 10;
}

bool checkINN10(std::string_view d) {
  static constexpr std::array<int, 9> kWeights{2, 4, 10, 3, 5, 9, 4, 6, 8};
  // Nine weights stop the sum before the tenth digit, the one compared. For 123456789 the sum is
  // 279 and 279 mod 11 is 4, so 1234567894 passes.
  return innCheck(d, kWeights) == digit(d[9]);
}

Validation invalid(std::string kind, std::string message) {
  return {false, false, std::move(kind), std::move(message)};
}

std::string https(const std::string& host, std::string_view pathAndQuery) {
  return "https://" + host + std::string(pathAndQuery);
}

}  // namespace

void to_json(Json& j, const Validation& v) {
  j = Json{{"valid", v.Valid}, {"partial", v.Partial}, {"kind", v.Kind}, {"message", v.Message}};
}

bool checkINN12(std::string_view d) {
  static constexpr std::array<int, 10> kFirst{7, 2, 4, 10, 3, 5, 9, 4, 6, 8};
  static constexpr std::array<int, 11> kSecond{3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8};
  // The second sum has eleven weights and so takes in d[10]: the first check digit is itself
  // covered by the second.
  return innCheck(d, kFirst) == digit(d[10]) && innCheck(d, kSecond) == digit(d[11]);
}

// Needs at least one digit. With modulus 11, 1000000000000 passes: 100000000000 mod 11 is 10,
// which mod 10 makes 0, the last digit.
bool checkOGRN(std::string_view d, unsigned modulus) {
  // At most 14 digits before the check digit: the number fits in 64 bits.
  std::uint64_t n = 0;
  for (char c : d.substr(0, d.size() - 1)) n = n * 10 + static_cast<std::uint64_t>(digit(c));
  return static_cast<int>(n % modulus % 10) == digit(d.back());
}

Validation Validate(std::string_view text) {
  // A byte outside '0'–'9' belongs to a character that is not an ASCII digit, so checking
  // bytes is checking characters.
  if (!std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
    return invalid("", "только цифры");
  switch (text.size()) {
    case 10:
      if (checkINN10(text)) return {true, false, "ИНН юрлица", ""};
      return invalid("ИНН юрлица", "контрольная сумма ИНН не сходится");
    case 12:
      if (checkINN12(text)) return {true, false, "ИНН ИП/физлица", ""};
      return invalid("ИНН ИП/физлица", "контрольная сумма ИНН не сходится");
    case 13:
      if (checkOGRN(text, 11)) return {true, false, "ОГРН", ""};
      return invalid("ОГРН", "контрольная цифра ОГРН не сходится");
    case 15:
      if (checkOGRN(text, 13)) return {true, false, "ОГРНИП", ""};
      return invalid("ОГРНИП", "контрольная цифра ОГРНИП не сходится");
    default:
      // Up to 14 digits, more typing can still reach a checkable length, so 0, 11 or 14 digits
      // count as partial; from 16 on it cannot.
      if (text.size() >= 16) return invalid("", "длина не соответствует ИНН/ОГРН");
      return {false, true, "", ""};
  }
}

std::string FormEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char c : text) {
    // Where char is signed, a byte above 0x7F would be negative and index outside kHex. "И" is the
    // bytes D0 98 and becomes "%D0%98".
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
        byte == '-' || byte == '_' || byte == '.' || byte == '~') {
      out += c;
    } else if (byte == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

std::string EgrulAddress(const RegisterHosts& hosts) {
  return https(hosts.Egrul, "/");
}

std::string ListOrgAddress(const RegisterHosts& hosts, std::string_view query) {
  return https(hosts.ListOrg, "/search?type=all&val=" + FormEncode(query));
}

std::string FsspAddress(const RegisterHosts& hosts) {
  return https(hosts.Fssp, "/iss/ip");
}

std::string CourtsAddress(const RegisterHosts& hosts) {
  return https(hosts.Courts, "/");
}

std::string BankruptcySearchAddress(const RegisterHosts& hosts, std::string_view query) {
  return https(hosts.Bankruptcy, "/bankrupts?searchString=" + FormEncode(query));
}

std::string BankruptcyOldAddress(const RegisterHosts& hosts) {
  return https(hosts.BankruptcyOld, "/?attempt=1");
}

}  // namespace velmora::egrul
