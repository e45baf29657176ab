// SIGINT (and the other stops) recorded in a lock-free flag; see interrupt.h.
#include "platform/interrupt.h"

#include <csignal>
#include <initializer_list>
#include <sys/types.h>

namespace platform {

namespace {
volatile std::sig_atomic_t g_interrupted = 0;  // written by the signal handler only
volatile std::sig_atomic_t g_child = 0;        // the child being waited for, 0 none

extern "C" void oninterrupt(int) {
    g_interrupted = 1;
    if (g_child > 0) ::kill(static_cast<pid_t>(g_child), SIGTERM);
}

void arm(int signal) {
    struct sigaction sa {};
    sa.sa_handler = oninterrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(signal, &sa, nullptr);
}
}  // namespace

void catchinterrupt() {
    arm(SIGINT);
    keepwriting();
}

void catchstops() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) arm(signal);
    keepwriting();
}

void keepwriting() { std::signal(SIGXFSZ, SIG_IGN); }

bool interrupted() { return g_interrupted != 0; }
void resetinterrupt() { g_interrupted = 0; }
void raiseinterrupt() { g_interrupted = 1; }

void setwaitedchild(int pid) { g_child = pid; }

}  // namespace platform
