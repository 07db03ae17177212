#pragma once
// What a host (the desktop window or the loopback browser mode) needs from the core: the
// bound operations, called by name with positional JSON arguments; the named events the core
// sends to the page; and the template files served under "/tplfile/".

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/json.h"
#include "core/base/result.h"

namespace velmora {

// Thread contract: Call may run on any thread, many at once; it may block on the store or the
// network and must never be called on the GTK main thread.
class OperationTable {
 public:
  virtual ~OperationTable() = default;
  // Calls the operation `op` with `args` (a JSON array). On success the result as compact JSON
  // text, as the page receives it ("null" for an operation without one); on failure the text
  // the page shows. An unknown name, a wrong count or JSON type of arguments is a failure and
  // changes nothing. Text, not a Json value: the largest results are written straight to
  // text (JsonWriter), and the hosts only wrap it.
  virtual Result<std::string> Call(std::string_view op, const Json& args) = 0;
  // Every bound name, in catalogue order (the page's app() object is built from this list).
  [[nodiscard]] virtual std::vector<std::string> OperationNames() const = 0;
};

// Receives the core's events. Thread contract: Emit is called from any thread, must not block
// for long and must not call back into the App.
class EventSink {
 public:
  virtual ~EventSink() = default;
  // `payload` is a JSON array of the event's values (empty for most events).
  virtual void Emit(std::string_view name, const Json& payload) = 0;
};

// A file answered to the page (the "/tplfile/" server).
struct ServedFile {
  ServedFile() = default;
  ServedFile(int code, std::string type, std::string content, std::string downloadName = {})
      : status(code), contentType(std::move(type)), body(std::move(content)), attachmentName(std::move(downloadName)) {}

  int status = 200;  // 200; 400, 404 or 500 with a short plain-text body
  std::string contentType;
  std::string body;
  // Set: the answer is a download to be saved under this file name (Content-Disposition:
  // attachment), as the file manager does when a template is dragged out of the panel.
  std::string attachmentName;
};

}  // namespace velmora
