// mazewalk over a real SSH connection on loopback: Debian's sshd with a private
// configuration and throwaway keys, reached through a relay that delays every byte, the
// client in a scripted terminal that answers as a sixel terminal.
#include <poll.h>
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/delay_relay.h"
#include "tests/support/run_mazewalk.h"
#include "tests/support/scripted_terminal.h"
#include "tests/support/spawn.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSshd = "/usr/sbin/sshd";

bool Accepts(int port) {
  const std::string probe = "exec 2>/dev/null 3<>/dev/tcp/127.0.0.1/" + std::to_string(port);
  return WaitForExit(Spawn({"bash", "-c", probe})) == 0;
}

struct Link {
  int roundTrip_ms;
};

void PrintTo(const Link& link, std::ostream* out) {
  *out << link.roundTrip_ms << " ms";
}

class OverSsh : public testing::TestWithParam<Link> {
 protected:
  void SetUp() override {
    if (!fs::exists(kSshd)) GTEST_SKIP() << "openssh-server is not installed";
    dir_ = TempDir("ssh");
    for (const char* key : {"host_key", "user_key"}) {
      ASSERT_EQ(WaitForExit(Spawn(
                    {"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", (dir_ / key).string()})),
                0);
    }
    fs::copy_file(dir_ / "user_key.pub", dir_ / "authorized_keys");
    const int port = FreeLoopbackPort();
    // The server's own configuration: none of the system's is read or changed. As root,
    // sshd wants its privilege separation directory, which its service would make.
    std::ofstream(dir_ / "sshd_config")
        << "Port " << port << "\nListenAddress 127.0.0.1\n"
        << "HostKey " << (dir_ / "host_key").string() << "\n"
        << "AuthorizedKeysFile " << (dir_ / "authorized_keys").string() << "\n"
        << "PidFile " << (dir_ / "sshd.pid").string() << "\n"
        << "UsePAM no\nStrictModes no\nPermitRootLogin yes\nPasswordAuthentication no\n"
        << "KbdInteractiveAuthentication no\nPrintMotd no\nPrintLastLog no\n";
    if (getuid() == 0) fs::create_directories("/run/sshd");
    sshd_ = std::make_unique<Child>(
        std::vector<std::string>{kSshd, "-D", "-e", "-f", (dir_ / "sshd_config").string()},
        std::vector<std::string>{});
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!Accepts(port) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(Accepts(port)) << "sshd did not start: " << sshd_->Errors();
    relay_ = std::make_unique<DelayRelay>(port, GetParam().roundTrip_ms / 2);
    ASSERT_TRUE(relay_->started());
  }

  fs::path dir_;
  std::unique_ptr<Child> sshd_;
  std::unique_ptr<DelayRelay> relay_;
};

// Over a link with a round trip: the picture is sixel, the key gives the terminal back, and
// what the terminal says after the run is nobody's: the remote shell reads 0 bytes. How long
// the key took to give the terminal back is printed, not judged (bench/key_latency.cpp times
// it with the terminal's answers held back as long as a round trip).
TEST_P(OverSsh, ASixelTerminalGetsSixelAndTheKeyGivesItBack) {
  const int roundTrip_ms = GetParam().roundTrip_ms;
  const passwd* user = getpwuid(getuid());
  ASSERT_NE(user, nullptr);
  const std::string left = (dir_ / "left").string();
  // After the run the remote terminal is read for what was left in it, until it has been
  // quiet for half a second.
  const std::string remote = "sh -c '" + BinaryPath() + "; code=$?; " +
                             "stty -icanon -echo min 0 time 5; cat >" + left + "; exit $code'";
  ScriptedTerminal script;
  script.persona.sixel = true;
  script.persona.version = "XTerm(390)";
  script.program = "ssh";
  script.timeLimit_ms = 20000;
  script.actions = {Action::Keys("x", 1000).AfterOutput("\x1b[5n")};
  const ScriptedRun run =
      RunScripted({"-F", "/dev/null", "-tt", "-i", (dir_ / "user_key").string(), "-o",
                   "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null", "-o",
                   "BatchMode=yes", "-o", "LogLevel=ERROR", "-p", std::to_string(relay_->port()),
                   std::string(user->pw_name) + "@127.0.0.1", remote},
                  script);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exit.code, 0) << Visible(run.output.substr(0, 400));
  ASSERT_GE(run.actionsSent_s[0], 0) << "no frame came";
  ASSERT_GE(run.restored_s, 0);
  const double keyToBack_ms = 1000 * (run.restored_s - run.actionsSent_s[0]);
  const std::string leftover = fs::exists(left) ? ReadFile(left) : "(not read)";
  std::printf(
      "round trip %d ms: key to terminal back %.0f ms, picture %s, %zu bytes left for "
      "the shell%s%s\n",
      roundTrip_ms, keyToBack_ms, PictureProtocol(run.output).c_str(), leftover.size(),
      leftover.empty() ? "" : ": ", Visible(leftover).c_str());
  EXPECT_TRUE(run.ModesRestored());
  EXPECT_EQ(PictureProtocol(run.output), "sixel");
  EXPECT_EQ(Visible(leftover), "");
}

INSTANTIATE_TEST_SUITE_P(RoundTrips, OverSsh, testing::Values(Link{100}, Link{300}),
                         [](const testing::TestParamInfo<Link>& p) {
                           return std::to_string(p.param.roundTrip_ms) + "ms";
                         });

}  // namespace
}  // namespace testing_support
