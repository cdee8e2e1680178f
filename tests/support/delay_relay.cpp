/*
 * Accepts TCP connections on a loopback port and passes their bytes to a target port after a fixed
 * delay, from a child process that runs one poll loop. The constructor binds and listens before it
 * starts the child, so the port is known and connections can queue from then on. In the loop a
 * connection is two neighbouring entries of one vector, one per direction, and what is read waits
 * in that direction's queue until it is due. The loop has no exit, so the destructor kills the
 * child.
 */
#include "tests/support/delay_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "tests/support/spawn.h"

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Bytes read from one side, due at the other; an empty string is the end of the stream.
struct Held {
  Clock::time_point due;
  std::string bytes;
};

// One direction of a connection.
struct Way {
  // The opposite way holds the same two sockets swapped, so neither may be closed until both ways
  // are done.
  int from = -1;
  int to = -1;
  // In order of due time, as the delay is the same for every piece; looking at the front is
  // enough.
  std::deque<Held> held;
  bool ended = false;  // the end of the stream read
  bool done = false;   // ... and passed on
};

[[noreturn]] void Relay(int listener, int target, int oneWay_ms) {
  const auto delay = std::chrono::milliseconds(oneWay_ms);
  std::vector<Way> ways;
  for (;;) {
    // The listener is entry 0 and way i is entry i + 1. A way that has ended gets -1, which poll
    // skips; its socket would otherwise count as readable at once in every round.
    std::vector<pollfd> watch{{listener, POLLIN, 0}};
    for (const Way& way : ways)
      watch.push_back({way.ended ? -1 : way.from, POLLIN, 0});
    const Clock::time_point now = Clock::now();
    int timeout_ms = -1;
    for (const Way& way : ways) {
      if (way.held.empty()) continue;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(way.held.front().due - now);
      // The cast drops the fraction, so 4.7 ms left becomes 4 and the wait 5: waking early would
      // only spin. An overdue piece gives 0.
      const int ms = static_cast<int>(std::max<long>(0, left.count() + 1));
      timeout_ms = timeout_ms < 0 ? ms : std::min(timeout_ms, ms);
    }
    poll(watch.data(), watch.size(), timeout_ms);
    // Ways added below have no entry in watch, so the revents lookup must stop at this count.
    const std::size_t polled = ways.size();
    if ((watch[0].revents & POLLIN) != 0) {
      const int client = accept(listener, nullptr, nullptr);
      const int server = socket(AF_INET, SOCK_STREAM, 0);
      const sockaddr_in address = Loopback(target);
      if (client >= 0 && server >= 0 &&
          connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        // Without this, small writes could be held back and add a delay beyond the one asked for.
        const int one = 1;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ways.push_back({client, server, {}, false, false});
        ways.push_back({server, client, {}, false, false});
      } else {
        if (client >= 0) close(client);
        if (server >= 0) close(server);
      }
    }
    char buffer[65536];
    for (std::size_t i = 0; i < ways.size(); ++i) {
      Way& way = ways[i];
      if (i < polled && (watch[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        const ssize_t n = read(way.from, buffer, sizeof buffer);
        if (n > 0) {
          way.held.push_back(
              {Clock::now() + delay, std::string(buffer, static_cast<std::size_t>(n))});
        } else {
          // An error counts as the end of the stream too. The marker waits its turn behind the
          // data, so the other side sees the end just as late as the bytes.
          way.ended = true;
          way.held.push_back({Clock::now() + delay, {}});
        }
      }
      while (!way.held.empty() && way.held.front().due <= Clock::now()) {
        const std::string& bytes = way.held.front().bytes;
        if (bytes.empty()) {
          // Only the sending half is shut, so the opposite way can still deliver.
          shutdown(way.to, SHUT_WR);
          way.done = true;
        } else {
          std::size_t sent = 0;
          while (sent < bytes.size()) {
            const ssize_t n = write(way.to, bytes.data() + sent, bytes.size() - sent);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
          }
        }
        way.held.pop_front();
      }
    }
    // A connection whose both ways are over is closed.
    for (std::size_t i = 0; i + 1 < ways.size();) {
      if (ways[i].done && ways[i + 1].done) {
        close(ways[i].from);
        close(ways[i].to);
        ways.erase(ways.begin() + static_cast<std::ptrdiff_t>(i),
                   ways.begin() + static_cast<std::ptrdiff_t>(i + 2));
      } else {
        i += 2;
      }
    }
  }
}

}  // namespace

int FreeLoopbackPort() {
  // Binding to port 0 makes the kernel choose a free port. It is not reserved once the probe is
  // closed, and 0 is returned if no port could be had.
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(probe);
  return port;
}

DelayRelay::DelayRelay(int target, int oneWay_ms) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 4) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // port_ stays 0 and pid_ stays -1, so started() is false.
    if (listener >= 0) close(listener);
    return;
  }
  port_ = ntohs(address.sin_port);
  pid_ = StartChild([&] { Relay(listener, target, oneWay_ms); });
  close(listener);
}

DelayRelay::~DelayRelay() {
  // The guard matters: kill with -1 would signal every process it may reach.
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

}  // namespace testing_support
