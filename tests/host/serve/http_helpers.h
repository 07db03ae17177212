#pragma once
// Plain-socket access to a test server, for requests an HTTP client library will not send
// (garbage, a client that never reads).

#include <string>
#include <string_view>

namespace velmora::serve::testing {

// A connected TCP socket to 127.0.0.1:port (closed when the object goes away).
class RawConnection {
 public:
  // A small receive buffer makes a client that does not read fill up quickly.
  explicit RawConnection(int port, bool smallReceiveBuffer = false);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  [[nodiscard]] bool connected() const { return fd_ >= 0; }
  // Sends all of `data`; false on failure.
  bool Send(std::string_view data);
  // Reads until the peer closes the connection or `seconds` pass without data.
  std::string ReadAll(int seconds);

 private:
  int fd_ = -1;
};

}  // namespace velmora::serve::testing
