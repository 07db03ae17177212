/*
 * Plain value types, each paired with a to_json overload and a FromJson overload that fills a
 * caller's object and reports the outcome as a Status. Tile, Note, Template and Doc carry their
 * own ID and the ProfileID of their owner. A Doc holds its ChecklistItem values directly, so they
 * are copied and destroyed with it and have no ID of their own.
 */
#pragma once
// Small per-profile records: quick-access tiles, notes, document templates and awaited
// documents with their checklists.

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/json.h"

namespace velmora {

struct Tile {
  std::int64_t ID = 0;
  std::int64_t ProfileID = 0;
  std::string Kind;  // "folder", "site" or "action"
  std::string Name;
  std::string Target;
};

struct Note {
  std::int64_t ID = 0;
  std::int64_t ProfileID = 0;
  std::string Title;
  std::string Content;
  std::string UpdatedAt;
};

struct Template {
  std::int64_t ID = 0;
  std::int64_t ProfileID = 0;
  std::string Name;
  std::string File;
  std::string AddedAt;
};

struct ChecklistItem {
  std::string Text;
  bool Done = false;
};

// Received and ReceivedAt are independent members: the type does not keep them in step.
struct Doc {
  std::int64_t ID = 0;
  std::int64_t ProfileID = 0;
  std::string RequestDate;
  std::string Title;
  std::string Descr;
  bool Received = false;
  std::string ReceivedAt;
  std::vector<ChecklistItem> Checklist;
};

void to_json(Json& j, const Tile& v);
void to_json(Json& j, const Note& v);
void to_json(Json& j, const Template& v);
void to_json(Json& j, const ChecklistItem& v);
void to_json(Json& j, const Doc& v);
Status FromJson(const Json& j, Tile& v);
Status FromJson(const Json& j, Note& v);
Status FromJson(const Json& j, Template& v);
Status FromJson(const Json& j, ChecklistItem& v);
Status FromJson(const Json& j, Doc& v);

}  // namespace velmora
