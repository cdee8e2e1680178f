// The terminal's replies over the run, for the terminal frontend: the start-up queries asked
// and their replies waited for, the session told which replies are on their way (for a
// restore from a signal handler), and those waited for before the terminal is given back.
#pragma once

#include <csignal>

#include "platform/host/terminal/terminal_frontend.h"

namespace host::terminal {

// Sends the start-up queries, round by round (terminal_queries.h: FirstQueries and, where the
// first round's answers and `environment` show no multiplexer, SecondQueries), and reads what
// comes back until each round's status reply (sent last) is in, wait_ms pass, or *interrupt
// is set. Key bytes that come meanwhile are kept; a reply still on its way is taken when it
// comes.
void AskTerminal(TerminalFrontend& frontend, int wait_ms, const TerminalEnvironment& environment,
                 const volatile std::sig_atomic_t* interrupt);
// Tells the terminal session which replies are on their way.
void NoteRepliesAwaited(TerminalFrontend& frontend);
// Reads the replies still on their way, in raw mode, for at most ReplyWait_ns; key bytes
// that come meanwhile are kept, in order.
void AwaitOutstandingReplies(TerminalFrontend& frontend);

}  // namespace host::terminal
