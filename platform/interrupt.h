// The interrupt signal (Ctrl+C) as a flag. A program arms the handler once;
// the handler only records the interrupt, and the program polls the flag at
// points where it can stop cleanly (remove its partial output, exit 2).
//
// A program that writes files also treats SIGTERM (what `timeout` and a
// cancelled job send), SIGHUP and SIGPIPE (its output went away) as an
// interrupt, and a child it waits for (runprocess) is asked to end with
// SIGTERM when one arrives, so that no pass goes on writing after the
// program that started it has stopped.
#pragma once

namespace platform {

void catchinterrupt();      // install the SIGINT handler (and keepwriting)
void catchstops();          // the same for SIGINT, SIGTERM, SIGHUP and SIGPIPE
// A write past the file-size limit (a full disk as a limit says it) fails
// as a write, reported and cleaned up, instead of ending the program with
// SIGXFSZ where it stands (a temporary left behind, a file cut short).
void keepwriting();
bool interrupted();         // an interrupt arrived since the last reset
void resetinterrupt();      // forget it (tests)
void raiseinterrupt();      // record one as the handler would (tests)

// The child that runprocess waits for (0: none); signals that end the
// program are blocked while it is set up (see process.cpp).
void setwaitedchild(int pid);

}  // namespace platform
