// A pane of a private tmux server for tests that run mazewalk in a real terminal: its own
// socket and no configuration, a fixed size, a shell in it, and the server killed when the
// pane goes, whatever the test did.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// Whether tmux can be run here.
bool TmuxAvailable();

// Runs a program with these arguments (no shell), standard input empty; its standard
// output, or "" when it could not be run. `status` gets the exit status (-1 on failure).
std::string RunCommand(const std::vector<std::string>& argv, int* status = nullptr);

struct TmuxPane {
  // A server on a socket of its own with one window of columns × rows running sh in `dir`.
  TmuxPane(int columns, int rows, const std::filesystem::path& dir);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  bool started = false;
  std::string socket;

  // tmux with these arguments against this server; its output.
  std::string Tmux(std::vector<std::string> args) const;
  // Types the text as it is (send-keys -l).
  void Type(const std::string& text) const;
  // Sends keys by tmux's names (Enter, C-c, y) in one go, so they arrive together.
  void Keys(const std::vector<std::string>& keys) const;
  // What the pane shows, one string a line; with escapes, with its colours and attributes.
  std::vector<std::string> Lines(bool escapes = false) const;
  // What the pane shows as text, lines that wrapped joined again.
  std::string Text() const;
  // A pane variable through display-message, for example alternate_on or cursor_flag.
  std::string Variable(const std::string& name) const;
  void Resize(int columns, int rows) const;
};

// Polls `done` every few milliseconds until it holds or `timeout` passes; whether it held.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace testing_support
