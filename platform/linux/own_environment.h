#pragma once
// Variables the panel sets for itself and the libraries it loads: GTK, WebKit, and the web
// processes WebKit starts, which inherit them. The programs the panel starts (spawn.h) do not:
// a browser or file manager started from a tile runs as the user's environment has it, not
// with the panel's WebKit and GTK settings.

#include <vector>

namespace velmora::linux_platform {

// Sets the variable for this process unless it is set already: a value the user gave wins,
// and is passed on to started programs like any other. Call at start-up, before other threads
// exist.
void SetOwnVariable(const char* name, const char* value);

// The environment for a started program ("NAME=value" entries, then a null): this process's,
// without the variables SetOwnVariable set. Valid until the environment changes.
std::vector<char*> StartedProgramEnvironment();

}  // namespace velmora::linux_platform
