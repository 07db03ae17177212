#pragma once
// The requisites book: companies and their bilingual lines (in requisites.db).

#include <cstdint>
#include <string>

#include "core/base/json.h"

namespace velmora {

struct Company {
  std::int64_t ID = 0;
  std::int64_t ProfileID = 0;
  std::string Name;
  int SortOrder = 0;
};

struct Requisite {
  std::int64_t ID = 0;
  std::int64_t CompanyID = 0;
  std::string NameRu;
  std::string NameEn;
  std::string ValueRu;
  std::string ValueEn;
  int SortOrder = 0;
  bool IsSection = false;
};

void to_json(Json& j, const Company& v);
void to_json(Json& j, const Requisite& v);
Status FromJson(const Json& j, Company& v);
Status FromJson(const Json& j, Requisite& v);

}  // namespace velmora
