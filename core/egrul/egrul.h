#pragma once
// Counterparty checks: the check digits of Russian taxpayer (ИНН) and state registration
// (ОГРН, ОГРНИП) numbers, and the addresses of the public registers the officer searches.
// Pure functions without state; any thread.

#include <string>
#include <string_view>

#include "core/base/json.h"

namespace velmora::egrul {

// What a typed number is and whether its check digits hold.
struct Validation {
  bool Valid = false;    // a complete number with correct check digits
  bool Partial = false;  // digits only, not (yet) of a checkable length; also the empty text
  std::string Kind;  // "ИНН юрлица", "ИНН ИП/физлица", "ОГРН", "ОГРНИП"; "" when no length fits
  std::string Message;  // why it is not valid; "" when valid or partial
  friend bool operator==(const Validation&, const Validation&) = default;
};
void to_json(Json& j, const Validation& v);

// Examines the text as it is (no trimming): digits only, then the kind by length and its
// check digits.
Validation Validate(std::string_view text);

// The two check digits of a 12-digit ИНН (digits only, length 12).
bool checkINN12(std::string_view digits);
// The last digit of an ОГРН (modulus 11, 13 digits) or ОГРНИП (modulus 13, 15 digits).
bool checkOGRN(std::string_view digits, unsigned modulus);

// The query-component encoding of HTML form data: A–Z, a–z, 0–9 and "-", "_", ".", "~" stay,
// a blank becomes "+", every other byte of the UTF-8 text becomes "%" and two upper-case
// hexadecimal digits.
std::string FormEncode(std::string_view text);

// The hosts of the registers (all reached over https).
struct RegisterHosts {
  std::string Egrul = "egrul.nalog.ru";                    // the tax service's register search
  std::string ListOrg = "www.list-org.com";                // the company directory
  std::string Fssp = "fssp.gov.ru";                        // the bailiffs' enforcement database
  std::string Courts = "kad.arbitr.ru";                    // the arbitration courts' case index
  std::string Bankruptcy = "bankrot.fedresurs.ru";         // the bankruptcy register
  std::string BankruptcyOld = "old.bankrot.fedresurs.ru";  // its previous site
};

// The addresses to open; a query is always passed through FormEncode.
std::string EgrulAddress(const RegisterHosts& hosts);
std::string ListOrgAddress(const RegisterHosts& hosts, std::string_view query);
std::string FsspAddress(const RegisterHosts& hosts);
std::string CourtsAddress(const RegisterHosts& hosts);
std::string BankruptcySearchAddress(const RegisterHosts& hosts, std::string_view query);
std::string BankruptcyOldAddress(const RegisterHosts& hosts);

}  // namespace velmora::egrul
