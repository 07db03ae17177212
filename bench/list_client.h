#pragma once
// A keep-alive HTTP/1.1 client for the large lists, reading an answer as a browser does: in
// large pieces, straight into a buffer of its announced length. httplib's client reads 4 kB
// at a time with a poll before each read; for the 5 MB book that is about 2,500 system calls,
// which on a virtual machine cost as much as the server's whole work and measure the client,
// not the program.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmora::bench {

class ListClient {
 public:
  explicit ListClient(int port) : port_(port), host_("127.0.0.1:" + std::to_string(port)) {}
  ~ListClient() { disconnect(); }
  ListClient(const ListClient&) = delete;
  ListClient& operator=(const ListClient&) = delete;

  // POSTs `body` as JSON to `target` and returns the answer's body; throws unless the answer
  // is a 200 with a Content-Length.
  std::string Post(std::string_view target, std::string_view token, std::string_view body) {
    std::string request = "POST " + std::string(target) +
                          " HTTP/1.1\r\nHost: " + host_ +
                          "\r\nConnection: keep-alive\r\nContent-Type: application/json\r\nX-Velmora-Token: " +
                          std::string(token) + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    request += body;
    return exchange(request);
  }

  // GETs `target` (a file of the page) the same way.
  std::string Get(std::string_view target) {
    return exchange("GET " + std::string(target) + " HTTP/1.1\r\nHost: " + host_ + "\r\nConnection: keep-alive\r\n\r\n");
  }

 private:
  std::string exchange(const std::string& request) {
    if (fd_ < 0) connect();
    for (std::size_t sent = 0; sent < request.size();) {
      const ssize_t n = ::send(fd_, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) throw std::runtime_error("send failed");
      sent += static_cast<std::size_t>(n);
    }

    // The head, and whatever part of the body came with it.
    std::string head;
    std::size_t end = std::string::npos;
    while (end == std::string::npos) {
      char piece[16384];
      const ssize_t n = ::recv(fd_, piece, sizeof piece, 0);
      if (n <= 0) throw std::runtime_error("connection closed before the answer's head");
      head.append(piece, static_cast<std::size_t>(n));
      end = head.find("\r\n\r\n");
    }
    if (!head.starts_with("HTTP/1.1 200")) throw std::runtime_error("answer: " + head.substr(0, head.find('\r')));
    std::string answer = head.substr(end + 4);
    head.resize(end);
    std::ranges::transform(head, head.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::size_t at = head.find("\r\ncontent-length:");
    if (at == std::string::npos) throw std::runtime_error("answer without Content-Length");
    std::size_t length = 0;
    const char* digits = head.data() + head.find_first_not_of(' ', at + 17);
    std::from_chars(digits, head.data() + head.size(), length);

    // httplib closes a connection after a few requests, as a browser expects; reconnect then.
    const bool closing = head.find("\r\nconnection: close") != std::string::npos;

    std::size_t got = answer.size();
    answer.resize(length);
    while (got < length) {
      const ssize_t n = ::recv(fd_, answer.data() + got, length - got, 0);
      if (n <= 0) throw std::runtime_error("connection closed in the answer's body");
      got += static_cast<std::size_t>(n);
    }
    if (closing) disconnect();
    return answer;
  }

  void connect() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) throw std::runtime_error("socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port_));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
      disconnect();
      throw std::runtime_error("connect failed");
    }
  }
  void disconnect() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  int port_;
  int fd_ = -1;
  std::string host_;
};

}  // namespace velmora::bench
