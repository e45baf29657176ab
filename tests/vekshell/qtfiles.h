// Where the files Qt writes on its own go in a test process: a folder that
// lives as long as the process (scratch::processdir()), never the temporary
// directory nor a test's own folder.
#pragma once

#include <QSettings>
#include <QString>

#include <cstdlib>

#include "tests/scratch.h"

namespace qvtest {

// Called at the start of main, before the application object and the first
// test: the folder is then made before any of Qt's own data, and removed
// after it, at the process's exit.
inline void keepqtfiles() {
    // Qt's runtime files (else a folder it makes in the temporary directory)
    setenv("XDG_RUNTIME_DIR", scratch::processdir().path().c_str(), 1);
    // and its own settings (the colour dialog's custom colours, the file
    // dialog's state): Qt takes their folder from XDG_CONFIG_HOME once, at its
    // first settings, and writes there whenever a later dialog opens or
    // closes. The fixtures point XDG_CONFIG_HOME at a test's own folder (for
    // the program's settings) and remove it when the test ends: a later test
    // of the process would make it again.
    const QString settings = QString::fromStdString(scratch::processdir().file("qtsettings"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);
}

}  // namespace qvtest
