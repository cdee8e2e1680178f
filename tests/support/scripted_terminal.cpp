/*
 * Runs a program on a pseudo-terminal under a small job-control shell and plays the terminal at
 * the other end from a script. RunScripted reads the program's output and passes it to a
 * QueryReader, which recognises terminal queries and puts the persona's replies on a Line; the
 * loop writes each chunk once it is due, along with scripted keys. The shell process reports the
 * job's pid, stops and exit over one pipe, and a second pipe keeps it alive until the final modes
 * and unread input have been collected. The last functions examine captured output: which picture
 * protocol it used, where a picture of cells lies, and a printable form of it.
 */
#include "tests/support/scripted_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <thread>

#include "tests/support/pseudo_terminal.h"
#include "tests/support/spawn.h"

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;

// Compares the four flag words only; control characters and line speeds are left out.
bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag;
}

// Carries on after a partial write or an interrupted one, and gives up silently on any other
// error.
void WriteText(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

// The shell: a session of its own on the terminal, the program a job in the foreground.
// It reports "pid N", "stop M" (M: 1 when the terminal's modes were its own again) and
// "exit CODE SIGNAL" on `report`, continues the job 200 ms after each stop, and after the
// job's end holds the session until `hold` is closed.
[[noreturn]] void RunShell(const PseudoTerminal& pty, const std::vector<std::string>& argv,
                           const ScriptedTerminal& script, int report, int hold) {
  // Only a session leader without a controlling terminal can take one, so setsid has to come
  // before TIOCSCTTY.
  setsid();
  ioctl(pty.slave, TIOCSCTTY, 0);
  // The shell calls tcsetpgrp while the job's group is in the foreground. With SIGTTOU at its
  // default that call would stop the shell itself.
  signal(SIGTTOU, SIG_IGN);
  signal(SIGTTIN, SIG_IGN);
  signal(SIGTSTP, SIG_IGN);
  termios own{};
  // Taken before the job exists: the modes each later stop is compared with.
  tcgetattr(pty.slave, &own);
  // Standard input for a program that should find neither bytes nor end of file there: the shell
  // keeps the write end and writes nothing.
  int silent[2] = {-1, -1};
  if (script.stdinSilentPipe && pipe(silent) != 0) _exit(127);
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t job = fork();
  if (job == 0) {
    // Parent and child both set the process group and the foreground, so it does not matter which
    // of them runs first after the fork.
    setpgid(0, 0);
    tcsetpgrp(pty.slave, getpid());
    // Ignored signals stay ignored across exec, so the defaults are put back for the job to be
    // stoppable. This follows tcsetpgrp, which still needs SIGTTOU ignored.
    for (const int s : {SIGTTOU, SIGTTIN, SIGTSTP})
      signal(s, SIG_DFL);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    dup2(script.stdinSilentPipe ? silent[0] : pty.slave, STDIN_FILENO);
    dup2(pty.slave, STDOUT_FILENO);
    dup2(pty.slave, STDERR_FILENO);
    // Among the descriptors closed here are the job's copies of both pipes to the tester and of
    // the silent pipe's write end.
    close_range(3, UINT_MAX, 0);
    const char* path = std::getenv("PATH");
    const char* home = std::getenv("HOME");
    // Copied before clearenv drops the originals. putenv keeps the pointer and not the text, so
    // these strings have to live until the exec.
    const std::string keepPath = std::string("PATH=") + (path ? path : "/usr/bin:/bin");
    const std::string keepHome = std::string("HOME=") + (home ? home : "/");
    clearenv();
    putenv(const_cast<char*>(keepPath.c_str()));
    putenv(const_cast<char*>(keepHome.c_str()));
    putenv(const_cast<char*>("TERM=xterm-256color"));
    putenv(const_cast<char*>("LANG=C.UTF-8"));
    // Set last, so a script's variable replaces one of the same name above, TERM for instance.
    for (const std::string& variable : script.environment)
      putenv(const_cast<char*>(variable.c_str()));
    execvp(args[0], args.data());
    _exit(127);
  }
  if (silent[0] >= 0) close(silent[0]);  // the write end stays open, silent
  setpgid(job, job);
  tcsetpgrp(pty.slave, job);
  WriteText(report, "pid " + std::to_string(job) + "\n");
  for (;;) {
    int status = 0;
    if (waitpid(job, &status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (WIFSTOPPED(status)) {
      // The shell takes the terminal back as an interactive shell would, then looks at the modes
      // the job left on stopping.
      tcsetpgrp(pty.slave, getpgrp());
      termios now{};
      const bool back = tcgetattr(pty.slave, &now) == 0 && SameModes(now, own);
      WriteText(report, std::string("stop ") + (back ? "1" : "0") + "\n");
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      // The foreground goes back before SIGCONT; a job that woke in the background would be
      // stopped again when it set its terminal modes.
      tcsetpgrp(pty.slave, job);
      kill(-job, SIGCONT);
      continue;
    }
    // An exit with code 3 is reported as "exit 3 0", a death by SIGKILL as "exit 137 9".
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const int killedBy = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    tcsetpgrp(pty.slave, getpgrp());
    WriteText(report, "exit " + std::to_string(code) + " " + std::to_string(killedBy) + "\n");
    break;
  }
  char byte = 0;
  // Nothing is expected on this pipe; the read waits for the tester to close its end. The session
  // leader's exit would give up the controlling terminal too early.
  while (read(hold, &byte, 1) > 0 || errno == EINTR) {
  }
  _exit(0);
}

// One piece of what goes to the binary, in the line's order: not before `due`.
struct Chunk {
  Clock::time_point due;
  std::string bytes;
  // True for the first piece of a reply and for typed keys: the points in the queue before which
  // keys may be inserted.
  bool startsReply = false;
};

// The input side of the terminal as one queue. Only the front chunk is ever sent, so a chunk not
// yet due holds back everything behind it, as on a real serial stream.
struct Line {
  std::deque<Chunk> chunks;
  Clock::time_point free{};  // when the last chunk is due

  // Cuts a reply into chunks with due times. At 100 bytes per second a 4-byte reply asked for at 0
  // ms with a delay of 50 ms is due at 50, 60, 70 and 80 ms, and free becomes 80 ms. A second
  // reply wanted at 75 ms then starts at 80 ms, so replies never overtake each other.
  void Reply(std::string reply, const ReplyTiming& timing, Clock::time_point asked) {
    if (timing.never || reply.empty()) return;
    if (timing.cutShort) reply.resize(reply.size() / 2);
    const auto ms = [](double value) {
      return std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double, std::milli>(value));
    };
    Clock::time_point at = std::max(asked + ms(timing.delay_ms), free);
    std::size_t piece = reply.size();
    double gap_ms = 0;
    if (timing.bytesPerSecond > 0) {
      piece = 1;
      gap_ms = 1000.0 / timing.bytesPerSecond;
    } else if (timing.pieceBytes > 0) {
      piece = timing.pieceBytes;
      gap_ms = timing.pieceGap_ms;
    }
    // A split inside the reply takes precedence over the byte rate and the piece size; a split
    // point at or past the end is ignored.
    if (timing.splitAt > 0 && timing.splitAt < reply.size()) {
      chunks.push_back({at, reply.substr(0, timing.splitAt), true});
      free = at + ms(timing.splitGap_ms);
      chunks.push_back({free, reply.substr(timing.splitAt), false});
      return;
    }
    for (std::size_t i = 0; i < reply.size(); i += piece) {
      chunks.push_back({at, reply.substr(i, piece), i == 0});
      free = at;
      at += ms(gap_ms);
    }
  }

  // Typed keys go ahead of replies not begun yet, behind one that is under way.
  void Type(const std::string& keys, Clock::time_point now) {
    auto at = chunks.begin();
    for (;;) {
      while (at != chunks.end() && !at->startsReply)  // the rest of a reply under way
        ++at;
      if (at == chunks.end() || at->due > now) break;
      ++at;  // a reply due already goes first
    }
    chunks.insert(at, {now, keys, true});
  }
};

// Reads the binary's output for queries and puts their replies on the line.
class QueryReader {
 public:
  QueryReader(const ScriptedTerminal& script, Line& line) : script_(script), line_(line) {}

  void Read(std::string_view bytes, Clock::time_point now) {
    for (const char c : bytes)
      Step(c, now);
  }

 private:
  enum class State { Ground, Escape, Csi, String, StringEscape };
  const ScriptedTerminal& script_;
  Line& line_;
  State state_ = State::Ground;
  char kind_ = 0;            // '[', 'P', '_' or ']'
  std::string body_;         // the sequence's bytes after its introducer (a string's first 64)
  // Tells what a cursor report is about: the position set by the control sequence before it. Plain
  // text in between does not reset it.
  std::string lastControl_;  // the last control sequence, parameters and final
  bool long_ = false;        // a string longer than that: an image, no query

  void Step(char c, Clock::time_point now) {
    switch (state_) {
      case State::Ground:
        if (c == '\x1b') state_ = State::Escape;
        return;
      case State::Escape:
        // Each introducer starts afresh. A sequence with any other second byte is dropped, while a
        // repeated ESC keeps waiting for the introducer.
        body_.clear();
        long_ = false;
        kind_ = c;
        state_ = c == '['                             ? State::Csi
                 : (c == 'P' || c == '_' || c == ']') ? State::String
                 : c == '\x1b'                        ? State::Escape
                                                      : State::Ground;
        return;
      case State::Csi:
        // A byte from 0x40 to 0x7E ends a control sequence: "2;1" is the body and H the final byte
        // of "2;1H".
        if (c >= 0x40 && c <= 0x7E) {
          Control(body_, c, now);
          state_ = State::Ground;
        } else if (c == '\x1b') {
          state_ = State::Escape;
        } else if (c < 0x20 || body_.size() > 64) {
          state_ = State::Ground;
        } else {
          body_ += c;
        }
        return;
      case State::String:
        if (c == '\x1b') {
          // A BEL ends only the ']' strings, and those get no reply.
          state_ = State::StringEscape;
        } else if (c == '\x07' && kind_ == ']') {
          state_ = State::Ground;
        } else if (body_.size() < 64) {
          body_ += c;
        } else {
          long_ = true;
        }
        return;
      case State::StringEscape:
        // ESC and a backslash end the string. Any other byte means that the ESC opened a new
        // sequence, so the byte is stepped again as its introducer.
        if (c == '\\') {
          if (!long_) String(now);
          state_ = State::Ground;
        } else {
          state_ = State::Escape;
          Step(c, now);
        }
        return;
    }
  }

  // Matches the whole sequence, parameters and final byte together, against the queries the
  // persona knows; one it does not know gets silence, as from a real terminal. Cursor and status
  // reports are timed by script.status, the others by script.startup.
  void Control(const std::string& parameters, char final, Clock::time_point now) {
    const TerminalPersona& p = script_.persona;
    const auto answer = [&](const std::string& reply, bool status) {
      line_.Reply(reply, status ? script_.status : script_.startup, now);
    };
    const std::string q = parameters + final;
    const bool homed = lastControl_ == "H";
    const bool probed = lastControl_ == "2;1H";
    lastControl_ = q;
    // A report asked for after a move to row 2, column 1 gives the cursor's place after a probe
    // character: column 2 if its bytes made one cell, column 3 if they made two. It belongs to
    // startup, hence its timing.
    const std::string probeReport = p.utf8 ? "\x1b[2;2R" : "\x1b[2;3R";
    if (p.onlyCursorReports) {
      // Such a persona answers every sequence ending in n with a cursor position, even 5n, and
      // says nothing to the rest.
      if (final == 'n') {
        answer(probed ? probeReport : homed ? "\x1b[1;1R" : "\x1b[12;40R", !probed);
      }
      return;
    }
    if (q == ">c" && !p.secondary.empty()) {
      answer("\x1b[>" + p.secondary + "c", false);
    } else if (q == "?1049$p" && p.alternateScreen > 0) {
      answer("\x1b[?1049;" + std::to_string(p.alternateScreen) + "$y", false);
    } else if (q == "c" || q == "0c") {
      answer(std::string("\x1b[?62;") + (p.sixel ? "4;" : "") + "22c", false);
    } else if (q == "5n") {
      answer("\x1b[0n", true);
    } else if (q == "6n") {
      answer(probed ? probeReport : "\x1b[1;1R", !probed);
    } else if ((q == "14t" || q == "16t") && !p.answersSize) {
      return;
    } else if (q == "14t") {
      // Height comes before width: 24 rows of 16 pixels and 80 columns of 8 give "4;384;640t".
      answer("\x1b[4;" + std::to_string(p.rows * p.cellHeight_px) + ";" +
                 std::to_string(p.columns * p.cellWidth_px) + "t",
             false);
    } else if (q == "16t") {
      answer(
          "\x1b[6;" + std::to_string(p.cellHeight_px) + ";" + std::to_string(p.cellWidth_px) + "t",
          false);
    } else if (q == "18t") {
      answer("\x1b[8;" + std::to_string(p.rows) + ";" + std::to_string(p.columns) + "t", false);
    } else if ((q == ">q" || q == ">0q") && !p.version.empty()) {
      answer("\x1bP>|" + p.version + "\x1b\\", false);
    } else if (q == "?1;1;0S" && p.sixel) {
      answer("\x1b[?1;0;256S", false);
    } else if (q == "?2;1;0S" && p.sixel) {
      answer("\x1b[?2;0;1000;1000S", false);
    }
  }

  // Answers the queries sent as strings, and forgets the last control sequence, so that a
  // following cursor report is no longer tied to it.
  void String(Clock::time_point now) {
    const TerminalPersona& p = script_.persona;
    lastControl_.clear();
    if (p.onlyCursorReports) return;
    const auto answer = [&](const std::string& reply) { line_.Reply(reply, script_.startup, now); };
    if (kind_ == '_' && body_.starts_with("G") && body_.find("a=q") != std::string::npos) {
      // Without kitty support nothing is sent, so the program has to notice the missing reply.
      if (p.kitty) answer("\x1b_Gi=31;OK\x1b\\");
    } else if (kind_ == 'P' && body_ == "$qm") {
      // The query asks for the current text attributes. A true-colour persona returns the
      // background 1, 2, 3 whatever was set; the other one refuses the request.
      answer(p.trueColour ? "\x1bP1$r48:2::1:2:3m\x1b\\" : "\x1bP0$r\x1b\\");
    } else if (kind_ == 'P' && body_.starts_with("+q")) {
      // Every capability asked for is reported as unknown, with the requested name echoed:
      // "+q544e" is answered by "0+r544e".
      answer("\x1bP0+r" + body_.substr(2) + "\x1b\\");
    }
  }
};

double Since(Clock::time_point start, Clock::time_point now) {
  return std::chrono::duration<double>(now - start).count();
}

}  // namespace

// Compares the modes found when the terminal was opened with those read after the job's end, by
// the same rule as for each stop.
bool ScriptedRun::ModesRestored() const {
  return SameModes(before, after);
}

// Sets up the terminal and the shell, then loops over output, reports, actions and due input until
// the job has ended and the line is empty. If the terminal or a pipe cannot be created, the run
// comes back as it stands, with no action sent.
ScriptedRun RunScripted(const std::vector<std::string>& args, const ScriptedTerminal& script) {
  ScriptedRun run;
  run.actionsSent_s.assign(script.actions.size(), -1);
  PseudoTerminal pty;
  if (!pty.open()) return run;
  run.before = pty.cooked;
  const TerminalPersona& persona = script.persona;
  winsize size{};
  size.ws_col = static_cast<unsigned short>(persona.columns);
  size.ws_row = static_cast<unsigned short>(persona.rows);
  // Without this the kernel reports a pixel size of zero, and the program can learn it only by
  // asking the terminal.
  if (persona.kernelPixels) {
    size.ws_xpixel = static_cast<unsigned short>(persona.columns * persona.cellWidth_px);
    size.ws_ypixel = static_cast<unsigned short>(persona.rows * persona.cellHeight_px);
  }
  // Set before the child starts, so its first look at the window size already finds the persona's.
  ioctl(pty.master, TIOCSWINSZ, &size);

  std::vector<std::string> argv{script.program.empty() ? BinaryPath() : script.program};
  argv.insert(argv.end(), args.begin(), args.end());
  int report[2];
  int hold[2];
  if (pipe2(report, O_CLOEXEC) != 0) return run;
  if (pipe2(hold, O_CLOEXEC) != 0) return run;
  const pid_t shell = StartChild([&] {
    // The shell must not keep its own copy of hold's write end, or its final read would never see
    // the pipe closed.
    close(report[0]);
    close(hold[1]);
    RunShell(pty, argv, script, report[1], hold[0]);
  });
  close(report[1]);
  close(hold[0]);
  // The loop reads the reports until none is left, which must not block while the job is still
  // running.
  fcntl(report[0], F_SETFL, O_NONBLOCK);

  const Clock::time_point start = Clock::now();
  Line line;
  QueryReader queries(script, line);
  // The maximum time stands for an action that still waits for its text. The others count from the
  // start of the run.
  std::vector<Clock::time_point> armed(script.actions.size(), Clock::time_point::max());
  for (std::size_t i = 0; i < script.actions.size(); ++i) {
    if (script.actions[i].afterOutput.empty()) {
      armed[i] = start + std::chrono::milliseconds(script.actions[i].at_ms);
    }
  }
  pid_t job = -1;
  bool ended = false;
  std::string reports;
  std::size_t restoredLooked = 0;
  const auto limit = start + std::chrono::milliseconds(script.timeLimit_ms);
  char buffer[65536];
  for (;;) {
    const Clock::time_point now = Clock::now();
    // The binary's output, its queries answered.
    for (;;) {
      const ssize_t n = read(pty.master, buffer, sizeof buffer);
      if (n <= 0) break;
      const std::size_t before = run.output.size();
      run.output.append(buffer, static_cast<std::size_t>(n));
      // Queries seen after the exit report get no reply, as no program is left to read it.
      if (!ended) queries.Read({buffer, static_cast<std::size_t>(n)}, now);
      for (std::size_t i = 0; i < script.actions.size(); ++i) {
        const std::string& after = script.actions[i].afterOutput;
        if (after.empty() || armed[i] != Clock::time_point::max()) continue;
        // Looks back far enough for a text split between two reads. With 100 bytes seen and a text
        // of 5 the search starts at 96: four old bytes, too few to match the text on their own.
        const std::size_t from = before >= after.size() ? before - after.size() + 1 : 0;
        if (run.output.find(after, from) != std::string::npos) {
          armed[i] = now + std::chrono::milliseconds(script.actions[i].at_ms);
        }
      }
      if (run.restored_s < 0) {
        // The same overlap for the 8-byte sequence that leaves the alternate screen: 7 old bytes
        // are searched again.
        const std::size_t from = restoredLooked >= 8 ? restoredLooked - 7 : 0;
        if (run.output.find("\x1b[?1049l", from) != std::string::npos) {
          run.restored_s = Since(start, now);
        }
        restoredLooked = run.output.size();
      }
    }
    // The shell's reports.
    for (;;) {
      const ssize_t n = read(report[0], buffer, sizeof buffer);
      if (n <= 0) break;
      reports.append(buffer, static_cast<std::size_t>(n));
    }
    // Handles complete lines only; a message cut off by the read waits in reports for its
    // remainder.
    for (std::size_t end; (end = reports.find('\n')) != std::string::npos;
         reports.erase(0, end + 1)) {
      const std::string message = reports.substr(0, end);
      if (message.starts_with("pid ")) job = std::stoi(message.substr(4));
      if (message.starts_with("stop ")) run.stopsWithModesBack.push_back(message[5] == '1');
      if (message.starts_with("exit ") && !ended) {
        ended = true;
        run.exited_s = Since(start, now);
        std::sscanf(message.c_str(), "exit %d %d", &run.exit.code, &run.exit.signal);
      }
    }
    // Keys and signals.
    for (std::size_t i = 0; i < script.actions.size(); ++i) {
      // Each action is sent once, and only between the report of the job's pid and that of its
      // end.
      if (armed[i] > now || run.actionsSent_s[i] >= 0 || ended || job <= 0) continue;
      const Action& action = script.actions[i];
      // The signal goes to the job's process alone, unlike the shell's SIGCONT and the kill at the
      // time limit, which reach its whole group.
      if (action.signal != 0) kill(job, action.signal);
      if (!action.keys.empty()) line.Type(action.keys, now);
      run.actionsSent_s[i] = Since(start, now);
    }
    // The line.
    while (!line.chunks.empty() && line.chunks.front().due <= now) {
      const std::string& bytes = line.chunks.front().bytes;
      // When the terminal's input is full the chunk stays at the front for the next turn, which
      // keeps the order.
      if (write(pty.master, bytes.data(), bytes.size()) < 0 && errno == EAGAIN) break;
      line.chunks.pop_front();
    }
    // The loop outlives the job until the last chunk is written, so late replies show up in
    // leftover.
    if (ended && line.chunks.empty()) break;
    // The loop goes on after the kill, so that the shell can still report the exit; five seconds
    // later it ends in any case.
    if (now > limit && !ended) {
      run.timedOut = true;
      if (job > 0) kill(-job, SIGKILL);
    }
    if (now > limit + std::chrono::seconds(5)) break;
    pollfd watch[2] = {{pty.master, POLLIN, 0}, {report[0], POLLIN, 0}};
    // Wakes at least about every millisecond, because chunks and actions fall due without any
    // event on the descriptors.
    poll(watch, 2, 1);
  }
  // Whatever the terminal still had to say is in; what the binary left unread is the
  // shell's now.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // The modes are recorded before the change below, which would otherwise appear as the program's
  // doing.
  tcgetattr(pty.slave, &run.after);
  termios reading = run.after;
  // In canonical mode bytes without a line end would not be readable. With VMIN and VTIME at 0 the
  // read returns at once when nothing is left, and TCSANOW keeps the input already waiting.
  reading.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  reading.c_cc[VMIN] = 0;
  reading.c_cc[VTIME] = 0;
  tcsetattr(pty.slave, TCSANOW, &reading);
  for (;;) {
    const ssize_t n = read(pty.slave, buffer, sizeof buffer);
    if (n <= 0) break;
    run.leftover.append(buffer, static_cast<std::size_t>(n));
  }
  run.output += pty.Drain(20);
  // Closing hold lets the shell leave its final read; waiting for it first would never end.
  close(hold[1]);
  close(report[0]);
  WaitForExit(shell);
  return run;
}

// Tests for kitty first, then iTerm, then sixel. For sixel only digits and semicolons may stand
// between the DCS and the q, so "0;1;0q" counts, while the attribute query "$qm" stops at the
// dollar sign.
std::string PictureProtocol(const std::string& output) {
  if (output.find("\x1b_Ga=T,f=100") != std::string::npos) return "kitty";
  if (output.find("\x1b]1337;File=") != std::string::npos) return "iterm";
  // A sixel image: DCS, numeric parameters, q.
  for (std::size_t at = output.find("\x1bP"); at != std::string::npos;
       at = output.find("\x1bP", at + 2)) {
    std::size_t i = at + 2;
    while (i < output.size() &&
           (std::isdigit(static_cast<unsigned char>(output[i])) || output[i] == ';')) {
      ++i;
    }
    if (i < output.size() && output[i] == 'q') return "sixel";
  }
  return "cells";
}

// Takes the frame around the first half block, from the last clear before it to the end of the
// synchronised update after it, and replays the cursor to find the box of the cells written. The
// cursor is taken to start at the top left. Without a half block or either boundary the result is
// a default CellBox.
CellBox FirstCellPicture(const std::string& output, int columns, int rows) {
  const std::size_t halfBlock = output.find("\u2580");
  if (halfBlock == std::string::npos) return {};
  const std::size_t cleared = output.rfind("\x1b[2J", halfBlock);
  const std::size_t end = output.find("\x1b[?2026l", halfBlock);
  if (cleared == std::string::npos || end == std::string::npos) return {};
  // The cursor as the frame moves it, and the cells written.
  int column = 0;
  int row = 0;
  // An empty box to begin with: the first cell written replaces all four limits.
  int left = columns;
  int right = -1;
  int top = rows;
  int bottom = -1;
  // Returns the parameter at the index, counted from 0: in "12;40" index 1 gives 40. A missing,
  // empty or zero parameter gives the fallback, since terminals read these as the default.
  const auto number = [](const std::string& parameters, std::size_t index, int otherwise) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < index; ++i) {
      at = parameters.find(';', at);
      if (at == std::string::npos) return otherwise;
      ++at;
    }
    const int value = std::atoi(parameters.c_str() + at);
    return value > 0 ? value : otherwise;
  };
  for (std::size_t i = cleared + 4; i < end;) {
    const unsigned char c = static_cast<unsigned char>(output[i]);
    if (c == 0x1B && i + 1 < end && output[i + 1] == '[') {
      std::size_t j = i + 2;
      while (j < end && (output[j] < 0x40 || output[j] > 0x7E))
        ++j;
      const std::string parameters = output.substr(i + 2, j - i - 2);
      const int n = number(parameters, 0, 1);
      switch (j < end ? output[j] : 0) {
        case 'H':
          // The sequences count rows and columns from 1, the cursor here from 0.
          row = number(parameters, 0, 1) - 1;
          column = number(parameters, 1, 1) - 1;
          break;
        case 'C':
          column += n;
          break;
        case 'D':
          column -= n;
          break;
        case 'G':
          column = n - 1;
          break;
        case 'A':
          row -= n;
          break;
        case 'B':
          row += n;
          break;
        case 'E':
          row += n;
          column = 0;
          break;
        default:
          break;
      }
      i = j + 1;
    } else if (c == '\r') {
      column = 0;
      ++i;
    } else if (c == '\n') {
      // A line feed alone keeps the column; the return to column 0 needs its own carriage return.
      ++row;
      ++i;
    } else if (c >= 0x20) {
      // Every character counts, spaces included, so blank cells written in the frame widen the box
      // too.
      left = std::min(left, column);
      right = std::max(right, column);
      top = std::min(top, row);
      bottom = std::max(bottom, row);
      ++column;
      // The lead byte gives the length in UTF-8: the half block is E2 96 80, and 0xE2 lies below
      // 0xF0, so 3 bytes are skipped for one column.
      i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;  // one character
    } else {
      ++i;
    }
  }
  if (right < 0) return {};
  // Both edges are inclusive, hence the 1: columns 10 to 69 and rows 2 to 21 give a box of 60 by
  // 20 at 10, 2.
  return {left, top, right - left + 1, bottom - top + 1};
}

// Makes terminal output readable in a test's message: ESC [0m becomes \e[0m and the byte 0xE2
// becomes \xE2. A backslash in the input is copied unchanged, so the text cannot always be turned
// back into bytes.
std::string Visible(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    // Where char is signed, bytes from 0x80 up would be negative and print as more than two hex
    // digits.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\x1b') {
      text += "\\e";
    } else if (c == '\r') {
      text += "\\r";
    } else if (c == '\n') {
      text += "\\n";
    } else if (byte < 0x20 || byte >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      text += hex;
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace testing_support
