// A core file that breaks the layering, for the include check's own test; never compiled.
#include "core/base/result.h"
  #  include <gtk/gtk.h>
#include "platform/linux/spawn.h"
