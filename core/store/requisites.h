#pragma once
// The requisites book: companies and their bilingual lines (in requisites.db).

#include <cstdint>
#include <string>

#include "core/base/json.h"
#include "core/base/json_writer.h"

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

// Written directly: the whole book goes to the page on each change.
void WriteJson(JsonWriter& w, const Company& v);
// The company's members alone, inside an object the caller has begun (one that adds more).
void WriteJsonMembers(JsonWriter& w, const Company& v);
void WriteJson(JsonWriter& w, const Requisite& v);
inline void to_json(Json& j, const Company& v) { ToJsonVia(j, v); }
inline void to_json(Json& j, const Requisite& v) { ToJsonVia(j, v); }
Status FromJson(const Json& j, Company& v);
Status FromJson(const Json& j, Requisite& v);

}  // namespace velmora
