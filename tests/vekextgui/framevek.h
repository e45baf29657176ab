// A debugger on the fixture program with the frame window shown and bound
// to the exports (menu commands and typed lines go nowhere); the end takes
// back what it set for the process.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "fxobject.h"
#include "scratch.h"
#include "vek/command/ext/exports.h"
#include "vek/command/ext/ext.h"
#include "vek/core/session/session.h"
#include "vek/core/support/output.h"
#include "vek/shell/exporthost.h"
#include "vek/shell/shell.h"

namespace framevek {

struct Nowhere : vek::shell::CommandHost {
    void docmd(const std::string&) override {}
};

struct FrameVek {
    scratch::Dir dir;
    std::unique_ptr<vek::Session> s = vek::freshsession();
    std::unique_ptr<vek::Debugger> d;
    Nowhere commands;
    std::unique_ptr<vek::shell::Shell> screen;

    // box answers the boxes the frame shows.
    FrameVek(const std::string& name, std::function<platform::BoxAnswer(const platform::BoxRequest&)> box)
        : dir(name) {
        setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
        vek::resetoutput();
        vek::shell::responder() = {};
        vek::shell::responder().box = std::move(box);
        d = std::make_unique<vek::Debugger>(*s);
        vek::resetextensions(d.get());
        vek::resetexports();
        const std::string obj = dir.file("fx.o");
        fixture::writefile(obj, fx::object());
        d->quiet = true;
        d->docmd(("load " + obj).c_str(), 1);
        screen = std::make_unique<vek::shell::Shell>(&commands);
        frame().show();
        frame().startup();
        vek::shell::bindexports(frame());
    }
    ~FrameVek() {
        vek::shell::unbindexports();
        screen.reset();
        vek::resetextensions(nullptr);
        d.reset();
        s.reset();
        vek::shell::responder() = {};
        platform::setwindowhost(nullptr);
    }
    FrameVek(const FrameVek&) = delete;
    FrameVek& operator=(const FrameVek&) = delete;
    vek::shell::MainWindow& frame() { return screen->frame(); }
};

}  // namespace framevek
