// <regex> for the tests that read gdb's and vek's output. Built with the
// sanitizers at -O1, GCC 12 warns that the library's own automaton copies a
// state that may be uninitialised; it is not (the state is made whole just
// before), so the warning is silenced here, for that header alone.
#pragma once

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
