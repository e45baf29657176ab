// The shell tests run with a QApplication on the offscreen platform.
#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "tests/vekshell/qtfiles.h"
#include "vek/shell/shell.h"

int main(int argc, char** argv) {
    // (on the X server of the environment when QV_TEST_X is set: the tests
    // that a window manager takes part in)
    const char* x = std::getenv("QV_TEST_X");
    setenv("QT_QPA_PLATFORM", x && *x ? "xcb" : "offscreen", 1);
    qvtest::keepqtfiles();
    // a box or dialog that no test answers would wait for a person: it is
    // answered at once, its text on standard error, and the run fails (in
    // this process and in the vek programs the tests start)
    setenv("VEK_TEST_NOWAIT", "1", 1);
    testing::InitGoogleTest(&argc, argv);
    int status;
    {
        QApplication app(argc, argv);
        status = RUN_ALL_TESTS();
    }
    if (const int n = vek::shell::unanswered()) {
        std::fprintf(stderr, "%d box(es) or dialog(s) waited for a person (their texts above)\n", n);
        status = 1;
    }
    return status;
}
