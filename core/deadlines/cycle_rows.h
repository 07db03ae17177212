#pragma once
// The per-step rows of open cycles, loaded once and looked up by (cycle, position): the bulk
// readers (the due scan, the states of a list of tracks) use this instead of one query per
// cycle.

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/store/track.h"

namespace velmora::deadlines {

class CycleRows {
 public:
  // Rows in the store's order (cycle, position, row id); of two rows with the same cycle and
  // position the first counts, as it does for Store::GetCycleStep.
  explicit CycleRows(std::vector<CycleStep> rows) {
    for (auto& row : rows) rows_.try_emplace({row.CycleID, row.Ord}, std::move(row));
  }

  // The row, or nullptr when the cycle never reached the position.
  [[nodiscard]] const CycleStep* Find(std::int64_t cycleId, int ord) const {
    const auto it = rows_.find({cycleId, ord});
    return it == rows_.end() ? nullptr : &it->second;
  }

 private:
  struct keyHash {
    std::size_t operator()(const std::pair<std::int64_t, int>& k) const noexcept {
      return std::hash<std::int64_t>{}(k.first * 31 + k.second);
    }
  };
  std::unordered_map<std::pair<std::int64_t, int>, CycleStep, keyHash> rows_;
};

}  // namespace velmora::deadlines
