// The shell tests run with a QApplication on the offscreen platform.
#include <QApplication>

#include <cstdlib>

#include "tests/scratch.h"

int main(int argc, char** argv) {
    // (on the X server of the environment when QV_TEST_X is set: the tests
    // that a window manager takes part in)
    const char* x = std::getenv("QV_TEST_X");
    setenv("QT_QPA_PLATFORM", x && *x ? "xcb" : "offscreen", 1);
    // Qt keeps its runtime files here rather than in the temporary directory
    setenv("XDG_RUNTIME_DIR", scratch::processdir().path().c_str(), 1);
    testing::InitGoogleTest(&argc, argv);
    int status;
    {
        QApplication app(argc, argv);
        status = RUN_ALL_TESTS();
    }
    return status;
}
