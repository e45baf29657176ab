// The main source window's pane of a frame, as the tests of the windowed
// debugger find it (null when there is none).
#pragma once

#include <QMdiArea>
#include <QMdiSubWindow>

#include "vek/shell/shell.h"
#include "vek/views/qt/sourcepane.h"

namespace vekpicturetest {

inline vek::views::SourcePane* mainsource(vek::shell::MainWindow& frame) {
    for (QMdiSubWindow* sub : frame.mdi()->subWindowList())
        if (sub->windowTitle() == "Source")
            if (auto* host = dynamic_cast<vek::shell::HostWindow*>(sub))
                return dynamic_cast<vek::views::SourcePane*>(host->pane(0));
    return nullptr;
}

}  // namespace vekpicturetest
