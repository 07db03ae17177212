#pragma once
// The check journal as a CSV file for an audit: one line per candidate (one per check that
// found nothing), with the officer's decision and comment.

#include <string>
#include <vector>

#include "core/screening/records.h"

namespace velmora::screening {

// Byte order mark, header and lines ended by CR LF; cells through CsvCell.
std::string JournalCsv(const std::vector<CheckRecord>& checks);

// How the page and the file name where a check came from.
std::string SourceLabel(const std::string& source);

}  // namespace velmora::screening
