// A TCP relay on loopback that holds every byte for a fixed time each way: a network link
// with a round trip of twice that, for programs that talk over TCP (ssh).
#pragma once

#include <sys/types.h>

namespace testing_support {

class DelayRelay {
 public:
  // Listens on 127.0.0.1 on a free port and forwards each connection to 127.0.0.1:target,
  // every byte oneWay_ms late in each direction, in a process of its own.
  DelayRelay(int target, int oneWay_ms);
  ~DelayRelay();
  DelayRelay(const DelayRelay&) = delete;
  DelayRelay& operator=(const DelayRelay&) = delete;

  bool started() const { return pid_ > 0; }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// A port on 127.0.0.1 that nothing listens on now.
int FreeLoopbackPort();

}  // namespace testing_support
