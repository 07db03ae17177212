// The positional JSON arguments of a bridge call, as any page (or any local client in browser
// mode) may send them: decoding into each parameter type the operations take never throws nor
// crashes, a refused call never reaches the method, and an accepted one reaches it once.

#include <cstdint>
#include <string>
#include <vector>

#include "core/app/binding.h"
#include "core/config/config.h"
#include "core/store/records.h"
#include "core/store/requisites.h"
#include "core/store/simple_reminder.h"
#include "core/store/track.h"
#include "core/store/vault.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using namespace velmora;

// One method per shape of parameters the operation table binds; each counts its calls.
struct Probe {
  int calls = 0;
  Status Plain(std::int64_t, const std::string&, int, bool) { return ++calls, Ok(); }
  Result<std::int64_t> SaveTrack(Track) { return ++calls, 1; }
  std::vector<std::string> PreviewTrack(const Track&) { return ++calls, std::vector<std::string>{}; }
  Status SaveDoc(Doc) { return ++calls, Ok(); }
  Status SetDocChecklist(std::int64_t, const std::vector<ChecklistItem>&) { return ++calls, Ok(); }
  Status SaveReminder(SimpleReminder) { return ++calls, Ok(); }
  Status SaveRequisite(const Requisite&) { return ++calls, Ok(); }
  Status Reorder(const std::vector<std::int64_t>&) { return ++calls, Ok(); }
  Status SetTabOrder(const std::vector<std::string>&) { return ++calls, Ok(); }
  Status SaveVaultEntry(VaultEntry) { return ++calls, Ok(); }
  Status SaveSettings(config::Settings) { return ++calls, Ok(); }
  void UpdateNotifyHeight(int) { ++calls; }
  Result<Json> Echo(Json value) { return ++calls, value; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto args = ParseJson(fuzz::Text(data, size));
  if (!args) return 0;
  Probe probe;
  const std::vector<OperationFn> ops{
      Bind(probe, &Probe::Plain),         Bind(probe, &Probe::SaveTrack),
      Bind(probe, &Probe::PreviewTrack),  Bind(probe, &Probe::SaveDoc),
      Bind(probe, &Probe::SetDocChecklist), Bind(probe, &Probe::SaveReminder),
      Bind(probe, &Probe::SaveRequisite), Bind(probe, &Probe::Reorder),
      Bind(probe, &Probe::SetTabOrder),   Bind(probe, &Probe::SaveVaultEntry),
      Bind(probe, &Probe::SaveSettings),  Bind(probe, &Probe::UpdateNotifyHeight),
      Bind(probe, &Probe::Echo),
  };
  for (const OperationFn& op : ops) {
    const int before = probe.calls;
    const Result<Json> result = op(*args);
    FUZZ_CHECK(probe.calls == before + (result ? 1 : 0));
    if (!result) FUZZ_CHECK(!result.error().message.empty());
  }
  return 0;
}
