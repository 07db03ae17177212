#pragma once
// A streaming read of an XML list file into small trees: the elements the caller names as
// records are handed over one at a time, whole, and then dropped, so a list of tens of
// thousands of subjects never sits in memory as one tree.
//
// Thread contract: plain functions without shared state; any thread.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/result.h"

namespace velmora::screening {

struct XmlNode {
  std::string name;
  std::string text;  // the element's own character data, trimmed
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<XmlNode> children;
  int line = 0;

  // The first child of that name, or nullptr.
  [[nodiscard]] const XmlNode* child(std::string_view childName) const;
  // The text of the first child of that name; "" when there is none.
  [[nodiscard]] std::string childText(std::string_view childName) const;
  // The text of the first element of that name at any depth below, in document order.
  [[nodiscard]] std::string findText(std::string_view descendant) const;
  [[nodiscard]] std::string attribute(std::string_view attr) const;
};

// Called for each record element when its end tag is read, with the names of its parent and
// of the document's root. An error stops the parse and is reported with the record's line
// and name.
using RecordFn = std::function<Status(const XmlNode& record, std::string_view parent, std::string_view root)>;

// Parses the document (UTF-8, UTF-16, ISO-8859-1 or windows-1251, as its declaration says).
// Elements named in recordNames are handed to onRecord and left out of the tree returned
// (the root with everything else). Errors: "строка N, элемент «X»: ..." with the parser's
// reason, X being the element open where the parse stopped.
Result<XmlNode> ReadXmlRecords(std::string_view document, const std::vector<std::string>& recordNames,
                               const RecordFn& onRecord);

// The one XML file inside a .zip archive; the bytes unchanged when they are not a .zip.
// Errors: "архив: ..." when the archive cannot be read, holds no XML file or more than one.
Result<std::string> UnpackListFile(std::string bytes);

}  // namespace velmora::screening
