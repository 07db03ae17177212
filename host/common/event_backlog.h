#pragma once
// The core's events on their way to a page that may not have loaded yet, as both desktop
// hosts keep them: an event sent before the page has loaded (at start, or while a new page
// loads) waits, and all waiting ones go, in the order they were sent, once it has.

#include <cstddef>
#include <deque>
#include <utility>

namespace velmora::host {

// Events kept for a page that has not loaded yet.
inline constexpr std::size_t kMaxWaitingEvents = 256;

// Thread contract: used on the host's GUI thread only.
template <class Message>
class EventBacklog {
 public:
  // Whether an event may go to the page now.
  [[nodiscard]] bool ready() const { return ready_; }
  // Keeps an event that may not go yet. A page that never loads must not make the queue grow
  // without end: the newest kMaxWaitingEvents (the latest state of what they carry) are kept.
  // A note the scheduler raises at start is marked announced at once and not raised again
  // that day: dropping its event would lose it.
  void Keep(Message message) {
    if (waiting_.size() >= kMaxWaitingEvents) waiting_.pop_front();
    waiting_.push_back(std::move(message));
  }
  // A new page begins to load: events wait from now on.
  void Loading() { ready_ = false; }
  // The page has loaded: the events kept, oldest first, to be delivered ahead of any sent
  // from now on.
  std::deque<Message> Loaded() {
    ready_ = true;
    return std::exchange(waiting_, {});
  }
  void Clear() { waiting_.clear(); }

 private:
  bool ready_ = false;
  std::deque<Message> waiting_;
};

}  // namespace velmora::host
