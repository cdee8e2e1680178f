// The outputs' one way to write bytes to a file: all of them, again after an interrupted
// call. Safe in a signal handler (write(2) only).
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace host {

// 0 once every byte is written, else the system's reason (EIO for a write that took none).
inline int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return put < 0 ? errno : EIO;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return 0;
}

}  // namespace host
