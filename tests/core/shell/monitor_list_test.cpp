// The monitor list of the settings: labels, the primary monitor, per-monitor work areas.

#include <gtest/gtest.h>

#include "core/shell/monitor_list.h"

namespace velmora::shell {
namespace {

using platform::Monitor;
using platform::Rect;

TEST(MonitorList, LabelsCountInListOrderAndMarkThePrimary) {
  std::vector<Monitor> monitors{{"DP-1", "", false, {}, {0, 0, 2560, 1440}},
                                {"HDMI-1", "", true, {}, {2560, 0, 4480, 1080}}};
  LabelMonitors(monitors);
  EXPECT_EQ(monitors[0].Label, "Монитор 1 — 2560×1440");
  EXPECT_EQ(monitors[1].Label, "Монитор 2 — 1920×1080 (основной)");
}

TEST(MonitorList, TheFirstMonitorIsPrimaryWhenTheDesktopNamesNone) {
  std::vector<Monitor> none{{"A", "", false, {}, {}}, {"B", "", false, {}, {}}};
  EnsurePrimary(none);
  EXPECT_TRUE(none[0].Primary);
  EXPECT_FALSE(none[1].Primary);

  std::vector<Monitor> second{{"A", "", false, {}, {}}, {"B", "", true, {}, {}}};
  EnsurePrimary(second);
  EXPECT_FALSE(second[0].Primary);
  EXPECT_TRUE(second[1].Primary);

  std::vector<Monitor> empty;
  EnsurePrimary(empty);
  EXPECT_TRUE(empty.empty());
}

TEST(MonitorList, WorkAreaIsTheDesktopsWorkAreaOnEachMonitor) {
  // A task bar 40 pixels high along the bottom of a desktop of two monitors side by side.
  const Rect desktopWork{0, 0, 3840, 1040};
  EXPECT_EQ(WorkOnMonitor(desktopWork, {0, 0, 1920, 1080}), (Rect{0, 0, 1920, 1040}));
  EXPECT_EQ(WorkOnMonitor(desktopWork, {1920, 0, 3840, 1080}), (Rect{1920, 0, 3840, 1040}));
  // A monitor the work area does not reach keeps its whole area.
  EXPECT_EQ(WorkOnMonitor(desktopWork, {3840, 0, 5760, 1080}), (Rect{3840, 0, 5760, 1080}));
}

}  // namespace
}  // namespace velmora::shell
