// The dialogs' controls and the go-till dialogs.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QListWidget>
#include <QPainter>

#include "tests/vekshell/shelltest.h"
#include "vek/shell/controls.h"
#include "vek/shell/gotill.h"

namespace vekshelltest {
namespace {

using vek::shell::GoTillAnswer;

// The Load dialog shows each column whole: a long file name, its size,
// type and date are not cut.
TEST_F(ShellTest, TheLoadDialogShowsItsColumnsWhole) {
    // The name is long enough that a column sized to a default width would cut it off, so the
    // width checks below have something to catch.
    const std::string name = "a_program_with_a_rather_long_name_to_show_in_the_load_dialog.o";
    // 123456 bytes gives the size column a multi-digit number to fit.
    scratch.write("programs/" + name, std::string(123456, 'x'));
    // Points the Load dialog's starting folder at the scratch folder, so the only entry it lists
    // is the file written above.
    writeini("[Load]\nDirectory=" + (scratch.dir() / "programs").string() + "\n");
    vek::shell::MainWindow& frame = start();
    bool seen = false;
    // The hook receives the dialog that the command shows. Every check runs inside it, and the
    // test then rejects the dialog, so the command goes no further.
    vek::shell::responder().dialog = [&](QDialog* dialog) {
        auto* view = dialog->findChild<QTreeView*>("treeView");
        ASSERT_NE(view, nullptr);
        // the folder is read in the background: its rows come as events
        // (however long that takes on a busy machine)
        while (view->model()->rowCount(view->rootIndex()) == 0) QTest::qWait(10);
        QApplication::processEvents();
        // Exactly one row, since the scratch folder holds nothing else.
        ASSERT_EQ(view->model()->rowCount(view->rootIndex()), 1);
        EXPECT_EQ(view->model()->index(0, 0, view->rootIndex()).data().toString().toStdString(), name);
        // Only visible columns count; a hidden column may have any width.
        for (int c = 0; c < view->header()->count(); ++c)
            if (!view->isColumnHidden(c)) {
                // The cast goes through the public base-class interface, because QTreeView
                // declares its own sizeHintForColumn protected. Virtual dispatch still reaches the
                // tree view's override.
                EXPECT_GE(view->columnWidth(c), static_cast<QAbstractItemView*>(view)->sizeHintForColumn(c)) << c;
                // The header's hint covers the column title, and the check above covers the cells,
                // so neither the title nor any cell is cut.
                EXPECT_GE(view->columnWidth(c), view->header()->sectionSizeHint(c)) << c;
            }
        seen = true;
        dialog->reject();
    };
    frame.dispatch(101);
    // If no dialog had reached the hook, seen stays false and this check fails.
    EXPECT_TRUE(seen);
}

// Each rejected character beeps once: "12a3" keeps "123" with a single beep, and Backspace edits
// without beeping.
TEST_F(ShellTest, EditFieldsTakeOnlyTheirCharacters) {
    vek::shell::MainWindow& frame = start();
    vek::shell::FilterEdit num(vek::shell::EditKind::Num);
    int beeps = frame.beeps;
    QTest::keyClicks(&num, "12a3");
    EXPECT_EQ(num.text(), "123");
    EXPECT_EQ(frame.beeps, beeps + 1);
    QTest::keyClick(&num, Qt::Key_Backspace);
    EXPECT_EQ(num.text(), "12");
    EXPECT_EQ(frame.beeps, beeps + 1);

    vek::shell::FilterEdit hex(vek::shell::EditKind::Hex);
    QTest::keyClicks(&hex, "0x1F");
    EXPECT_EQ(hex.text(), "0x1F");
    // '$' and '?' are rejected by a hexadecimal field, though other kinds of field take them, as
    // the editaccepts checks below show.
    QTest::keyClicks(&hex, "$?");
    EXPECT_EQ(hex.text(), "0x1F");
    // editaccepts is the per-character rule on its own, with no widget: Gen takes '$', while Mask
    // takes '?' but not '$'.
    EXPECT_TRUE(vek::shell::editaccepts(vek::shell::EditKind::Gen, '$'));
    EXPECT_TRUE(vek::shell::editaccepts(vek::shell::EditKind::Mask, '?'));
    EXPECT_FALSE(vek::shell::editaccepts(vek::shell::EditKind::Mask, '$'));

    // A read-only field takes no focus, so typed keys never change its text.
    vek::shell::ReadEdit read;
    read.setText("seen");
    EXPECT_EQ(read.focusPolicy(), Qt::NoFocus);
    QTest::keyClicks(&read, "x");
    EXPECT_EQ(read.text(), "seen");

    // A click on the second item selects nothing (current row stays -1) and beeps once.
    vek::shell::DisabledBox list;
    list.addItems({"a", "b"});
    list.resize(100, 100);
    list.show();
    beeps = frame.beeps;
    QRect second = list.visualItemRect(list.item(1));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(list.currentRow(), -1);
    EXPECT_EQ(frame.beeps, beeps + 1);
}

TEST(ShellDraw3d, SunkenIsDarkAtTopLeftAndWhiteAtBottomRight) {
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::black);
    for (bool sunken : {true, false}) {
        {
            QPainter p(&image);
            vek::shell::draw3d(p, QRect(5, 5, 10, 10), sunken);
        }
        QRgb dark = qRgb(0x60, 0x60, 0x60), white = qRgb(255, 255, 255);
        // The rectangle covers pixels 5 to 14, so the checked pixels at 4 and 15 lie one pixel
        // outside it. Dark top-left and white bottom-right mean sunken, and raised swaps them.
        EXPECT_EQ(image.pixel(4, 10), sunken ? dark : white);
        EXPECT_EQ(image.pixel(10, 4), sunken ? dark : white);
        EXPECT_EQ(image.pixel(15, 10), sunken ? white : dark);
        EXPECT_EQ(image.pixel(10, 15), sunken ? white : dark);
    }
}

TEST(ShellGoTill, AnswersBecomeCommandLines) {
    vek::shell::ProgramIndex index;
    // The stub answers 7 only when its first argument is "f", and 0 otherwise. Function f
    // therefore yields "go f():7", while g yields "go g():" with nothing after the colon.
    index.firstline = [](const std::string& f, const std::string&) { return f == "f" ? 7u : 0u; };
    struct Case {
        int id;
        GoTillAnswer a;
        std::string error, line;
    } cases[] = {
        {202, {"", "main", "12", "", ""}, "", "go main():12"},
        {202, {"", "", "12", "", ""}, "", "go :12"},
        {202, {"main.c", "", "12", "", ""}, "", "go main.c:12"},
        {202, {"", "main", "", "0x100", ""}, vek::shell::gotillerror::kAddressAndPlace, ""},
        {202, {"", "", "", "12z", ""}, vek::shell::gotillerror::kBadAddress, ""},
        {202, {"", "", "", "0x100", ""}, "", "go @0x100"},
        {202, {}, vek::shell::gotillerror::kNothing, ""},
        {206, {"", "", "", "", "5"}, "", "step 5"},
        {206, {"", "", "", "", "5", true}, "", "istep 5"},
        {212, {"", "f", "", "", ""}, "", "go f():7"},
        {212, {"", "g", "", "", ""}, "", "go g():"},
        {213, {"a.c", "f", "", "", "", true}, "", "istep f():7"},
        {213, {"a.c", "", "", "", ""}, vek::shell::gotillerror::kNothing, ""},
    };
    // gotillcheck returns an empty string for a valid answer. gotillcommand is asked only in that
    // case, since the error rows carry no line.
    for (const Case& c : cases) {
        EXPECT_EQ(vek::shell::gotillcheck(c.id, c.a), c.error) << c.line;
        if (c.error.empty()) {
            EXPECT_EQ(vek::shell::gotillcommand(c.id, c.a, index), c.line);
        }
    }
}

TEST_F(ShellTest, GoTillSendsItsLineAndAConflictKeepsTheDialog) {
    vek::shell::MainWindow& frame = start();
    // Two files; b.c has only g, and every other file has f, g and main.
    frame.programindex.files = [] { return std::vector<std::string>{"a.c", "b.c"}; };
    frame.programindex.functions = [](const std::string& file) {
        return file == "b.c" ? std::vector<std::string>{"g"} : std::vector<std::string>{"f", "g", "main"};
    };
    int shown = 0;
    vek::shell::responder().dialog = [&](QDialog* d) {
        auto* dialog = dynamic_cast<vek::shell::GoTillDialog*>(d);
        ASSERT_NE(dialog, nullptr);
        ++shown;
        EXPECT_EQ(dialog->windowTitle(), "Go Editor");
        EXPECT_EQ(dialog->functionbox()->count(), 3);
        // setCurrentIndex alone does not emit activated, which Qt emits only on user choice, so
        // the signal is sent by hand. After it, the function box holds the single entry the stub
        // gives for b.c.
        dialog->filebox()->setCurrentIndex(2);
        Q_EMIT dialog->filebox()->activated(2);
        EXPECT_EQ(dialog->functionbox()->count(), 1);
        dialog->functionbox()->setEditText("main");
        QTest::keyClicks(dialog->addressfield(), "100");
        // A function plus an address conflict, so ok() leaves the dialog open and one error box is
        // recorded (checked below).
        dialog->ok();
        EXPECT_TRUE(dialog->isVisible());
        // typing a line empties the address
        QTest::keyClicks(dialog->linefield(), "12");
        EXPECT_TRUE(dialog->addressfield()->text().isEmpty());
        // With the file emptied, the second ok() produces "go main():12".
        dialog->filebox()->setEditText("");
        dialog->ok();
    };
    frame.dispatch(202);
    // The conflict kept the same dialog open rather than closing it and showing a new one.
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, vek::shell::gotillerror::kAddressAndPlace);
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"go main():12"}));

    // Cancel sends nothing; while running the menu beeps
    vek::shell::responder().dialog = [](QDialog* d) { d->reject(); };
    frame.dispatch(206);
    EXPECT_EQ(recorder.lines.size(), 1u);
    // While running, the go-till command beeps instead of opening its dialog.
    frame.setrunstate(true);
    int beeps = frame.beeps;
    frame.dispatch(202);
    EXPECT_EQ(frame.beeps, beeps + 1);
    frame.setrunstate(false);
}

}  // namespace
}  // namespace vekshelltest

