#pragma once
// On Linux the browser mode is a program of its own, velmora-serve, installed beside the
// desktop program: the panel then loads neither the HTTP server nor the TLS library it is
// built with, which cost every desktop start about 2.5 MiB and 12 ms. `velmora --serve`
// replaces itself with that program, with the same arguments, so that callers (and the
// process id they hold) see no difference.

namespace velmora::host {

// Replaces the process with velmora-serve from the running program's folder. Returns only
// when that fails, after saying why on the standard error stream: the exit code 1.
int RunServeProgram(const char* const* argv);

}  // namespace velmora::host
