/*
 * Works out where the panel window goes and hands the rectangle to the native window. PanelBounds
 * and NotifyBounds both read the work area, the side and the DPI scale, pass them through the
 * geometry functions and end in apply. The lock covers only the stored monitor and side, so no
 * native call runs under it. FindWindow polls for the native window by title and wraps the one it
 * finds.
 */
#include "core/app/window.h"

#include <thread>

#include "core/base/text.h"

namespace velmora {

Window::Window(std::unique_ptr<platform::PanelWindow> native, platform::Monitors& monitors)
    : native_(std::move(native)), monitors_(monitors) {}

void Window::SetPlacement(const std::string& monitorID, std::string_view side) {
  std::lock_guard lock(mu_);
  monitorID_ = monitorID;
  side_ = NormalSide(side);
}

std::pair<std::string, std::string> Window::placement() const {
  std::lock_guard lock(mu_);
  return {monitorID_, side_.empty() ? "right" : side_};
}

std::string Window::Side() const { return placement().second; }

platform::Rect Window::WorkRect() {
  // A copy of the id, so the lock is already released while the monitors are enumerated.
  const std::string id = placement().first;
  if (auto work = WorkAreaOf(monitors_.EnumMonitors(), id)) return *work;
  return monitors_.WorkArea();
}

double Window::DPIScale() { return ScaleForDpi(native_->Dpi()); }

void Window::ApplyToolWindowStyle() { native_->ApplyToolWindowStyle(); }

void Window::PanelBounds(int width) { apply(PanelBoundsIn(WorkRect(), Side(), DPIScale(), width)); }

void Window::NotifyBounds(int width, int height) {
  apply(NotifyBoundsIn(WorkRect(), Side(), DPIScale(), width, height));
}

void Window::ShowNoActivate() { native_->ShowNoActivate(); }

void Window::Hide() { native_->Hide(); }

bool Window::IsVisible() { return native_->IsVisible(); }

void Window::apply(const Bounds& b) { native_->SetBoundsTopmost(b.x, b.y, b.w, b.h); }

Result<std::unique_ptr<Window>> FindWindow(platform::WindowFinder& finder, platform::Monitors& monitors,
                                           std::string_view title, std::chrono::milliseconds timeout,
                                           std::chrono::milliseconds poll, std::stop_token stop) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (auto native = finder.Find(title)) return std::make_unique<Window>(std::move(native), monitors);
    // Tested after the lookup, so a zero timeout or a stop requested beforehand still gets one
    // attempt. The last sleep may run past the deadline by up to one poll.
    if (std::chrono::steady_clock::now() > deadline || stop.stop_requested()) break;
    // A plain sleep: the lookup polls anyway, so a stop is seen within one poll (see
    // core/base/stop_wait.h for why no wait on the stop token).
    std::this_thread::sleep_for(poll);
  }
  return Fail("окно " + Quote(title) + " не найдено");
}

}  // namespace velmora
