/*
 * Turns each event into one text frame and fans it out to a separate queue per subscriber. Emit
 * appends under the sink's lock and then the stream's, while Next sleeps on the stream's condition
 * variable and drains its queue in one go. Closing is final for a stream: a page that was dropped
 * needs a new one from Subscribe.
 */
#include "host/serve/event_sink.h"

#include <algorithm>
#include <utility>

#include "core/base/json.h"

namespace velmora::serve {

std::optional<std::string> EventStream::Next(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mu_);
  // The predicate also covers frames queued before the wait began, so a notification sent while
  // nobody waited loses nothing.
  cv_.wait_for(lock, timeout, [this] { return closed_ || !frames_.empty(); });
  if (closed_) return std::nullopt;
  std::string out;
  for (auto& frame : frames_) out += frame;
  frames_.clear();
  return out;
}

std::string ServeEventSink::Frame(std::string_view name, const Json& payload) {
  // A line break in the name would end the field early and let the rest pose as other fields.
  std::string cleanName(name);
  std::erase_if(cleanName, [](char c) { return c == '\n' || c == '\r'; });
  Json values = payload;
  // Null becomes [], 5 becomes [5], and [1,2] stays as it is.
  if (values.is_null())
    values = Json::array();
  else if (!values.is_array())
    values = Json::array({payload});
  // The compact dump has no line breaks (they are escaped inside strings), so one data line
  // carries the whole payload.
  return "event: " + cleanName + "\ndata: " + CompactJson(values) + "\n\n";
}

void ServeEventSink::Emit(std::string_view name, const Json& payload) {
  std::lock_guard lock(mu_);
  if (streams_.empty()) return;
  const std::string frame = Frame(name, payload);
  std::erase_if(streams_, [&](const std::shared_ptr<EventStream>& stream) {
    {
      std::lock_guard streamLock(stream->mu_);
      // With a limit of 512, the frame that finds 512 still queued is not added, and the stream
      // loses its backlog too.
      if (stream->frames_.size() < limits_.queuedFrames) {
        stream->frames_.push_back(frame);
        stream->cv_.notify_all();
        return false;
      }
    }
    // Must stay outside the block above: close locks the same non-recursive mutex.
    close(*stream);
    return true;
  });
}

Result<std::shared_ptr<EventStream>> ServeEventSink::Subscribe() {
  std::lock_guard lock(mu_);
  if (!open_) return Fail("сервер останавливается");
  if (streams_.size() >= limits_.streams) return Fail("слишком много открытых потоков событий");
  auto stream = std::make_shared<EventStream>();
  streams_.push_back(stream);
  return stream;
}

void ServeEventSink::Unsubscribe(const std::shared_ptr<EventStream>& stream) {
  {
    std::lock_guard lock(mu_);
    std::erase(streams_, stream);
  }
  // Harmless for a stream that Emit or CloseAll already removed: the erase finds nothing and
  // closing again changes nothing.
  close(*stream);
}

void ServeEventSink::Open() {
  std::lock_guard lock(mu_);
  open_ = true;
}

void ServeEventSink::CloseAll() {
  std::lock_guard lock(mu_);
  open_ = false;
  for (const auto& stream : streams_) close(*stream);
  streams_.clear();
}

std::size_t ServeEventSink::StreamCount() const {
  std::lock_guard lock(mu_);
  return streams_.size();
}

void ServeEventSink::close(EventStream& stream) {
  std::lock_guard lock(stream.mu_);
  stream.closed_ = true;
  stream.frames_.clear();
  stream.cv_.notify_all();
}

}  // namespace velmora::serve
