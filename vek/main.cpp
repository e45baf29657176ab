// vek: the simulator-debugger. Built twice: as the screen program, with the
// shell and its windows (VEK_HAVE_SHELL), and as vek itself without them,
// which runs batch mode and hands a run that wants a display to the screen
// program (VEK_SCREEN_PROGRAM, beside it).
#include "toollib/quit.h"
#include "vek/start/start.h"

#ifdef VEK_HAVE_SHELL
#include "vek/shell/shellmain.h"
#endif
#ifdef VEK_HAVE_VIEWS
#include "vek/views/windows.h"
#endif

int main(int argc, char** argv) {
#ifdef VEK_HAVE_SHELL
    vek::ShellMain shell = vek::shellmain;
#ifdef VEK_HAVE_VIEWS
    vek::shell::attachviews = vek::views::attachviews;
#endif
#else
    vek::ShellMain shell = nullptr;
#endif
#ifdef VEK_SCREEN_PROGRAM
    const char* screen = VEK_SCREEN_PROGRAM;
#else
    const char* screen = nullptr;
#endif
    return tl::runmain([&] { return vek::vekmain(argc, argv, shell, screen); });
}
