#pragma once
// The one-time conversion of legacy rules (a period, a reminder buffer, a check and an
// optional report) into repeating deadline tracks.

#include "core/base/result.h"
#include "core/store/store.h"

namespace velmora {

// Converts every rule of every profile into a repeating track, once per database (marked by
// the key "rules_to_tracks" = "1"). All tracks and the marker are written in one transaction,
// so a failed conversion leaves nothing behind and runs again in full at the next start. The
// rules themselves stay. Called by start-up on the main thread; returns the first error.
Status MigrateRulesToTracks(Store& store);

// The track a rule becomes (not saved).
Track TrackFromRule(const Rule& rule);

}  // namespace velmora
