// A user at the desk for the window tests: each step acts on the popup or
// dialog on the screen when it is there, with the keys and clicks a user
// makes; what nobody answers is cancelled, so that a box or popup that
// opens unexpectedly is a failure, never a hang.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace vekwindowstest {

// A user at the desk: each step acts on the popup or dialog on the screen
// (the one the step before opened) when it is there. A step that opens
// another popup or dialog is posted, so that its own event loop runs
// outside the user's.
struct Desk {
    using Step = std::function<bool(QWidget* top)>;   // true: done
    std::vector<Step> steps;
    std::string fault;     // why the user gave up
    bool abandon = false;  // a choice was refused: the rest is cancelled
    bool mayrefuse = false;  // a dialog that stays open after the steps is cancelled

    static QWidget* top() {
        if (QWidget* p = QApplication::activePopupWidget()) return p;
        return QApplication::activeModalWidget();
    }
    // Runs start (the click that opens the first popup), then the steps;
    // whatever is still open at the end is cancelled with Escape.
    void run(const std::function<void()>& start) {
        size_t next = 0;
        int idle = 0;
        QTimer user;
        user.setInterval(0);
        QObject::connect(&user, &QTimer::timeout, [&] {
            QWidget* w = top();
            if (!w) return;
            if (abandon || (mayrefuse && next == steps.size() && ++idle > 20)) {
                QTest::keyClick(w, Qt::Key_Escape);
                return;
            }
            if (next < steps.size() && steps[next](w)) {
                ++next;
                idle = 0;
                return;
            }
            // nothing for the user to do here: the dialog waits in vain
            if (++idle > 200) {
                if (fault.empty())
                    fault = next < steps.size() ? "step " + std::to_string(next + 1) + " not reached on " +
                                                      w->windowTitle().toStdString()
                                                : "left open: " + w->windowTitle().toStdString();
                QTest::keyClick(w, Qt::Key_Escape);
                idle = 0;
            }
        });
        user.start();
        start();
        for (int n = 0; n < 20; ++n) QApplication::processEvents();
        user.stop();
        if (fault.empty() && !abandon && next < steps.size()) fault = "step " + std::to_string(next + 1) + " not reached";
    }
    static void later(std::function<void()> act) { QTimer::singleShot(0, std::move(act)); }

    // Chooses the item id of the popup with the keys (into its submenu);
    // refused: why into fault ("greyed", "not offered").
    Step choose(int id, std::string* refused = nullptr) {
        return [this, id, refused](QWidget* w) {
            auto* menu = qobject_cast<QMenu*>(w);
            if (!menu) return false;
            for (QAction* a : menu->actions()) {
                bool holds = false;
                if (a->menu())
                    for (QAction* b : a->menu()->actions()) holds |= b->data().toInt() == id;
                if (holds) {
                    if (!a->isEnabled()) break;
                    menu->setActiveAction(a);
                    QTest::keyClick(menu, Qt::Key_Right);
                    return false;   // the submenu is the next popup
                }
                if (!a->menu() && a->data().toInt() == id && a->isVisible()) {
                    if (!a->isEnabled()) {
                        (refused ? *refused : fault) = "greyed";
                        QTest::keyClick(menu, Qt::Key_Escape);
                        abandon = true;
                        return true;
                    }
                    menu->setActiveAction(a);
                    QTest::keyClick(menu, Qt::Key_Return);
                    return true;
                }
            }
            (refused ? *refused : fault) = "not offered";
            QTest::keyClick(menu, Qt::Key_Escape);
            if (auto* outer = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                QTest::keyClick(outer, Qt::Key_Escape);
            abandon = true;
            return true;
        };
    }
    // Acts on the dialog titled title (its start) when it is the one open.
    static Step indialog(const QString& title, std::function<void(QDialog&)> act) {
        return [title, act](QWidget* w) {
            auto* dialog = qobject_cast<QDialog*>(w);
            if (!dialog || !dialog->windowTitle().startsWith(title)) return false;
            act(*dialog);
            return true;
        };
    }
    // Clicks a button of the dialog by its text (posted: it may open a
    // popup of its own).
    static void clickbutton(QDialog& d, const QString& text) {
        for (QAbstractButton* b : d.findChildren<QAbstractButton*>())
            if (b->text() == text && b->isVisible()) {
                QPointer<QAbstractButton> p(b);
                later([p] {
                    if (p) QTest::mouseClick(p, Qt::LeftButton);
                });
                return;
            }
    }
    static void clickok(QDialog& d) {
        if (auto* box = d.findChild<QDialogButtonBox*>())
            if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) {
                QPointer<QPushButton> p(ok);
                later([p] {
                    if (p) QTest::mouseClick(p, Qt::LeftButton);
                });
            }
    }
    // Types text over the first field's whole text.
    static void typeover(QDialog& d, const std::string& text) {
        QLineEdit* e = d.findChild<QLineEdit*>();
        if (!e) return;
        e->setFocus();
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(e, QString::fromStdString(text));
    }
};

}  // namespace vekwindowstest
