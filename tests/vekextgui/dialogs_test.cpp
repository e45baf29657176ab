// The Extensions, Loaded Extensions, Calls and Path Editor dialogs driven
// as a user would, with the sample extension.
#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
#include <fstream>

#include "scratch.h"
#include "vek/command/ext/exports.h"
#include "vek/command/ext/ext.h"
#include "vek/core/session/session.h"
#include "vek/core/support/output.h"
#include "vek/shell/extdialogs.h"
#include "vek/shell/shell.h"

namespace {

namespace fs = std::filesystem;
using namespace vek::shell;

// Test window host: it records every message box request, answers each with Ok and counts beeps,
// so tests can check what was shown by its text or caption and how many beeps there were.
struct Host : platform::WindowHost {
    std::vector<platform::BoxRequest> boxes;
    int beeps = 0;
    platform::BoxAnswer messagebox(const platform::BoxRequest& box) override {
        boxes.push_back(box);
        return platform::BoxAnswer::Ok;
    }
    void beep() override { ++beeps; }
};

// Each test gets a fresh session, debugger, extension and export state and its own scratch
// directory. TearDown undoes this in reverse order.
class Dialogs : public testing::Test {
protected:
    Host host;
    scratch::Dir dir{"vekextgui"};
    std::unique_ptr<vek::Session> s;
    std::unique_ptr<vek::Debugger> d;
    // The debugger must exist before resetextensions is handed it. Setting extcmd lets the
    // debugger's docmd reach extension commands such as io and iox, which a later test issues.
    void SetUp() override {
        vek::resetoutput();
        platform::setwindowhost(&host);
        s = vek::freshsession();
        d = std::make_unique<vek::Debugger>(*s);
        vek::resetextensions(d.get());
        vek::resetexports();
        d->extcmd = vek::extcmd;
        // Clears the responder so no dialog hook from an earlier test answers this one.
        responder() = {};
    }
    void TearDown() override {
        responder() = {};
        // The extension state drops its debugger pointer before the debugger is destroyed, and the
        // window host is cleared last so no later test reaches this Host.
        vek::resetextensions(nullptr);
        d.reset();
        s.reset();
        platform::setwindowhost(nullptr);
    }
    // Copies the io sample into the scratch directory and makes that directory the whole extension
    // path, so the scan finds exactly one available extension.
    void scan() {
        fs::copy_file(std::string(SAMPLES) + "io.so", dir.path() / "io.so");
        vek::extensions().extenpath = dir.path().string();
        vek::scanextpath();
    }
};

// With nothing scanned, each dialog entry shows a message box instead of a dialog, in call order.
TEST_F(Dialogs, EmptyListsGiveBoxes) {
    availdlg(nullptr);
    loadeddlg(nullptr);
    ASSERT_EQ(host.boxes.size(), 2u);
    EXPECT_EQ(host.boxes[0].text, "No available extensions");
    EXPECT_EQ(host.boxes[1].text, "No Loaded Extensions");
}

// A full round: scan, load from the Extensions dialog, run two extension commands, then use the
// Loaded dialog to list the calls and close the extension.
TEST_F(Dialogs, LoadShowCallsAndClose) {
    scan();
    {
        // Scoped so this dialog is destroyed before the Loaded dialog is built.
        ExtensionsDialog dialog;
        ASSERT_EQ(dialog.list->count(), 1);
        EXPECT_EQ(dialog.list->item(0)->text(), "IO sample");
        dialog.list->setCurrentRow(0);
        EXPECT_EQ(dialog.help->text(), "Prints the io lines it gets");
        EXPECT_EQ(dialog.version->text(), "1.2");
        dialog.tabs->setCurrentIndex(1);
        EXPECT_EQ(dialog.list->viewMode(), QListView::ListMode);
        // Loading moves the extension from the available list to the loaded list, so the available
        // dialog's list empties.
        dialog.load->click();
        EXPECT_EQ(vek::extensions().loaded.size(), 1u);
        EXPECT_EQ(dialog.list->count(), 0);  // loaded: no longer available
    }
    // The Calls dialog later lists these two commands in the order they were issued.
    d->docmd("iox 5", 1);
    d->docmd("io 6", 1);
    LoadedDialog dialog;
    ASSERT_EQ(dialog.list->count(), 1);
    // Show Calls stays hidden until a row is selected.
    EXPECT_TRUE(dialog.showcalls->isHidden());
    dialog.list->setCurrentRow(0);
    EXPECT_EQ(dialog.word->text(), "io");
    EXPECT_EQ(dialog.options->text(), "io <anything>");
    EXPECT_FALSE(dialog.autoload->isChecked());
    EXPECT_FALSE(dialog.closeext->isHidden());
    EXPECT_FALSE(dialog.showcalls->isHidden());
    QStringList calls;
    // The responder's dialog hook runs in place of showing the modal dialog. It copies the Calls
    // dialog's rows and accepts, so the click returns.
    responder().dialog = [&](QDialog* shown) {
        if (auto* c = dynamic_cast<CallsDialog*>(shown))
            for (int i = 0; i < c->list->count(); ++i) calls << c->list->item(i)->text();
        shown->accept();
    };
    dialog.showcalls->click();
    EXPECT_EQ(calls, (QStringList{"iox 5", "io 6"}));
    // Closing makes the sample print its close line to stdout, which is captured here and
    // searched.
    testing::internal::CaptureStdout();
    dialog.closeext->click();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("sample close: IO sample"), std::string::npos);
    EXPECT_EQ(dialog.list->count(), 0);
    EXPECT_TRUE(dialog.closeext->isHidden());
    EXPECT_TRUE(vek::extensions().loaded.empty());
}

