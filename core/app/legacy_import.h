#pragma once
// One-time conversions of what older versions kept outside the database, run at every start
// and doing nothing after their first success.

#include "core/config/config.h"
#include "core/store/store.h"

namespace velmora {

// Puts the configuration's seed folders, sites and actions into tiles of the first profile
// (once per data folder, marked by "tiles_imported"), and turns an old notepad text (the key
// "notepad") into a note titled "Черновик". Failures are silent; what failed is tried again
// at the next start. Called by start-up before the App exists.
void importLegacyData(const config::Config& config, Store& store);

}  // namespace velmora
