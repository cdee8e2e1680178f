/*
 * Opens a pseudo-terminal pair for a test and collects what is written to its slave side. If a
 * step of the setup fails, slave is -1 and open() is false.
 */
#include "tests/support/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace testing_support {

PseudoTerminal::PseudoTerminal() {
  master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
  slavePath = ptsname(master);
  slave = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY);
  if (slave < 0 || fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK) != 0 ||
      tcgetattr(slave, &cooked) != 0) {
    if (slave >= 0) close(slave);
    slave = -1;
  }
}

PseudoTerminal::~PseudoTerminal() {
  if (slave >= 0) close(slave);
  if (master >= 0) close(master);
}

std::string PseudoTerminal::Drain(int quiet_ms) const {
  std::string out;
  char buffer[65536];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    // The wait starts anew after each piece, so quiet_ms limits the silence and not the whole
    // call.
    if (poll(&p, 1, quiet_ms) <= 0) break;
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace testing_support
