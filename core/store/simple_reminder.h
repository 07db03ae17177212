#pragma once
// Simple reminders: a name and a list of dates, each with its text and times of day.

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/json.h"

namespace velmora {

struct ReminderItem {
  std::string Date;
  std::string Descr;
  std::vector<std::string> Times;
};

struct SimpleReminder {
  std::int64_t ID = 0;
  std::int64_t ProfileID = 0;
  std::string Name;
  std::vector<ReminderItem> Items;
};

void to_json(Json& j, const ReminderItem& v);
void to_json(Json& j, const SimpleReminder& v);
Status FromJson(const Json& j, ReminderItem& v);
Status FromJson(const Json& j, SimpleReminder& v);

}  // namespace velmora
