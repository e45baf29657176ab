// The exports that reach the frame window once the shell is bound to them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>

#include <fstream>

#include "framevek.h"
#include "fxobject.h"
#include "platform/dll.h"
#include "scratch.h"
#include "vek/command/ext/exports.h"
#include "vek/command/ext/ext.h"
#include "vek/core/session/session.h"
#include "vek/core/support/output.h"
#include "vek/shell/exporthost.h"
#include "vek/shell/shell.h"
#include "vek/command/ext/vekext.h"
#include "vek/views/machineexports.h"
#include "vek/views/machinehosts.h"
#include "vek/views/projectexports.h"
#include "vek/views/varwindows.h"
#include "vek/views/qt/browsers.h"
#include "vek/views/qt/sourceexports.h"
#include "vek/views/qt/sourcepane.h"

namespace {

// FrameVek loads the fixture program and shows the frame bound to the exports. Every box the frame
// shows is answered with Ok.
TEST(FrameExports, ReachTheFrameWhileBound) {
    framevek::FrameVek v("vekextframe", [](const platform::BoxRequest&) { return platform::BoxAnswer::Ok; });
    auto& d = v.d;
    const scratch::Dir& dir = v.dir;
    {
        vek::shell::MainWindow& frame = v.frame();
        // While bound, the window exports hand back the frame's own main window, MDI area and tool
        // bar.
        EXPECT_EQ(GetVekMainWindow(), static_cast<QMainWindow*>(&frame));
        EXPECT_EQ(vek::extensions().mainwindow, GetVekMainWindow());
        EXPECT_EQ(GetVekMDIWindow(), frame.mdi());
        EXPECT_EQ(GetVekBtnBarWindow(), frame.toolbar());
        ASSERT_NE(GetVekFontObject(), nullptr);
        EXPECT_EQ(GetVekColor(0x105), frame.config.palette.get(5));

        LeftStatus("left");
        EXPECT_EQ(frame.statustext(0), "left");
        // WinStatGauge switches the gauge on, and WinStatGaugeAdd(4) then leaves its done count at
        // 4.
        WinStatGauge(1, 10);
        WinStatGaugeAdd(4);
        EXPECT_TRUE(frame.gaugestate().on);
        EXPECT_EQ(frame.gaugestate().done, 4u);
        SetVekWindowsStyle(3);
        EXPECT_EQ(frame.arrangement(), 191);
        EXPECT_EQ(MDIUpdate(), 1);

        // Windows, menus and the tool bar.
        EXPECT_EQ(CommandDisplay(1), 1);
        // Asking again while the command window is open still returns 1 and leaves it open.
        EXPECT_EQ(CommandDisplay(1), 1);
        EXPECT_TRUE(frame.cmdopen());
        EXPECT_EQ(CommandDisplay(0), 0);
        EXPECT_FALSE(frame.cmdopen());
        // The insert position equals the action count of menu 8 and grows by one after an insert.
        const int items = GetExtensionsMenuInsertPos();
        EXPECT_EQ(items, int(frame.menuat(8)->actions().size()));
        // Static so that the capture-less lambda, passed as a plain function pointer, can still
        // write it.
        static int reached = 0;
        RegisterMenuCommandFunction([](int id) { reached = id; });
        const int id = AllocateMenuIDs(1);
        EXPECT_EQ(VekInsertMenuItem(frame.menuat(8), items, "&Mine", id), 1);
        ASSERT_EQ(GetExtensionsMenuInsertPos(), items + 1);
        // Triggering the new menu item calls the registered function with the allocated id.
        frame.menuat(8)->actions().back()->trigger();
        EXPECT_EQ(reached, id);
        static const char* const picture[] = {"2 2 2 1", "a c #000000", "b c #FFFFFF", "ab", "ba"};
        const int buttons = int(frame.toolbar()->actions().size());
        platform::Library self = platform::programlibrary();
        // An unknown picture name adds no button and returns 0.
        EXPECT_EQ(AddButtonToBar(self.handle, "NoSuchPicture"), 0);
        platform::closelibrary(self);
        // Adds a button through the export host with a copied 2×2 XPM picture. The tool bar gains
        // exactly one action.
        ASSERT_EQ(vek::exportstate().host.addbutton(vek::copyxpm(picture)), 1);
        ASSERT_EQ(int(frame.toolbar()->actions().size()), buttons + 1);
        frame.toolbar()->actions().back()->trigger();
        // The new button reaches the same registered command function, here with 1000.
        EXPECT_EQ(reached, 1000);
        // SetVekWindow accepts 0xF020 and refuses 0x1234. SetVekSubWindow with a null handle does
        // nothing and returns 0.
        EXPECT_EQ(SetVekWindow(0xF020), 1);
        EXPECT_EQ(SetVekWindow(0x1234), 0);
        EXPECT_EQ(SetVekSubWindow(nullptr, 0xF020), 0);
        // A handle vek never gave out (the extension's own data, a stale
        // pointer) is no window and no menu: nothing is done.
        {
            // Readable memory vek never handed out. Every lookup below must reject it, and the
            // frame must still be visible afterwards.
            std::vector<void*> junk(64, nullptr);
            void* bad = junk.data();
            EXPECT_EQ(SetVekSubWindow(bad, 0xF060), 0);
            DeleteSourceBrowser(bad);
            DeleteFileBrowser(bad);
            DeleteFunctionBrowser(bad);
            DeleteMemoryBrowser(bad);
            EXPECT_EQ(VekInsertMenuItem(bad, 0, "x", 5000), 0);
            // The main window is not a menu, so the insert is refused.
            EXPECT_EQ(VekInsertMenuItem(GetVekMainWindow(), 0, "x", 5000), 0);
            EXPECT_TRUE(frame.isVisible());
        }

        // A dialog's combo box, named by its number.
        QDialog dialog;
        // The browser exports find combo boxes by an object name equal to the number passed. 610
        // is editable, 611 is not.
        auto* files = new QComboBox(&dialog);
        files->setObjectName("610");
        files->setEditable(true);
        auto* funcs = new QComboBox(&dialog);
        funcs->setObjectName("611");
        // Fills combo 610 with the program's one source file followed by the "*.*" wildcard.
        BrowserListFiles(&dialog, 610, 1);
        ASSERT_EQ(files->count(), 2);
        EXPECT_EQ(files->itemText(0), "fx.c");
        EXPECT_EQ(files->itemText(1), "*.*");
        BrowserListFuncs(&dialog, 611, "*.*");
        ASSERT_EQ(funcs->count(), 3);
        EXPECT_EQ(funcs->itemText(2), "g");
        // No child is named 612, so nothing is filled.
        BrowserListVars(&dialog, 612, nullptr);   // no such combo: nothing happens

        // The interrupt list in its dialog.
        std::ofstream(dir.file("vectors.lst")) << "0x100 Reset\n0x500 Timer\n";
        // Each line of the list file gives one interrupt, so two are loaded.
        EXPECT_EQ(LoadInterrupts(dir.file("vectors.lst").c_str()), 2);
        // Static for the same reason as reached: the hook lambda captures nothing.
        static int rows = -1;
        vek::shell::responder().dialog = [](QDialog* shown) {
            // The interrupt dialog holds a tree named "106". Row 1 column 1 must be Timer, and its
            // first push button closes it.
            auto* list = shown->findChild<QTreeWidget*>("106");
            rows = list ? list->topLevelItemCount() : -1;
            if (list && rows > 1) {
                EXPECT_EQ(list->topLevelItem(1)->text(1), "Timer");
            }
            shown->findChild<QPushButton*>()->click();
        };
        // ShowInterrupts returns 1 after its dialog has run and closed.
        EXPECT_EQ(ShowInterrupts(), 1);
        EXPECT_EQ(rows, 2);
        vek::shell::responder().dialog = nullptr;

        // The machine windows, once the views are bound too.
        vek::views::MachineWindows machine;
        // Registering and binding the machine views lets the register and memory exports reach
        // this MachineWindows.
        vek::views::registermachineviews(frame, *d, machine);
        vek::views::bindmachineexports(frame, *d, machine);
        EXPECT_EQ(RegistersDisplay(1), 1);
        ASSERT_TRUE(machine.regs);
        EXPECT_EQ(RegistersDisplay(1), 1);   // open already: nothing changes
        // The code SetVekWindow accepted above minimizes the registers window.
        SetRegistersWindow(0xF020);
        EXPECT_TRUE(machine.regs->isMinimized());
        EXPECT_EQ(RegistersDisplay(0), 0);
        // The new memory browser is recorded in machine.memory.
        void* data = CreateMemoryDataBrowser("Data", fx::Data, 8, 2, vek::views::FmtHex, 1);
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(machine.memory.size(), 1u);
        // A data memory browser is open, so the data update reports 1. There is none for code
        // memory, so that update reports 0.
        EXPECT_EQ(VekDataMemUpdate(1), 1);
        EXPECT_EQ(VekCodeMemUpdate(1), 0);
        // For a memory browser handle, 0xF030 maximizes its window.
        EXPECT_EQ(SetVekSubWindow(data, 0xF030), 1);
        EXPECT_TRUE(machine.memory[0]->isMaximized());
        DeleteMemoryBrowser(data);
        // The entry may be null after deletion, so it is checked before isVisible.
        EXPECT_FALSE(machine.memory[0] && machine.memory[0]->isVisible());
        // Unbinding comes before machine goes out of scope.
        vek::views::unbindmachineexports();

        // The project pane.
        {
            // The pane starts hidden so that ApplicationTreeDisplay(1) has to show it.
            vek::ProjectPane pane(&frame);
            frame.addDockWidget(Qt::LeftDockWidgetArea, &pane);
            pane.hide();
            vek::bindprojectexports(pane);
            EXPECT_EQ(ApplicationTreeDisplay(1), 1);
            EXPECT_TRUE(pane.isVisible());
            EXPECT_EQ(ApplicationTreeDisplay(0), 0);
            EXPECT_FALSE(pane.isVisible());
            // Unbound and removed from the frame before the pane is destroyed at the end of the
            // block.
            vek::unbindprojectexports();
            frame.removeDockWidget(&pane);
        }

        // Source windows and lists, once the source views are bound.
        std::ofstream(dir.file("fx.c")) << "int main(void)\n{\n}\n";
        d->srcpath.text = dir.path().string();
        {
            vek::views::SourceViews sources(frame, d->srcpath);
            vek::views::Browsers browsers(frame, sources);
            vek::views::bindsourceexports(frame, *d, sources, browsers);
            void* source = CreateSourceBrowser("fx.c");
            ASSERT_NE(source, nullptr);
            // fx.c already has a window, so the second call brings it up and returns null.
            EXPECT_EQ(CreateSourceBrowser("fx.c"), nullptr);   // it has one: brought up
            EXPECT_EQ(BrowseFunction("g", nullptr, 0), source);
            EXPECT_EQ(BrowseFunction("nosuch", nullptr, 0), nullptr);
            void* list = CreateFunctionBrowser();
            ASSERT_NE(list, nullptr);
            // Climbs from the function list to its MDI subwindow. QPointer turns null if that
            // widget is deleted, so the check after DeleteFunctionBrowser holds either way.
            QPointer<QWidget> host = static_cast<QWidget*>(list)->parentWidget();
            while (host && !qobject_cast<QMdiSubWindow*>(host.data())) host = host->parentWidget();
            ASSERT_TRUE(host);
            DeleteFunctionBrowser(list);
            EXPECT_FALSE(host && host->isVisible());
            // The pick dialogs: the name chosen, or null for Cancel and
            // for nothing chosen.
            static std::string pick;
            // The hook picks by the static pick. "cancel" rejects. "fx.c" is chosen in combo 610
            // and names in 611. A name not in the list leaves index -1 and an empty edit text,
            // then button 601 is pressed.
            vek::shell::responder().dialog = [](QDialog* shown) {
                if (pick == "cancel") return shown->reject();
                auto* names = shown->findChild<QComboBox*>(pick == "fx.c" ? "610" : "611");
                ASSERT_NE(names, nullptr);
                names->setCurrentIndex(names->findText(QString::fromStdString(pick)));
                if (names->currentIndex() < 0) names->setEditText({});
                shown->findChild<QPushButton*>("601")->click();
            };
            pick = "fx.c";
            EXPECT_STREQ(SelectSourceFile(), "fx.c");
            pick = "g";
            EXPECT_STREQ(SelectSourceFunction(), "g");
            pick = "none";
            // "none" is not in the function list, so nothing is chosen and the result is null.
            EXPECT_EQ(SelectSourceFunction(), nullptr);
            pick = "cancel";
            EXPECT_EQ(SelectSourceFunction(), nullptr);
            EXPECT_EQ(SelectSourceFile(), nullptr);
            vek::shell::responder().dialog = nullptr;
            vek::views::unbindsourceexports();
        }

        // After unbinding, the main window export and the extension state's window are null, and
        // MDIUpdate returns 0.
        vek::shell::unbindexports();
        EXPECT_EQ(GetVekMainWindow(), nullptr);
        EXPECT_EQ(vek::extensions().mainwindow, nullptr);
        EXPECT_EQ(MDIUpdate(), 0);
    }
}

}  // namespace
