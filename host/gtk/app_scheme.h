#pragma once
// Serves the page's own origin, "velmora://app/", from the asset router.

#include <webkit2/webkit2.h>

#include "host/common/asset_router.h"
#include "host/common/worker_pool.h"

namespace velmora::gtk {

// Registers the scheme on `context` and marks it secure. Embedded files are answered on the
// main thread at once; template files ("/tplfile/...") are read on the pool and answered on
// the main thread. An address of another host, or one that does not decode, is answered 404,
// and so is every request while `router` is still null: the host sets it once the App it
// routes to exists, before its main loop runs. The pointer `router` and `pool` outlive every
// view of the context.
void RegisterAppScheme(WebKitWebContext* context, const host::AssetRouter* const& router, host::WorkerPool& pool);

}  // namespace velmora::gtk
