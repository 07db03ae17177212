#pragma once
// The last answer of a large list, kept item by item with what it was made from. The panel asks
// for the same list again and again (the deadlines each time it is shown) while nothing has
// changed, and after an edit with one item changed. The first kind of call copies the kept text;
// the second writes anew only the items that changed and copies the others' texts.
//
// Two things say what may be reused:
// - the key names everything the whole answer depends on (the database's version, the calendar,
//   the day, the profile). It is taken before the answer is made: a change that lands meanwhile
//   gives the next call a new key, so a whole answer is never kept past a change;
// - each item's text is kept under its id and its revision, a number the database raises with
//   every change of the item's rows, and under a basis: what every item's text depends on
//   besides its rows (the database file the revisions count in, the calendar, the day). The
//   revisions are read before the texts are written, so a text is never older than its revision.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base/json_writer.h"
#include "core/base/result.h"
#include "core/store/db.h"

namespace velmora {

// The texts of some items of a list by id.
using ItemTexts = std::unordered_map<std::int64_t, std::string>;

// Thread contract: any thread; two calls that miss at once both make the answer, and the one
// that ends last is kept.
template <class Key, class Basis>
class KeptList {
 public:
  // The answer kept under `key`, or else a JSON array of the items `revisions()` lists, in its
  // order. An item's text is the kept one when its revision and `basis` are those it was kept
  // under, else it comes from `make(ids, listed, texts)`, a Status: it puts into `texts` the
  // text of each item of `ids` (`listed` items in all) as one JSON value; an item it leaves out
  // has gone since the list was read and is left out. Any failure fails the call and keeps
  // nothing.
  template <class Revisions, class Make>
  Result<JsonText> Get(const Key& key, const Basis& basis, Revisions&& revisions, Make&& make) {
    const std::shared_ptr<const Kept> kept = current();
    if (kept && kept->key == key) return JsonText{kept->text};

    Result<std::vector<RowRevision>> listed = std::forward<Revisions>(revisions)();
    if (!listed) return Fail(listed.error());
    const bool sameBasis = kept && kept->basis == basis;
    const auto keptText = [&](const RowRevision& item) -> std::optional<std::string_view> {
      if (!sameBasis) return std::nullopt;
      const auto it = kept->pieces.find(item.id);
      if (it == kept->pieces.end() || it->second.revision != item.revision) return std::nullopt;
      return std::string_view(kept->text).substr(it->second.offset, it->second.length);
    };

    std::vector<std::int64_t> wanted;
    for (const RowRevision& item : *listed)
      if (!keptText(item)) wanted.push_back(item.id);
    ItemTexts made;
    if (!wanted.empty()) VELMORA_TRY(std::forward<Make>(make)(wanted, listed->size(), made));

    auto next = std::make_shared<Kept>(Kept{key, basis, {}, {}});
    next->text.reserve((kept ? kept->text.size() : 0) + 64);
    next->text += '[';
    next->pieces.reserve(listed->size());
    for (const RowRevision& item : *listed) {
      std::string_view piece;
      if (const auto it = made.find(item.id); it != made.end())
        piece = it->second;
      else if (const auto text = keptText(item))
        piece = *text;
      else
        continue;
      if (next->text.size() > 1) next->text += ',';
      next->pieces.emplace(item.id, Piece{item.revision, next->text.size(), piece.size()});
      next->text += piece;
    }
    next->text += ']';
    JsonText answer{next->text};
    std::lock_guard lock(mu_);
    kept_ = std::move(next);
    return answer;
  }

 private:
  struct Piece {
    std::int64_t revision;
    std::size_t offset, length;  // within the kept text
  };
  struct Kept {
    Key key;
    Basis basis;
    std::string text;
    std::unordered_map<std::int64_t, Piece> pieces;
  };

  std::shared_ptr<const Kept> current() {
    std::lock_guard lock(mu_);
    return kept_;
  }

  std::mutex mu_;
  std::shared_ptr<const Kept> kept_;  // replaced whole, never changed, so readers need no lock
};

}  // namespace velmora