namespace vekshelltest {
namespace {

// Masking off the alpha byte lets pixels be compared with plain 0xRRGGBB values.
QRgb at(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xffffff; }

TEST(ShellFrames3d, GroupAndTextDrawTheirFrames) {
    vek::shell::Group3D group("&Options");
    group.resize(160, 80);
    QImage image = group.grab().toImage();
    // The title strip is one text line high, so th + 12 lands in the body below it.
    const int th = QFontMetrics(group.font()).height();
    EXPECT_EQ(at(image, 0, 40), 0x606060u);    // the sunken frame round it: dark left
    EXPECT_EQ(at(image, 159, 40), 0xffffffu);  // white right
    EXPECT_EQ(at(image, 3, 4), 0xffffffu);     // the title strip, raised: white left
    EXPECT_EQ(at(image, 156, 4), 0x606060u);   // dark right
    EXPECT_EQ(at(image, 3, th + 12), 0xffffffu);  // the body, raised

    vek::shell::Text3D text("Size");
    text.resize(100, 30);
    image = text.grab().toImage();
    // The frame is drawn just outside the text extent: white one pixel left of it, dark one pixel
    // right of it.
    const QRect r = text.textextent();
    EXPECT_EQ(at(image, r.left() - 1, r.top() + 2), 0xffffffu);
    EXPECT_EQ(at(image, r.right() + 1, r.top() + 2), 0x606060u);
}

}  // namespace
}  // namespace vekshelltest
