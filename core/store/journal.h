#pragma once
// Legacy rules (read once, by the migration to tracks) and the journal of completed steps.

#include <cstdint>
#include <string>

#include "core/base/json.h"

namespace velmora {

struct Rule {
  std::int64_t ID = 0;
  std::int64_t ProfileID = 0;
  std::string Name;
  int PeriodMonths = 0;
  int BufferDays = 0;
  std::string NotifyTime;
  std::string Stage1Text;
  bool Stage2Enabled = false;
  int Stage2Workdays = 0;
  std::string Stage2Text;
  std::string CreatedAt;
};

struct JournalEntry {
  std::int64_t ID = 0;
  std::int64_t ProfileID = 0;
  std::int64_t RuleID = 0;  // the track (or, in old rows, the rule); NULL reads as 0
  std::string RuleName;
  std::string Event;
  std::string FactDate;
  std::string PressedAt;
};

void to_json(Json& j, const JournalEntry& v);
Status FromJson(const Json& j, JournalEntry& v);

}  // namespace velmora