// An extension without an icon of its own shows the program's.
TEST_F(Dialogs, ItemsShowAnIcon) {
    // The noicon sample is scanned together with io, giving two items. Each must still carry a
    // non-null icon.
    fs::copy_file(std::string(SAMPLES) + "noicon.so", dir.path() / "noicon.so");
    scan();
    ExtensionsDialog dialog;
    ASSERT_EQ(dialog.list->count(), 2);
    for (int i = 0; i < dialog.list->count(); ++i)
        EXPECT_FALSE(dialog.list->item(i)->icon().isNull()) << dialog.list->item(i)->text().toStdString();
}

// The path is a list of directories joined by "|", as path() returns it.
TEST_F(Dialogs, PathEditor) {
    fs::create_directory(dir.path() / "one");
    fs::create_directory(dir.path() / "two");
    std::ofstream(dir.file("file")) << "x";
    const std::string one = dir.file("one"), two = dir.file("two");
    // Starts with one entry, "one". Append stays disabled while the field is empty.
    PathDialog dialog(one);
    EXPECT_FALSE(dialog.append->isEnabled());
    dialog.field->setText(QString::fromStdString(one));
    EXPECT_TRUE(dialog.append->isEnabled());
    // Before needs a selected row, and none is selected yet.
    EXPECT_FALSE(dialog.before->isEnabled());
    // Appending a directory that is already listed beeps instead of adding a duplicate.
    dialog.append->click();
    EXPECT_EQ(host.beeps, 1);  // already there
    dialog.field->setText(QString::fromStdString(dir.file("file")));
    // A plain file is refused with a "Not a directory" box and the list is left as it was.
    dialog.append->click();
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].caption, "Not a directory");
    dialog.list->setCurrentRow(0);
    dialog.field->setText(QString::fromStdString(two));
    EXPECT_TRUE(dialog.before->isEnabled());
    // Before inserts the field's directory ahead of the selected row, so two precedes one.
    dialog.before->click();
    EXPECT_EQ(dialog.path(), two + "|" + one);
    dialog.list->setCurrentRow(0);
    // Removing row 0 (two) leaves only one, and Before is disabled again.
    dialog.remove->click();
    EXPECT_FALSE(dialog.before->isEnabled());
    dialog.list->setCurrentRow(0);
    // setCurrentRow does not emit itemClicked, so the signal is raised by hand to run the dialog's
    // click handling, after which After is enabled.
    Q_EMIT dialog.list->itemClicked(dialog.list->item(0));
    EXPECT_TRUE(dialog.after->isEnabled());
    // After puts the field's directory (still two) behind the selected row: one|two.
    dialog.after->click();
    EXPECT_EQ(dialog.path(), one + "|" + two);

    // OK sets the extension path and scans it.
    fs::copy_file(std::string(SAMPLES) + "io.so", dir.path() / "two" / "io.so");
    // extpathdlg starts from the current extension path. The hook appends two and presses OK
    // inside the dialog.
    vek::extensions().extenpath = one;
    responder().dialog = [&](QDialog* shown) {
        auto* p = static_cast<PathDialog*>(shown);
        p->field->setText(QString::fromStdString(two));
        p->append->click();
        p->ok->click();
    };
    // OK returns true, stores the edited path and rescans it, which finds io.so in two.
    EXPECT_TRUE(extpathdlg(nullptr));
    EXPECT_EQ(vek::extensions().extenpath, one + "|" + two);
    EXPECT_EQ(vek::extensions().available.size(), 1u);
}

}  // namespace
