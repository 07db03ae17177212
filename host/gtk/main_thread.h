#pragma once
// Handing work to the GTK main thread, which alone may touch widgets and the web view.

#include <functional>

namespace velmora::gtk {

// Queues `fn` to run on the main thread (the default main context) and returns at once. Any
// thread may call it; from the main thread itself the function runs on a later turn of the
// loop, never inside the caller. A function still queued when the loop ends never runs.
void PostToMain(std::function<void()> fn);

}  // namespace velmora::gtk
