/*
 * Keeps to one running copy with a locked file and lets a later copy reach the first through a
 * Unix socket. The copy that gets SingleInstanceLock may call ShowSignalListener::Start, whose
 * thread waits in run and calls the callback; a copy that finds the lock taken can call
 * SignalShowPanel. No bytes pass over the socket: a connection is the whole message. The
 * listener's thread is ended through an eventfd, and the destructor joins it before closing the
 * descriptors it polls.
 */
#include "platform/linux/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace velmora::linux_platform {

namespace {

std::string pathOf(const std::string& dir, std::string_view name, std::string_view suffix) {
  return dir + "/" + std::string(name) + std::string(suffix);
}

// The socket address for a path; false when the path does not fit.
bool socketAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // The terminating zero must fit too: with Linux's 108-byte sun_path, a path of 107 bytes is
  // accepted and one of 108 is refused.
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// The system's reason for the last failure, after `what`.
Error sysError(const std::string& what) { return Error{what + ": " + std::strerror(errno)}; }

}  // namespace

SingleInstanceLock::SingleInstanceLock(const std::string& dir, std::string_view name) {
  if (dir.empty()) return;  // no private folder: nothing to lock, the copy runs
  const std::string path = pathOf(dir, name, ".lock");
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) return;
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    // errno has to be read before close can change it. Only EWOULDBLOCK means that someone else
    // holds the lock.
    taken_ = errno == EWOULDBLOCK;
    ::close(fd_);
    fd_ = -1;
  }
}

SingleInstanceLock::~SingleInstanceLock() {
  // Closing the descriptor drops the lock. The file stays: if it were removed, two copies could
  // each lock a different file under the same name.
  if (fd_ >= 0) ::close(fd_);
}

Result<std::unique_ptr<ShowSignalListener>> ShowSignalListener::Start(const std::string& dir,
                                                                       std::function<void()> onSignal,
                                                                       std::string_view name) {
  const std::string path = pathOf(dir, name, ".sock");
  sockaddr_un addr{};
  if (!socketAddress(path, addr)) return Fail(path + ": слишком длинный путь");

  // Whatever is there was left by a copy that no longer runs (this copy holds the lock).
  struct stat st{};
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Fail(path + ": на месте сокета папка");
    // bind fails with EADDRINUSE on a name that exists, even when nobody listens there any more.
    if (::unlink(path.c_str()) != 0) return Fail(sysError(path));
  }

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return Fail(sysError("socket"));
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || ::chmod(path.c_str(), 0600) != 0 ||
      ::listen(fd, 16) != 0) {
    // The reason is captured first, since close and unlink may overwrite errno.
    const Error failed = sysError(path);
    ::close(fd);
    ::unlink(path.c_str());
    return Fail(failed);
  }
  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    const Error failed = sysError("eventfd");
    ::close(fd);
    ::unlink(path.c_str());
    return Fail(failed);
  }
  std::unique_ptr<ShowSignalListener> listener(new ShowSignalListener(path, fd, wake, std::move(onSignal)));
  // The thread starts once the object is complete, and the raw pointer stays valid because the
  // destructor joins.
  listener->thread_ = std::thread([raw = listener.get()] { raw->run(); });
  return listener;
}

ShowSignalListener::ShowSignalListener(std::string path, int listenFd, int wakeFd, std::function<void()> onSignal)
    : path_(std::move(path)), listenFd_(listenFd), wakeFd_(wakeFd), onSignal_(std::move(onSignal)) {}

ShowSignalListener::~ShowSignalListener() {
  const std::uint64_t one = 1;
  (void)!::write(wakeFd_, &one, sizeof one);
  // Nobody reads the eventfd, so it stays readable and the thread sees it even if the write came
  // before its poll.
  if (thread_.joinable()) thread_.join();
  ::close(listenFd_);
  ::close(wakeFd_);
  ::unlink(path_.c_str());
}

void ShowSignalListener::run() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Checked before the socket, so a stop wins over signals that are still waiting.
    if (fds[1].revents) return;
    // Take every connection waiting now: they are one signal.
    bool heard = false;
    for (;;) {
      const int conn = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      // The listening socket is non-blocking, so an empty queue ends this loop. Three waiting
      // connections give one callback.
      if (conn < 0) break;
      ucred peer{};
      socklen_t len = sizeof peer;
      if (::getsockopt(conn, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 && peer.uid == ::getuid()) heard = true;
      ::close(conn);
    }
    if (heard && onSignal_) onSignal_();
  }
}

bool SignalShowPanel(const std::string& dir, std::string_view name) {
  const std::string path = pathOf(dir, name, ".sock");
  sockaddr_un addr{};
  if (!socketAddress(path, addr)) return false;
  // Non-blocking, so that a copy that hangs with a full queue cannot hang this one too.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  // connect succeeds as soon as the connection is queued, so true does not mean that the callback
  // has run.
  const bool sent = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return sent;
}

}  // namespace velmora::linux_platform
