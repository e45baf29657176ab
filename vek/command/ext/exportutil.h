// Helpers shared by the files of the exported interface.
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "vek/command/control/control.h"
#include "vek/command/ext/exports.h"
#include "vek/command/ext/vekext.h"

namespace vek {

// The debugger the extensions work on.
Debugger& extdebugger();

// f's result when run carries it out, else 0 or null.
template <class F>
auto resultof(F f, bool (*run)(const std::function<void()>&)) -> decltype(f()) {
    if constexpr (std::is_void_v<decltype(f())>) {
        run(f);
    } else {
        decltype(f()) result{};
        run([&] { result = f(); });
        return result;
    }
}

// Runs f where vek's state is its own (see rundebugger) and gives its
// result; 0 or null when it could not run (the extensions close).
template <class F>
auto ondebugger(F f) -> decltype(f()) {
    if (ownsstate()) return f();
    return resultof(f, rundebugger);
}

// Runs f on the calling thread (see onanythread); 0 when it could not.
template <class F>
auto anythread(F f) -> decltype(f()) {
    return resultof(f, onanythread);
}

// Window work of an export (inside ondebugger): f done now and its answer
// given, or, where the calling thread runs its call with the screen set
// aside, f handed to vek's thread (done once it is back out of the
// extension) and the answer the call gives meanwhile. f holds copies of
// what it needs.
template <class F, class R>
R onscreen(F f, R meanwhile) {
    if (!awayfromscreen()) return f();
    screenlater([f] { f(); });
    return meanwhile;
}
template <class F>
void onscreen(F f) {
    if (!awayfromscreen()) return f();
    screenlater(f);
}

// A list of names: each NUL-ended, an extra NUL at the end; null when empty.
char* makelist(const std::vector<std::string>& names);
// A malloc'ed copy.
char* copyout(const std::string& text);
// Copies at most size - 1 characters and a NUL.
void copytext(char* buffer, int size, const char* text);

// The C copy of a variable record of the loaded program's tables (made
// when needed), or null.
VekVarRecord* cvar(const VarRecord* var);

}  // namespace vek
