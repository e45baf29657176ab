// The symbol dialog and the code event editor offscreen.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "tests/vekshell/shelltest.h"
#include "vek/views/model/eventview.h"
#include "vek/views/qt/eventdialogs.h"

using namespace vek::views;

namespace {

class Dialogs : public vekshelltest::ShellTest {};

// Of the two names handed to the dialog, only one ends up in its list. The value field shows the
// lookup's address for "main" in hex. Edit text that the lookup can't resolve clears that field,
// and choose() then answers with one beep on the frame.
TEST_F(Dialogs, NonSymbolEmptiesTheValueAndSelectBeeps) {
    auto& frame = start();
    auto lookup = [](const std::string& n) -> std::optional<uint32_t> {
        if (n == "main") return 0x1000;
        return std::nullopt;
    };
    SymbolDialog dlg(frame, {"main", ".time"}, lookup, true);
    EXPECT_EQ(dlg.names()->count(), 1);
    EXPECT_EQ(dlg.value()->text(), "0x1000");
    dlg.names()->setEditText("nosuch");
    EXPECT_EQ(dlg.value()->text(), "");
    int beeps = frame.beeps;
    dlg.choose();
    EXPECT_EQ(frame.beeps, beeps + 1);
}

// An address that doesn't parse ends in exactly one "Error" box and leaves the journal empty. Once
// the address is cleared, a function with start and end lines is journalled as a single break
// command and the dialog's result becomes 1.
TEST_F(Dialogs, CodeEventEditorChecksAndRuns) {
    auto& frame = start();
    CodeEventDialog dlg(frame, nullptr);
    dlg.address->setText("12ab");
    dlg.ok();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].text, codeeventerror::kBadAddress);
    EXPECT_TRUE(frame.journal.empty());
    dlg.address->clear();
    dlg.function->setCurrentText("main");
    dlg.start->setText("10");
    dlg.end->setText("20");
    dlg.ok();
    EXPECT_EQ(frame.journal, std::vector<std::string>{"break main():10:20 {}"});
    EXPECT_EQ(dlg.result(), 1);
}

}  // namespace
