#pragma once
// The browser-mode run of the program: serve the page until the user stops it.

#include <cstdio>

#include "core/app/bridge.h"
#include "host/common/asset_router.h"
#include "host/serve/event_sink.h"
#include "host/serve/server.h"

namespace velmora::serve {

// Blocks SIGINT and SIGTERM in the calling thread, and so in every thread it creates later,
// so that RunServe alone receives them (through sigwait). Call it on the main thread before
// any other thread is started; RunServe calls it too. (Nothing to do on Windows, where the
// console's Ctrl+C reaches a handler of RunServe's.)
void BlockStopSignals();

// Ends RunServe's wait as the user's Ctrl+C does (the page's "quit"). Any thread.
void RequestStop();

// Generates the run's token, starts the server, writes exactly one line to `out`,
// "http://127.0.0.1:PORT/?token=TOKEN", and blocks until SIGINT or SIGTERM arrives (on
// Windows Ctrl+C, Ctrl+Break or the console closing) or RequestStop is called; then stops
// the server and returns 0. When the server cannot start, writes the reason to stderr and
// returns 1. Called on the main thread; `ops`, `assets` and `events` outlive the call.
int RunServe(const ServeOptions& options, OperationTable& ops, const host::AssetRouter& assets,
             ServeEventSink& events, std::FILE* out = stdout);

}  // namespace velmora::serve
