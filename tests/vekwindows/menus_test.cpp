// Every item of the menus, the popups and the tool bar reaches what it
// names. One table holds a row per command id and place: the effect a user
// sees (a command run, a window opened or focused, a dialog, a setting
// changed and shown) and how the test sees it. The test walks the menus as
// they are built, chooses each item as a user does and looks for the
// effect, so that an item that does nothing fails; every id of the menu
// tables must have its row.
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QFontDialog>
#include <QInputDialog>
#include <QTreeWidgetItemIterator>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>

#include "tests/vekwindows/windowsfixture.h"
#include "vek/command/control/sessionfile.h"
#include "vek/command/expr/expr.h"
#include "vek/core/debuginfo/texts.h"
#include "vek/core/support/output.h"

namespace {

using namespace vek::views;
namespace res = vek::resources;
using vek::shell::HostWindow;
using vek::shell::MainWindow;

// Where an item is chosen.
enum class Place {
    Frame,         // the main menu and the tool bar
    CmdStrip,      // the Command window's menu strip
    SourceStrip,   // a source window's menu strip
    FmtPopup,      // the Format button of an update dialog
    LblPopup,      // the popup on a label
    AsmPopup,      // the popup on a program symbol
    KeyBinding,    // a command of the Key Binding dialog's list that no menu item has
};

enum class Effect { Command, Window, Dialog, Setting, Inert };

class Menus;
// "" when the effect shows, else what is missing.
using Observe = std::function<std::string(Menus&)>;

struct Row {
    Place place;
    int32_t id;
    Effect effect;
    Observe observe;
    // The user's answer to a dialog the item opens (none: Cancel), to a
    // file dialog (none: Cancel), and a way to the item other than its
    // place's (the Stop button, which only a run leaves usable).
    std::function<void(QDialog*)> answer = {};
    std::function<QString(Menus&)> file = {};
    std::function<void(Menus&)> drive = {};
    // What the item needs first (a search that found a match for Find Next).
    std::function<void(Menus&)> ready = {};
    const char* why = "";   // an inert item: why it does nothing
    // The user's answer to a form the item opens (none: Cancel).
    std::function<void(FormDialog&)> form = {};
};

const Row* findrow(Place place, int32_t id);

// The colour each Setup, Colors item sets.
const std::map<int32_t, vek::shell::Config::ColourKey> kColourKeys = {
    {411, vek::shell::Config::Source},       {412, vek::shell::Config::Assembler},
    {413, vek::shell::Config::Instruction},  {414, vek::shell::Config::BkptOn},
    {415, vek::shell::Config::BkptOff},      {416, vek::shell::Config::Memory},
    {417, vek::shell::Config::CKeyword},     {420, vek::shell::Config::CLibrary},
    {421, vek::shell::Config::Comments},     {422, vek::shell::Config::Mnemonics},
    {423, vek::shell::Config::Preprocessor}, {424, vek::shell::Config::Defines},
    {425, vek::shell::Config::Typedefs},     {426, vek::shell::Config::Search},
};

// The font kind each Setup, Fonts item sets (407: all).
const std::map<int32_t, vek::shell::FontKind> kFontKinds = {
    {401, vek::shell::FontKind::Source},  {402, vek::shell::FontKind::Assembler}, {403, vek::shell::FontKind::Register},
    {404, vek::shell::FontKind::Monitor}, {405, vek::shell::FontKind::Stack},     {406, vek::shell::FontKind::Command},
    {407, vek::shell::FontKind::Source},  {408, vek::shell::FontKind::Memory},    {409, vek::shell::FontKind::Browser},
};

class Menus : public vekwindowstest::Windows {
public:
    using Windows::addstatic;
    using Windows::boxes;
    using Windows::stoppedindefs;
    using Windows::cell;
    using Windows::d;
    using Windows::ini;
    using Windows::monitorstatic;
    using Windows::session;
    using Windows::src;
    using Windows::stripitem;
    using Windows::views;
    MainWindow* framep = nullptr;
    MainWindow& frame() { return *framep; }
    // What the user saw while an item ran.
    std::vector<QString> asked;   // titles of dialogs, file dialogs and boxes
    size_t journal0 = 0;          // the journal's length before
    size_t events0 = 0, monitors0 = 0;   // the events and monitors before
    std::set<QString> shown0;     // the windows shown before
    bool ran = false;             // the target ran meanwhile
    bool checked0 = false;        // the item's check mark before
    bool forced = false;          // a run that the Stop button did not end
    std::set<int> linesmet;       // lines the Source window showed while it ran
    bool animating = false;       // the status bar counted animated steps
    const Row* row = nullptr;
    const QColor chosen{200, 0, 200};
    SourcePane* strippane = nullptr;   // the source window whose strip is walked
    int mark = 0;                      // the line of the search's match before
    std::string fault;                 // what went wrong on the way to the item
    int chosenpixels = 17;   // the font size chosen in the font dialog

    void SetUp() override {
        Windows::SetUp();
        framep = &open();
        vek::usesessionfiles(*d, vek::shell::sessionwindows(frame()));
        prepare();
        auto& r = vek::shell::responder();
        r.file = [this](const QString& title) {
            asked.push_back(title);
            return row && row->file ? row->file(*this) : QString();
        };
        r.dialog = [this](QDialog* dialog) {
            asked.push_back(dialog->windowTitle());
            if (row && row->answer)
                row->answer(dialog);
            else
                dialog->reject();
        };
        r.box = [this](const platform::BoxRequest& box) {
            asked.push_back(QString::fromStdString(box.caption));
            boxes.push_back(box);
            return platform::BoxAnswer::Ok;
        };
        formanswer() = [this](FormDialog& f) {
            asked.push_back(f.windowTitle());
            if (row && row->form) row->form(f);
        };
    }

    // What the rows take for granted (a load drops both): a file-scope
    // variable, which the data event editor lists, and an event.
    void prepare() {
        vek::FileRecord* file = d->di().files.empty() ? nullptr : d->di().files.front().get();
        if (file && !file->funcs.empty()) {
            auto& vars = file->funcs.back()->vars;
            if (std::none_of(vars.begin(), vars.end(), [](const vek::VarRecord& v) { return v.name == "g"; })) {
                vek::VarRecord g;
                g.name = "g";
                g.type = 24;
                g.sclass = vek::sc::FixExt;
                g.value = 0x2004;
                vars.push_back(g);
            }
        }
        if (eventcount() == 0) sendcmd(frame(), "break main.c:17");
        // a static s of main at 0x2000
        if (vek::FunctionRecord* main = vek::findfunc(d->di(), "main", nullptr))
            if (std::none_of(main->vars.begin(), main->vars.end(),
                             [](const vek::VarRecord& v) { return v.name == "s"; }))
                addstatic();
    }
    // A window of every font kind open.
    void openkinds() {
        for (int32_t id : {320, 310, 330, 340})
            if (!shownnow().count(id == 320   ? "Disassembly"
                                  : id == 310 ? "Registers"
                                  : id == 330 ? "Stack"
                                              : "Monitors"))
                frame().dispatch(id);
        if (!frame().cmdhost()) frame().dispatch(300);
        if (views->machine.memory.empty())
            openmemwin(frame(), *d, views->machine, datawindow(0x2000, 4, FmtHex, true), "data:0x2000", false);
        frame().dispatch(650);
    }
    size_t eventcount() {
        size_t n = 0;
        for (const auto& e : d->events)
            if (e && !e->removed && e->user) ++n;
        return n;
    }

    std::set<QString> shownnow() {
        std::set<QString> t;
        for (QMdiSubWindow* sub : frame().mdi()->subWindowList()) {
            auto* h = dynamic_cast<HostWindow*>(sub);
            if (sub->isVisible() && !(h && h->closed())) t.insert(sub->windowTitle());
        }
        if (views->project && views->project->isVisible()) t.insert("Project");
        if (frame().statusBar()->isVisible()) t.insert("status bar");
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != framep && w->isVisible() && !qobject_cast<QMenu*>(w) && !w->windowTitle().isEmpty())
                t.insert(w->windowTitle());
        return t;
    }
    QString active() {
        QMdiSubWindow* a = frame().mdi()->activeSubWindow();
        return a ? a->windowTitle() : QString();
    }
    std::vector<std::string> sent() {
        return {frame().journal.begin() + std::ptrdiff_t(std::min(journal0, frame().journal.size())),
                frame().journal.end()};
    }
    std::string capture(const std::string& line) { return vekwindowstest::printedby(frame(), line); }

    // Chooses an item as the user does (choose) and tells what is missing
    // of its row's effect.
    std::string run(const Row& r, const std::function<void()>& choose) {
        prepare();
        row = &r;
        fault.clear();
        if (r.ready) r.ready(*this);
        asked.clear();
        journal0 = frame().journal.size();
        events0 = eventcount();
        monitors0 = d->monitors.size();
        shown0 = shownnow();
        ran = false;
        QAction* item = r.place == Place::Frame ? frame().action(r.id) : nullptr;
        checked0 = item && item->isChecked();
        forced = false;
        int presses = 0;
        // the user meanwhile: a run is stopped with the Stop button, a colour
        // asked for inside another dialog gets its answer
        QTimer user;
        user.setInterval(0);
        linesmet.clear();
        animating = false;
        QObject::connect(&user, &QTimer::timeout, framep, [&] {
            if (frame().running()) {
                ran = true;
                linesmet.insert(views->sources.mainpane()->currentline());
                animating |= frame().statustext(0).startsWith(" Animate (");
                // (a few passes of the run's pump first: it has run some steps)
                if (++presses < 3) return;
                if (presses < 100) {
                    frame().toolaction(1)->trigger();
                } else {
                    d->flags.stop = 1;
                    forced = true;
                }
                return;
            }
            if (auto* c = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
                c->setCurrentColor(chosen);
                c->accept();
            }
        });
        // what the windows show between two steps, each time they are
        // painted (the pump may pass many steps between two of its turns)
        const std::function<void()> refresh0 = d->viewrefresh;
        if (refresh0)
            d->viewrefresh = [&, refresh0] {
                refresh0();
                ran = true;
                linesmet.insert(views->sources.mainpane()->currentline());
                animating |= frame().statustext(0).startsWith(" Animate (");
            };
        user.start();
        if (r.drive)
            r.drive(*this);
        else
            choose();
        user.stop();
        d->viewrefresh = refresh0;
        QApplication::processEvents();
        settle();
        std::string missing = r.effect == Effect::Inert ? std::string() : r.observe(*this);
        if (forced) missing += " (the Stop button did not end the run)";
        missing += fault;
        row = nullptr;
        return missing;
    }
};

// ---- how an effect is seen ----

std::string readfile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string join(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& e : v) s += (s.empty() ? "" : ", ") + e;
    return "[" + s + "]";
}

// Command lines sent through the interpreter, in order (each expected text
// begins its line).
Observe sends(std::vector<std::string> lines) {
    return [lines](Menus& m) -> std::string {
        const std::vector<std::string> s = m.sent();
        bool ok = s.size() >= lines.size();
        for (size_t i = 0; ok && i < lines.size(); ++i) ok = s[i].rfind(lines[i], 0) == 0;
        return ok ? "" : "sent " + join(s) + ", not " + join(lines);
    };
}

// A dialog, file dialog or box with that title.
Observe asks(QString title) {
    return [title](Menus& m) -> std::string {
        for (const QString& t : m.asked)
            if (t == title) return "";
        std::vector<std::string> seen;
        for (const QString& t : m.asked) seen.push_back(t.toStdString());
        return "no \"" + title.toStdString() + "\" asked (asked " + join(seen) + ")";
    };
}

// A window with that title shown, new or brought to the front.
Observe opens(QString title) {
    return [title](Menus& m) -> std::string {
        if (!m.shownnow().count(title)) return "no window \"" + title.toStdString() + "\" shown";
        if (m.shown0.count(title) && m.active() != title && title != "Project" && title != "On Vek")
            return "\"" + title.toStdString() + "\" not brought forward";
        return "";
    };
}

// A window shown or closed, its Show-menu check mark and tool button
// following.
Observe toggles(QString title) {
    return [title](Menus& m) -> std::string {
        const bool now = m.shownnow().count(title) != 0;
        if (now == (m.shown0.count(title) != 0)) return "\"" + title.toStdString() + "\" neither opened nor closed";
        const int32_t id = m.row->id;
        if (QAction* a = m.frame().action(id); a && a->isChecked() != now) return "the check mark does not follow";
        if (QAction* t = m.frame().toolaction(id); t && t->isChecked() != now) return "the tool button does not follow";
        return "";
    };
}

Observe all(std::vector<Observe> each) {
    return [each](Menus& m) {
        std::string missing;
        for (const Observe& o : each) missing += o(m);
        return missing;
    };
}

// The item's own check mark is on (a radio item) or flipped.
Observe checks() {
    return [](Menus& m) -> std::string {
        QAction* a = m.frame().action(m.row->id);
        return a && a->isChecked() ? "" : "not checked";
    };
}
Observe flips() {
    return [](Menus& m) -> std::string {
        QAction* a = m.frame().action(m.row->id);
        return a && a->isChecked() != m.checked0 ? "" : "the check mark did not change";
    };
}

Observe setting(const char* section, const char* key, const char* value) {
    return [=](Menus& m) -> std::string {
        const std::string v = m.frame().settings().read(section, key, "");
        return v == value ? "" : std::string(key) + "=" + v + ", not " + value;
    };
}

Observe arranged() {
    return [](Menus& m) -> std::string {
        return m.frame().arrangement() == m.row->id ? ""
                                                    : "the arrangement is " + std::to_string(m.frame().arrangement());
    };
}

// The columns of the main source window (of the window whose strip was
// used, with the item's check mark there).
Observe columns(bool address, Coverage coverage) {
    return [=](Menus& m) -> std::string {
        const bool own = m.row->place == Place::SourceStrip;
        SourcePane* pane = own ? m.strippane : m.views->sources.mainpane();
        const SourceColumns& c = pane->columns();
        if (c.address != address || c.coverage != coverage) return "the Source window's columns do not show it";
        if (own && !m.stripitem(pane, m.row->id)->isChecked()) return "the strip's check mark does not follow";
        return "";
    };
}

Observe holds(std::function<bool(Menus&)> test, const char* what) {
    return [=](Menus& m) -> std::string { return test(m) ? "" : what; };
}

// The pixels of a colour (or near it) in a window's picture.
int colourpixels(QWidget* w, QColor c) {
    if (!w) return 0;
    const QImage image = w->grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) < 40 && std::abs(p.green() - c.green()) < 40 &&
                std::abs(p.blue() - c.blue()) < 40)
                ++n;
        }
    return n;
}

// A file under the test's folder.
std::function<QString(Menus&)> scratchfile(std::string name, std::string text = "") {
    return [=](Menus& m) {
        if (!text.empty()) std::ofstream(m.src.file(name)) << text;
        return QString::fromStdString(m.src.file(name));
    };
}

void choosecolour(QDialog* dialog);

// The font dialog answered with a larger font and, through its Color...
// button, the chosen colour (the colour dialog that button opens is
// answered too).
void choosefont(QDialog* dialog) {
    if (qobject_cast<QColorDialog*>(dialog)) return choosecolour(dialog);
    auto* fonts = qobject_cast<QFontDialog*>(dialog);
    if (!fonts) return dialog->reject();
    QFont f = fonts->currentFont();
    f.setPixelSize(17);
    fonts->setCurrentFont(f);
    for (QPushButton* b : fonts->findChildren<QPushButton*>())
        if (b->text() == "&Color...") b->click();
    fonts->accept();
}

void choosecolour(QDialog* dialog) {
    auto* c = qobject_cast<QColorDialog*>(dialog);
    if (!c) return dialog->reject();
    c->setCurrentColor(QColor(200, 0, 200));
    c->accept();
}

// A font item chosen with a window of every kind open.
void fontitem(Menus& m) {
    m.openkinds();
    m.frame().action(m.row->id)->trigger();
}

// What a font item needs: text in every window of a kind (stopped in main,
// with a monitor).
void intext(Menus& m) {
    if (!m.d->innermost() || m.d->innermost()->line == 0) {
        // (the program loaded again: the items before reset the target)
        m.frame().dispatch(102, QString::fromStdString(vektest::program()));
        m.prepare();
        sendcmd(m.frame(), "go main.c:17");
    }
    if (m.d->monitors.empty()) sendcmd(m.frame(), "monit 1+2");
}

// Every open window of the item's font kind shows the chosen font and
// colour (in its content, below any menu strip).
Observe fontshown() {
    return [](Menus& m) -> std::string {
        const auto kind = kFontKinds.at(m.row->id);
        std::vector<std::pair<QWidget*, QString>> shown;
        if (kind == vek::shell::FontKind::Command && m.frame().cmdedit())
            shown.push_back({m.frame().cmdedit(), "Command"});
        for (QMdiSubWindow* sub : m.frame().mdi()->subWindowList())
            if (auto* h = dynamic_cast<HostWindow*>(sub))
                for (int core = 0; core < 2; ++core)
                    if (vek::shell::Pane* p = h->pane(core); p && p->fontkind == int(kind)) {
                        // (a pane that draws its text itself has scroll bars
                        // for children)
                        QWidget* content = p;
                        if (!dynamic_cast<TextPane*>(p))
                            for (QWidget* w : p->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                                if (!qobject_cast<QMenuBar*>(w) && content == p) content = w;
                        shown.push_back({content, sub->windowTitle()});
                    }
        for (const auto& [w, title] : shown) {
            if (QFontInfo(w->font()).pixelSize() != m.chosenpixels) return title.toStdString() + " keeps its font";
            if (colourpixels(w, m.chosen) == 0) return title.toStdString() + "'s text keeps its colour";
        }
        return shown.empty() ? "no window of the kind open" : "";
    };
}

// The colour chosen becomes the item's (that the windows repaint with it,
// AChosenColourShowsAtOnce shows).
Observe colourset() {
    return [](Menus& m) -> std::string {
        const uint32_t want =
            uint32_t(m.chosen.red()) | uint32_t(m.chosen.green()) << 8 | uint32_t(m.chosen.blue()) << 16;
        return m.frame().config.colours[size_t(kColourKeys.at(m.row->id))] == want ? "" : "the colour is not set";
    };
}

// The value of g (30, at 0x2004) as `x` prints it.
Observe radix(const char* text) {
    return [text](Menus& m) -> std::string {
        m.session->target.mem.putlong(0x2004, 30);
        const std::string out = m.capture("x g");
        return out.find(text) != std::string::npos ? "" : "x g printed " + out + ", not " + text;
    };
}

// A popup on the program symbol _add in a window without a file (the
// Disassembly), its item chosen.
void symbolpopup(Menus& m) {
    const int32_t id = m.row->id;
    m.views->popupanswer = [id](QMenu&) { return id; };
    m.views->wordpopup("_add", "_add", QPoint(100, 100), Qt::NoModifier, "");
    m.views->popupanswer = nullptr;
}

// The program symbol _add of a symbol popup row, or the label done of
// defs.c (main():done) of a label popup row: its name and value.
uint32_t rowsymbol(Menus& m, std::string& name) {
    if (m.row->place == Place::AsmPopup) {
        name = "_add";
        const vek::ProgramSymbol* s = vek::rensym(name);
        return s ? s->value : 0;
    }
    name = "main():done";
    const char* p = name.c_str();
    int error = 0;
    vek::ExprPtr v(vek::xexpr(p, error, 1));
    return v && !error ? v->address : 0;
}

// Address of and Evaluate as byte, word, long: the box of the symbol with
// its address, or with what lies there as the item reads it.
Observe symbolbox() {
    return [](Menus& m) -> std::string {
        std::string name;
        const uint32_t at = rowsymbol(m, name);
        const int k = m.row->id % 40;   // 920, 960: 0; the sizes 1 to 3
        auto& mem = m.session->target.mem;
        const uint32_t read[] = {at, mem.getbyte(at), mem.getword(at), mem.getlong(at)};
        const std::string title = k == 0 ? "Address of: " + name : "Evaluate " + name;
        const std::string text =
            k == 0 ? "&" + name + " = " + vek::hextext(at) : "[" + name + "]." + "bwl"[k - 1] + " = " + vek::hextext(read[k]);
        for (const platform::BoxRequest& b : m.boxes)
            if (b.caption == title && b.text == text) return "";
        return "no box \"" + title + "\" with " + text;
    };
}

// Update as byte, word, long: the value typed into the dialog's field (as
// the user types it, in the field that has the focus, then Return) is at
// the symbol, in that many bytes and no more.
void typeupdate(FormDialog& f) {
    f.show();
    QApplication::processEvents();
    QWidget* field = QApplication::focusWidget();
    if (!field || !qobject_cast<QLineEdit*>(field)) return f.reject();
    QTest::keyClicks(field, "0x5a");
    QTest::keyClick(field, Qt::Key_Return);
}
Observe symbolupdate() {
    return [](Menus& m) -> std::string {
        std::string name;
        const uint32_t at = rowsymbol(m, name);
        const int size = m.row->id == 924 ? 1 : m.row->id == 925 ? 2 : 4;
        auto& mem = m.session->target.mem;
        std::string missing;
        for (int k = 0; k < size; ++k)
            if (mem.getbyte(at + uint32_t(k)) != (k == size - 1 ? 0x5a : 0))
                missing = "the " + std::to_string(size) + " bytes at " + name + " do not hold 0x5a";
        if (mem.getbyte(at + uint32_t(size)) == 0x5a) missing += " (a byte more written)";
        // (the code is the program's again)
        m.frame().dispatch(102, QString::fromStdString(vektest::program()));
        return missing;
    };
}

// Show Data: the memory dialog for the symbol, which opens a data window
// at it.
void acceptform(FormDialog& f) { f.ok(); }
Observe symboldata() {
    return [](Menus& m) -> std::string {
        std::string name;
        const uint32_t at = rowsymbol(m, name);
        for (const QPointer<HostWindow>& h : m.views->machine.memory) {
            if (!h || h->windowTitle() != QString::fromStdString("data:" + name)) continue;
            MemoryView* v = h->pane(0) ? h->pane(0)->findChild<MemoryView*>() : nullptr;
            if (v && v->model().kind == DataWindow && v->model().start == at) return "";
        }
        return "no data window at " + name;
    };
}

// Set Breakpoint and Set Watchpoint: an event of the user's at the symbol
// (a watchpoint, or not).
Observe symbolevent(bool watch) {
    return [watch](Menus& m) -> std::string {
        std::string name;
        const uint32_t at = rowsymbol(m, name);
        for (const auto& e : m.d->events)
            if (e && !e->removed && e->user && e->address == at && e->watch == watch) return "";
        return std::string("no ") + (watch ? "watchpoint" : "breakpoint") + " at " + name;
    };
}

// The popup of the label done (line 10 of defs.c), opened by a right click
// on the word in the Source window, its item chosen.
void labelpopup(Menus& m) {
    const int32_t id = m.row->id;
    int offered = 0;
    m.views->popupanswer = [id, &offered](QMenu& menu) {
        offered = menu.actions().value(0) ? menu.actions()[0]->data().toInt() : 0;
        return id;
    };
    SourcePane* pane = m.views->sources.mainpane();
    const std::string line = vekwindowstest::kDefsLines[9];
    QTest::mouseClick(pane, Qt::RightButton, {}, m.cell(pane, 10, pane->prefixcols() + int(line.find("done")) + 1));
    QApplication::processEvents();
    m.views->popupanswer = nullptr;
    if (offered != 960) m.fault += " (no label popup opened)";
}

// The arrangement of a session or layout file loaded.
Observe arrangedas(int32_t id) {
    return holds([id](Menus& m) { return m.frame().arrangement() == id; }, "the file's arrangement not taken");
}

// A file under the test's folder written (the printed pages).
Observe printed(std::string name) {
    return holds(
        [=](Menus& m) {
            std::error_code e;
            return std::filesystem::file_size(m.src.file(name), e) > 0 && !e;
        },
        "nothing printed");
}

// A file under the test's folder holds a text.
Observe written(std::string name, std::string text) {
    return holds([=](Menus& m) { return readfile(m.src.file(name)).find(text) != std::string::npos; },
                 "the file does not hold it");
}

// File > Load says which load it does.
Observe loadsays(const char* text) {
    return holds([text](Menus& m) { return m.frame().action(101)->text().startsWith(text); },
                 "File > Load does not say so");
}

// A monitor more, of the name.
Observe monitors(std::string name) {
    return holds(
        [name](Menus& m) {
            return m.d->monitors.size() > m.monitors0 && m.d->monitors.back().text.find(name) != std::string::npos;
        },
        "no monitor of it");
}

// What a new event needs: no event where it goes (the breakpoint item
// before made one there, and an event command at an event's place shows it).
void noevents(Menus& m) { sendcmd(m.frame(), "delete *"); }

// ---- a source window's strip (the window of strippane)

// Find: the window's search dialog shown.
Observe searchshown() {
    return holds([](Menus& m) { return m.strippane->searchdialog() && m.strippane->searchdialog()->isVisible(); },
                 "no search dialog");
}
// What Find Next and Cancel need: a search of the window that found "line"
// (its dialog closed again).
void matched(Menus& m) {
    m.stripitem(m.strippane, 127)->trigger();
    QDialog* search = m.strippane->searchdialog();
    search->findChild<QLineEdit*>("find")->setText("line");
    search->findChild<QPushButton*>("next")->click();
    search->close();
    m.mark = m.strippane->search()->line;
}
// Find Next: the next match shown.
Observe nextmatch() {
    return holds(
        [](Menus& m) {
            const SearchRecord* s = m.strippane->search();
            return s && s->matched() && s->line > m.mark;
        },
        "no next match");
}
// Cancel: the match no longer shown.
Observe searchended() {
    return holds([](Menus& m) { return m.strippane->search() && !m.strippane->search()->matched(); },
                 "the match stays");
}

// Memory: the changed values of a data memory window in the colour.
Observe memorycolour() {
    return holds(
        [](Menus& m) {
            HostWindow* h = openmemwin(m.frame(), *m.d, m.views->machine, datawindow(0x2000, 4, FmtHex, true),
                                       "data:0x2000", false);
            m.session->target.mem.putlong(0x2000, 0x12345678);
            m.views->refreshdata();
            return colourpixels(h, m.chosen) > 0;
        },
        "the memory window does not show the colour");
}

// Mnemonics: the Disassembly's mnemonics in the colour.
Observe mnemonicscolour() {
    return holds(
        [](Menus& m) {
            if (!m.views->machine.disasm) m.frame().dispatch(320);
            return colourpixels(m.views->machine.disasm, m.chosen) > 0;
        },
        "the Disassembly does not show the colour");
}

// Syntax Coloring: a source window's comments, and the mnemonics of the
// Disassembly and of a code memory window, in their colours only while it
// is on, at once.
Observe syntaxcolours() {
    return [](Menus& m) -> std::string {
        auto colour = [&](int key) {
            const vek::shell::Colour c = m.frame().config.colours[size_t(key)];
            return QColor(int(c & 0xff), int(c >> 8 & 0xff), int(c >> 16 & 0xff));
        };
        m.views->sources.opensrcwin("main.c", 0);
        QWidget* source = m.frame().mdi()->activeSubWindow();
        if (!m.views->machine.disasm) m.frame().dispatch(320);
        QWidget* code = openmemwin(m.frame(), *m.d, m.views->machine, codewindow(m.d->s.target.regs.getpc()),
                                   "code:pc", false);
        const std::pair<QWidget*, QColor> shown[] = {
            {source, colour(vek::shell::Config::Comments)},
            {m.views->machine.disasm, colour(vek::shell::Config::Mnemonics)},
            {code, colour(vek::shell::Config::Mnemonics)}};
        std::string missing;
        for (int round = 0; round < 2; ++round) {
            if (round) m.frame().action(10000)->trigger();
            for (const auto& [w, c] : shown)
                if ((colourpixels(w, c) > 0) != m.frame().colouring)
                    missing += w->windowTitle().toStdString() + (m.frame().colouring ? " lacks" : " keeps") +
                               " its colours; ";
        }
        return missing;
    };
}

// ---- where each colour shows (the defs program stopped at line 9, an
// active event on line 8, a suspended one on line 11)

void indefs(Menus& m) {
    if (m.d->s.prog.path != vekwindowstest::defsprogram() || !m.d->innermost() || m.d->innermost()->line != 9)
        m.stoppedindefs();
    sendcmd(m.frame(), "delete *");
    sendcmd(m.frame(), "break defs.c:8");
    sendcmd(m.frame(), "break defs.c:11");
    sendcmd(m.frame(), "break /s 2");
    if (!m.views->machine.disasm) m.frame().dispatch(320);
    m.views->sources.mainpane()->makevisible(0);
}

// Pixels near a colour in a rectangle of a widget.
int pixelsin(QWidget* w, QRect r, QColor c) {
    const QImage image = w->grab().toImage();
    int n = 0;
    for (int y = std::max(r.top(), 0); y <= std::min(r.bottom(), image.height() - 1); ++y)
        for (int x = std::max(r.left(), 0); x <= std::min(r.right(), image.width() - 1); ++x) {
            const QColor p = image.pixelColor(x, y);
            n += std::abs(p.red() - c.red()) < 40 && std::abs(p.green() - c.green()) < 40 &&
                 std::abs(p.blue() - c.blue()) < 40;
        }
    return n;
}

// The chosen colour in the cells of a word of a line of the main Source
// window (the line number: column -1).
Observe sourcecolour(int line, const char* word) {
    return [=](Menus& m) -> std::string {
        SourcePane* p = m.views->sources.mainpane();
        const std::string text = vekwindowstest::kDefsLines[line - 1];
        const int first = word ? p->prefixcols() + int(text.find(word)) : 0;
        const int last = word ? first + int(std::strlen(word)) - 1 : int(std::to_string(line).size()) - 1;
        const QPoint a = m.cell(p, line, first), b = m.cell(p, line, last);
        const QRect r(a.x() - p->charwidth() / 2, a.y() - p->lineheight() / 2, b.x() - a.x() + p->charwidth(),
                      p->lineheight());
        return pixelsin(p, r, m.chosen) > 0 ? "" : std::string("the Source window does not show ") + (word ? word : "the number") +
                                                        " of line " + std::to_string(line) + " in it";
    };
}

// The chosen colour on the Disassembly's line at the pc (pc), or on another
// line of the pc's source line.
Observe disasmcolour(bool pc) {
    return [pc](Menus& m) -> std::string {
        DisasmView* v = m.views->machine.dviews[0];
        if (!v) return "no Disassembly";
        const DisasmPane& p = v->model();
        const uint32_t at = m.d->s.target.regs.getpc();
        for (size_t row = 0; row < p.table.size(); ++row) {
            const uint32_t a = p.table[row];
            if (pc ? a != at : (a == at || a < p.hlstart || a >= p.hlnext)) continue;
            const QRect r(0, int(row) * v->lineheight(), v->viewport()->width(), v->lineheight());
            if (pixelsin(v->viewport(), r, m.chosen) > 0) return "";
        }
        return pc ? "the pc's line is not in it" : "the source line's other instructions are not in it";
    };
}

// Search: a match of a search in a source window on it.
Observe searchcolour() {
    return [](Menus& m) -> std::string {
        SourcePane* p = m.views->sources.opensrcwin("defs.c", 0);
        if (!p) return "no source window";
        m.stripitem(p, 127)->trigger();
        QDialog* search = p->searchdialog();
        search->findChild<QLineEdit*>("find")->setText("total");
        search->findChild<QPushButton*>("next")->click();
        search->close();
        return pixelsin(p, p->rect(), m.chosen) > 0 ? "" : "the match is not in it";
    };
}

// Animate: the target stepped line by line, the Source window showing each
// step (two lines or more met while it ran, and the status counting steps).
Observe animated() {
    return [](Menus& m) -> std::string {
        if (m.ran && m.linesmet.size() >= 2 && m.animating) return "";
        std::string lines;
        for (int l : m.linesmet) lines += std::to_string(l) + " ";
        return "the steps did not show while it ran (lines " + lines + (m.animating ? "" : ", no count") + ")";
    };
}

// The loop program stopped at main.c:13, lines before its endless one.
void atline13(Menus& m) {
    m.frame().dispatch(102, QString::fromStdString(vektest::program()));
    m.prepare();
    sendcmd(m.frame(), "go main.c:13");
}

// Path: the folder the user appended is on the source path.
void appendfolder(QDialog* dialog) {
    const std::string folder = std::filesystem::temp_directory_path().string();
    dialog->findChild<QLineEdit*>("dir")->setText(QString::fromStdString(folder));
    dialog->findChild<QPushButton*>("append")->click();
    dialog->findChild<QPushButton*>("ok")->click();
}
Observe pathhas() {
    return holds(
        [](Menus& m) { return m.d->srcpath.text.find(std::filesystem::temp_directory_path().string()) != std::string::npos; },
        "the folder is not on the path");
}

// File Browser and Function Browser: main.c chosen (main), its source
// window shows it.
void choosemain(QDialog* dialog) {
    auto pick = [](QComboBox* c, const char* name) {
        const int at = c ? c->findText(name) : -1;
        if (at >= 0) c->setCurrentIndex(at);
    };
    if (auto* f = dynamic_cast<FilePickDialog*>(dialog)) pick(f->files(), "main.c");
    if (auto* f = dynamic_cast<FunctionPickDialog*>(dialog)) {
        pick(f->files(), "main.c");
        pick(f->functions(), "main");
    }
    if (auto* ok = dialog->findChild<QPushButton*>("601")) ok->click();
    else dialog->reject();
}
Observe showsmain() {
    return holds(
        [](Menus& m) {
            auto* h = dynamic_cast<HostWindow*>(m.frame().mdi()->activeSubWindow());
            auto* p = h ? dynamic_cast<SourcePane*>(h->pane(0)) : nullptr;
            return p && p->file() == "main.c" && p->kind() != kind::Main;
        },
        "no source window of main.c");
}

// The performance analysis by its keys: the Command window shows the
// counts (each function's calls, or each line's of the file chosen); Zero
// makes every count 0.
Observe shows(const char* text) {
    return holds(
        [text](Menus& m) {
            return m.frame().cmdhost() && m.frame().cmdedit() &&
                   m.frame().cmdedit()->toPlainText().toStdString().find(text) != std::string::npos;
        },
        "the Command window does not show it");
}
void counted(Menus& m) {
    for (vek::LineRecord* r : m.d->di().lines) r->hits = 7;
}
Observe zeroed() {
    return holds(
        [](Menus& m) {
            return std::all_of(m.d->di().lines.begin(), m.d->di().lines.end(),
                               [](const vek::LineRecord* r) { return r->hits == 0; });
        },
        "a count stays");
}

// Save Configuration: the settings file holds the configuration.
Observe saved() {
    return holds([](Menus& m) { return m.ini().find("[Colors]") != std::string::npos; }, "nothing saved");
}
Observe stopped() {
    // (the request is handed to the run, which takes it; the run was of a
    // loop with no event: only a stop ends it)
    return holds([](Menus& m) { return m.ran && !m.forced && !m.frame().running(); }, "no stop");
}

Observe savesonexit() {
    return holds([](Menus& m) { return m.frame().saveonexit == m.frame().action(112)->isChecked(); },
                 "the check mark is not the setting");
}

// A command file run (its event made), the output gone to a file.
Observe cmdfileran() {
    return holds([](Menus& m) { return m.eventcount() == 2; }, "the command file did not run");
}
Observe outputtofile() {
    return holds(
        [](Menus& m) {
            vek::puttext({"written\n"});
            vek::endredirect();
            return readfile(m.src.file("cmds.out")).find("written") != std::string::npos;
        },
        "the output does not go to the file");
}

std::function<QString(Menus&)> theprogram() {
    return [](Menus&) { return QString::fromStdString(vektest::program()); };
}

// The Stop button, usable while a run goes on: the Go button first (with
// no event to end the run), the user's Stop then.
void gothenstop(Menus& m) {
    sendcmd(m.frame(), "delete *");
    m.journal0 = m.frame().journal.size();
    m.frame().toolaction(201)->trigger();
}

// ---- the table ----

// (one row a line)
// clang-format off
const std::vector<Row>& rows() {
    using E = Effect;
    using P = Place;
    static const std::vector<Row> table = {
        // File
        {P::Frame, 101, E::Command, all({asks("Load"), sends({"load "})}), {}, theprogram()},
        {P::Frame, 103, E::Command, all({asks("Load and Start"), sends({"load ", "go"})}), {}, theprogram()},
        {P::Frame, 104, E::Dialog, asks("Start From")},
        {P::Frame, 146, E::Dialog, asks("File Load")},
        {P::Frame, 131, E::Setting, all({asks("Session File"), arrangedas(192)}), {},
         scratchfile("in.ssn", "[Options]\nTile=VERTICAL\n[Windows]\nVek=YES,0,0,900,700\n")},
        {P::Frame, 132, E::Setting, all({asks("Session File"), written("out.ssn", "Vek=YES")}), {},
         scratchfile("out.ssn")},
        {P::Frame, 133, E::Setting, all({asks("Layout File"), arrangedas(193)}), {},
         scratchfile("in.lyt", "[Options]\nTile=FREE\n[Windows]\nVek=YES,0,0,900,700\n")},
        {P::Frame, 134, E::Setting, all({asks("Session File"), written("out.lyt", "Vek=YES")}), {},
         scratchfile("out.lyt")},
        {P::Frame, 130, E::Window, opens("Map")},
        {P::Frame, 117, E::Window, holds([](Menus& m) { return !m.frame().isVisible(); }, "the main window stays")},
        // Events
        {P::Frame, 621, E::Window, opens("BREAKPOINTS")},
        {P::Frame, 805, E::Dialog, asks("Code Event Editor")},
        {P::Frame, 806, E::Dialog, asks("Data Event Editor")},
        {P::Frame, 807, E::Dialog, asks("Time Event Editor")},
        // Browse
        {P::Frame, 620, E::Dialog, all({asks("File Browser"), showsmain()}), choosemain},
        {P::Frame, 622, E::Dialog, all({asks("Function Browser"), showsmain()}), choosemain},
        {P::Frame, 625, E::Dialog, asks("Source Browser")},
        {P::Frame, 640, E::Window, opens("File Browser")},
        {P::Frame, 650, E::Window, opens("Function Browser")},
        {P::Frame, 670, E::Dialog, asks("Symbol Browser")},
        {P::Frame, 671, E::Window, opens("Symbols")},
        {P::Frame, 672, E::Window, opens("Symbols")},
        {P::Frame, 626, E::Window, opens("Project")},
        {P::Frame, 360, E::Dialog, asks("Memory")},
        {P::Frame, 630, E::Window, opens("Current Function Variables Browser")},
        {P::Frame, 631, E::Window, opens("Current File Variables Browser")},
        {P::Frame, 632, E::Window, opens("Application Variables Browser")},
        {P::Frame, 382, E::Window, opens("Current Function Variables Browser")},
        {P::Frame, 383, E::Window, opens("Current Function Variables Browser")},
        {P::Frame, 384, E::Window, opens("Current Function Variables Browser")},
        {P::Frame, 633, E::Setting, all({checks(), setting("Options", "VarFormat", "BRIEF")})},
        {P::Frame, 634, E::Setting, all({checks(), setting("Options", "VarFormat", "Standard")})},
        {P::Frame, 635, E::Setting, all({checks(), setting("Options", "VarFormat", "Full")})},
        // Debug and Target
        {P::Frame, 201, E::Command, sends({"go"})},
        {P::Frame, 202, E::Dialog, asks("Go Editor")},
        {P::Frame, 207, E::Command, sends({"go"})},
        {P::Frame, 208, E::Command, sends({"zero /r", "go"})},
        {P::Frame, 212, E::Dialog, asks("Step Editor")},
        {P::Frame, 203, E::Command, sends({"step"})},
        {P::Frame, 204, E::Command, sends({"istep"})},
        {P::Frame, 205, E::Command, sends({"ostep"})},
        {P::Frame, 206, E::Dialog, asks("Step Editor")},
        {P::Frame, 213, E::Dialog, asks("Step Editor")},
        // (the target runs, stepping, until the Stop button)
        {P::Frame, 210, E::Command, animated(), {}, {}, {}, atline13},
        {P::Frame, 107, E::Command, sends({"zero"})},
        {P::Frame, 209, E::Command, sends({"zero /r"})},
        // Setup
        {P::Frame, 109, E::Setting, all({checks(), loadsays("&Load (Code and Symbols)")})},
        {P::Frame, 110, E::Setting, all({checks(), loadsays("&Load (Symbols Only)")})},
        {P::Frame, 401, E::Setting, fontshown(), choosefont, {}, fontitem, intext},
        {P::Frame, 402, E::Setting, fontshown(), choosefont, {}, fontitem, intext},
        {P::Frame, 403, E::Setting, fontshown(), choosefont, {}, fontitem, intext},
        {P::Frame, 404, E::Setting, fontshown(), choosefont, {}, fontitem, intext},
        {P::Frame, 405, E::Setting, fontshown(), choosefont, {}, fontitem, intext},
        {P::Frame, 406, E::Setting, fontshown(), choosefont, {}, fontitem, intext},
        {P::Frame, 407, E::Setting, fontshown(), choosefont, {}, fontitem, intext},
        {P::Frame, 408, E::Setting, fontshown(), choosefont, {}, fontitem, intext},
        {P::Frame, 409, E::Setting, fontshown(), choosefont, {}, fontitem, intext},
        {P::Frame, 411, E::Setting, all({colourset(), sourcecolour(9, "total")}), choosecolour, {}, {}, indefs},
        {P::Frame, 412, E::Setting, all({colourset(), disasmcolour(false)}), choosecolour, {}, {}, indefs},
        {P::Frame, 413, E::Setting, all({colourset(), disasmcolour(true)}), choosecolour, {}, {}, indefs},
        {P::Frame, 414, E::Setting, all({colourset(), sourcecolour(8, nullptr)}), choosecolour, {}, {}, indefs},
        {P::Frame, 415, E::Setting, all({colourset(), sourcecolour(11, nullptr)}), choosecolour, {}, {}, indefs},
        {P::Frame, 416, E::Setting, all({colourset(), memorycolour()}), choosecolour},
        {P::Frame, 417, E::Setting, all({colourset(), sourcecolour(5, "int")}), choosecolour, {}, {}, indefs},
        {P::Frame, 420, E::Setting, all({colourset(), sourcecolour(3, "abs")}), choosecolour, {}, {}, indefs},
        {P::Frame, 421, E::Setting, all({colourset(), sourcecolour(11, "/*")}), choosecolour, {}, {}, indefs},
        {P::Frame, 422, E::Setting, all({colourset(), mnemonicscolour()}), choosecolour},
        {P::Frame, 423, E::Setting, all({colourset(), sourcecolour(1, "#define")}), choosecolour, {}, {}, indefs},
        {P::Frame, 424, E::Setting, all({colourset(), sourcecolour(8, "LIMIT")}), choosecolour, {}, {}, indefs},
        {P::Frame, 425, E::Setting, all({colourset(), sourcecolour(7, "count_t")}), choosecolour, {}, {}, indefs},
        {P::Frame, 426, E::Setting, all({colourset(), searchcolour()}), choosecolour, {}, {}, indefs},
        {P::Frame, 440, E::Dialog, all({asks("Path"), pathhas()}), appendfolder},
        {P::Frame, 1310, E::Dialog, asks("Key Binding")},
        {P::Frame, 111, E::Setting, saved()},
        {P::Frame, 112, E::Setting, all({flips(), savesonexit()})},
        {P::Frame, 460, E::Setting, all({checks(), setting("Options", "DefIntFormat", "Decimal"), radix("30")})},
        {P::Frame, 461, E::Setting, all({checks(), setting("Options", "DefIntFormat", "Octal"), radix("036")})},
        {P::Frame, 462, E::Setting, all({checks(), setting("Options", "DefIntFormat", "Hexadecimal"), radix("0x1e")})},
        {P::Frame, 463, E::Setting, all({checks(), setting("Options", "DefIntFormat", "Binary"), radix("0b11110")})},
        // Show
        {P::Frame, 300, E::Window, toggles("Command")},
        {P::Frame, 301, E::Window, toggles("Project")},
        {P::Frame, 310, E::Window, toggles("Registers")},
        {P::Frame, 320, E::Window, toggles("Disassembly")},
        {P::Frame, 340, E::Window, toggles("Monitors")},
        {P::Frame, 335, E::Window, toggles("Locals")},
        {P::Frame, 336, E::Window, toggles("Globals")},
        {P::Frame, 330, E::Window, toggles("Stack")},
        {P::Frame, 390, E::Window, toggles("status bar")},
        {P::Frame, 10000, E::Setting, all({flips(), syntaxcolours()})},
        {P::Frame, 10014, E::Setting, all({checks(), columns(true, Coverage::None)})},
        {P::Frame, 10013, E::Setting, all({checks(), columns(false, Coverage::None)})},
        {P::Frame, 10010, E::Setting, all({checks(), columns(false, Coverage::Iconic)})},
        {P::Frame, 10011, E::Setting, all({checks(), columns(false, Coverage::Timing)})},
        {P::Frame, 10012, E::Setting, all({checks(), columns(false, Coverage::Executions)})},
        // Windows
        {P::Frame, 190, E::Setting, all({checks(), arranged()})},
        {P::Frame, 191, E::Setting, all({checks(), arranged()})},
        {P::Frame, 192, E::Setting, all({checks(), arranged()})},
        {P::Frame, 193, E::Setting, all({checks(), arranged()})},
        // Extensions (no extension is installed here: a box says so)
        {P::Frame, 1350, E::Dialog, asks("Info")},
        {P::Frame, 1351, E::Dialog, asks("Info")},
        {P::Frame, 1352, E::Dialog, asks("Path Editor")},
        // Help
        {P::Frame, 13001, E::Window, opens("On Vek")},
        {P::Frame, 13002, E::Dialog, asks("Help")},
        {P::Frame, 13003, E::Dialog, asks("Help")},
        {P::Frame, 14000, E::Dialog, asks("Help")},
        {P::Frame, 113, E::Dialog, asks("Info")},
        // the tool bar's Stop
        {P::Frame, 1, E::Command, all({sends({"go"}), stopped()}),
         {}, {}, gothenstop},

        // the Key Binding dialog's commands without a menu item
        {P::KeyBinding, 1001, E::Command, all({sends({"perf"}), shows("Functions in file: main.c")}), {}, {}, {}, counted},
        {P::KeyBinding, 1002, E::Setting, all({sends({"perf /Z"}), zeroed()}), {}, {}, {}, counted},
        {P::KeyBinding, 1010, E::Command, all({asks("File Browser"), sends({"perf main.c:"}), shows("| 13  ")}),
         choosemain, {}, {}, counted},

        // the Command window's strip: a command file run, the output to a file
        {P::CmdStrip, 139, E::Command, all({asks("Command Input"), cmdfileran()}), {},
         scratchfile("cmds.in", "break main.c:16\n")},
        {P::CmdStrip, 140, E::Setting, all({asks("Command Output"), outputtofile()}), {}, scratchfile("cmds.out")},

        // the Format popup of an update dialog: the field in that format
        // (observed by EveryFormatOfTheUpdateDialogShowsTheValueSo)
        {P::FmtPopup, 710, E::Setting, {}}, {P::FmtPopup, 717, E::Setting, {}}, {P::FmtPopup, 711, E::Setting, {}},
        {P::FmtPopup, 712, E::Setting, {}}, {P::FmtPopup, 713, E::Setting, {}}, {P::FmtPopup, 714, E::Setting, {}},
        {P::FmtPopup, 715, E::Setting, {}},

        // the popup on a program symbol
        {P::AsmPopup, 920, E::Dialog, symbolbox(), {}, {}, symbolpopup},
        {P::AsmPopup, 921, E::Dialog, symbolbox(), {}, {}, symbolpopup},
        {P::AsmPopup, 922, E::Dialog, symbolbox(), {}, {}, symbolpopup},
        {P::AsmPopup, 923, E::Dialog, symbolbox(), {}, {}, symbolpopup},
        {P::AsmPopup, 924, E::Dialog, all({asks("Update  _add"), symbolupdate()}), {}, {}, symbolpopup, {}, "", typeupdate},
        {P::AsmPopup, 925, E::Dialog, all({asks("Update  _add"), symbolupdate()}), {}, {}, symbolpopup, {}, "", typeupdate},
        {P::AsmPopup, 926, E::Dialog, all({asks("Update  _add"), symbolupdate()}), {}, {}, symbolpopup, {}, "", typeupdate},
        {P::AsmPopup, 927, E::Command, monitors("[_add].b"), {}, {}, symbolpopup},
        {P::AsmPopup, 928, E::Command, monitors("[_add].w"), {}, {}, symbolpopup},
        {P::AsmPopup, 929, E::Command, monitors("[_add].l"), {}, {}, symbolpopup},
        {P::AsmPopup, 930, E::Window, opens("_add"), {}, {}, symbolpopup},
        {P::AsmPopup, 931, E::Dialog, all({asks("Memory"), symboldata()}), {}, {}, symbolpopup, {}, "", acceptform},
        {P::AsmPopup, 932, E::Command, symbolevent(false), {}, {}, symbolpopup, noevents},
        {P::AsmPopup, 933, E::Command, symbolevent(true), {}, {}, symbolpopup, noevents},
        // the popup on a label (the same commands), right-clicked in the
        // Source window
        {P::LblPopup, 960, E::Dialog, symbolbox(), {}, {}, labelpopup},
        {P::LblPopup, 961, E::Dialog, symbolbox(), {}, {}, labelpopup},
        {P::LblPopup, 962, E::Dialog, symbolbox(), {}, {}, labelpopup},
        {P::LblPopup, 963, E::Dialog, symbolbox(), {}, {}, labelpopup},
        {P::LblPopup, 967, E::Command, monitors("[main():done].b"), {}, {}, labelpopup},
        {P::LblPopup, 968, E::Command, monitors("[main():done].w"), {}, {}, labelpopup},
        {P::LblPopup, 969, E::Command, monitors("[main():done].l"), {}, {}, labelpopup},
        {P::LblPopup, 970, E::Window, opens("main():done"), {}, {}, labelpopup},
        {P::LblPopup, 971, E::Dialog, all({asks("Memory"), symboldata()}), {}, {}, labelpopup, {}, "", acceptform},
        {P::LblPopup, 972, E::Command, symbolevent(false), {}, {}, labelpopup, noevents},
        {P::LblPopup, 973, E::Command, symbolevent(true), {}, {}, labelpopup, noevents},

        // a source window's strip: Find, Find Next, Cancel, its own address
        // and coverage columns, Print
        {P::SourceStrip, 127, E::Dialog, searchshown()},
        {P::SourceStrip, 128, E::Setting, nextmatch(), {}, {}, {}, matched},
        {P::SourceStrip, 129, E::Setting, searchended(), {}, {}, {}, matched},
        {P::SourceStrip, 10014, E::Setting, columns(true, Coverage::None)},
        {P::SourceStrip, 10013, E::Setting, columns(false, Coverage::None)},
        {P::SourceStrip, 10010, E::Setting, columns(false, Coverage::Iconic)},
        {P::SourceStrip, 10011, E::Setting, columns(false, Coverage::Timing)},
        {P::SourceStrip, 10012, E::Setting, columns(false, Coverage::Executions)},
        {P::SourceStrip, 121, E::Dialog, all({asks("Print"), printed("main.pdf")}), {}, scratchfile("main.pdf")},
    };
    return table;
}
// clang-format on

const Row* findrow(Place place, int32_t id) {
    for (const Row& r : rows())
        if (r.place == place && r.id == id) return &r;
    return nullptr;
}

// The items of a menu as built, depth first, with the menu they are in.
void menuitems(QMenu* menu, std::vector<QAction*>& out) {
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || a->property("child").toBool()) continue;
        if (a->menu())
            menuitems(a->menu(), out);
        else if (a->data().toInt() >= 180 && a->data().toInt() <= 184)
            continue;   // the recent files
        else
            out.push_back(a);
    }
}

std::vector<int32_t> tableids(std::span<const res::MenuRow> table) {
    std::vector<int32_t> ids;
    for (const res::MenuRow& r : table)
        if (r.kind == res::MenuKind::Item) ids.push_back(r.id);
    return ids;
}

// Every id of the menu tables has its row (and every row an item).
TEST(MenuTable, EveryItemHasItsRow) {
    const std::pair<Place, std::vector<int32_t>> tables[] = {
        {Place::Frame, tableids(res::mainmenu())},    {Place::CmdStrip, tableids(res::cmdmenu())},
        {Place::FmtPopup, tableids(res::fmtpopup())}, {Place::LblPopup, tableids(res::lblpopup())},
        {Place::AsmPopup, tableids(res::asmpopup())}, {Place::SourceStrip, tableids(res::srcmenu())},
    };
    std::set<std::pair<Place, int32_t>> listed;
    for (const auto& [place, ids] : tables)
        for (int32_t id : ids) {
            listed.insert({place, id});
            EXPECT_NE(findrow(place, id), nullptr) << "no row for " << id;
        }
    for (const res::ToolRow& t : res::toolbar())
        if (t.id) {
            listed.insert({Place::Frame, t.id});
            EXPECT_NE(findrow(Place::Frame, t.id), nullptr) << "no row for tool " << t.id;
        }
    // the commands a key may be bound to: a menu item's row, else their own
    for (const res::BindableRow& b : res::bindables()) {
        EXPECT_TRUE(findrow(Place::Frame, b.id) || findrow(Place::KeyBinding, b.id)) << "no row for bindable " << b.id;
        if (!findrow(Place::Frame, b.id)) listed.insert({Place::KeyBinding, b.id});
    }
    for (const Row& r : rows()) {
        EXPECT_TRUE(listed.count({r.place, r.id})) << "row " << r.id << " has no item";
        if (r.effect == Effect::Inert) {
            EXPECT_NE(std::string(r.why), "") << r.id;
        }
    }
}

// The items of some main-menu popups (by position), each chosen as a user
// does (Exit last): what is missing, item by item.
std::vector<std::string> walkmenus(Menus& m, std::initializer_list<int> positions) {
    std::vector<QAction*> menu;
    for (int position : positions)
        if (QMenu* popup = m.frame().menuat(position)) menuitems(popup, menu);
    std::stable_partition(menu.begin(), menu.end(), [](QAction* a) { return a->data().toInt() != 117; });
    std::vector<std::string> missing;
    for (QAction* a : menu) {
        const int32_t id = a->data().toInt();
        const Row* r = findrow(Place::Frame, id);
        if (!r) missing.push_back("no row for " + std::to_string(id));
        if (!r) continue;
        const std::string m1 = m.run(*r, [&] { a->trigger(); });
        if (!m1.empty()) missing.push_back(a->text().toStdString() + " (" + std::to_string(id) + "): " + m1);
    }
    return missing;
}

// (one test per few menus, each a few seconds)
TEST_F(Menus, FileEventsAndBrowseItemsReachTheirEffects) {
    EXPECT_EQ(walkmenus(*this, {res::FileMenu, res::EventsMenu, res::BrowseMenu}), std::vector<std::string>{});
}

TEST_F(Menus, DebugSetupAndTargetItemsReachTheirEffects) {
    EXPECT_EQ(walkmenus(*this, {res::DebugMenu, res::SetupMenu, res::TargetMenu}), std::vector<std::string>{});
}

TEST_F(Menus, ShowWindowsExtensionsAndHelpItemsReachTheirEffects) {
    EXPECT_EQ(walkmenus(*this, {res::ShowMenu, res::WindowsMenu, res::ExtensionsMenu, res::HelpMenu}),
              std::vector<std::string>{});
}

// Each tool-bar button (Stop while a run goes on), and the Command window's
// strip.
TEST_F(Menus, ToolButtonsAndTheCommandStripReachTheirEffects) {
    for (const res::ToolRow& t : res::toolbar()) {
        if (!t.id) continue;
        const Row* r = findrow(Place::Frame, t.id);
        ASSERT_NE(r, nullptr) << t.id;
        EXPECT_EQ(run(*r, [&] { frame().toolaction(t.id)->trigger(); }), "") << "tool " << t.id;
    }
    if (!frame().cmdhost()) frame().dispatch(300);
    ASSERT_NE(frame().cmdhost(), nullptr);
    for (QMenuBar* bar : frame().cmdhost()->findChildren<QMenuBar*>())
        for (QAction* top : bar->actions()) {
            std::vector<QAction*> strip;
            if (top->menu()) menuitems(top->menu(), strip);
            for (QAction* a : strip) {
                const Row* r = findrow(Place::CmdStrip, a->data().toInt());
                ASSERT_NE(r, nullptr) << a->data().toInt();
                EXPECT_EQ(run(*r, [&] { a->trigger(); }), "") << "Command strip " << r->id;
            }
        }
}

// ---- no inert control (these run under a window manager: pace.sh)

// Every command of the Key Binding dialog's list, bound to a key there as a
// user binds it (the key's button, the command chosen in the list, Set,
// Close), then the key pressed over the Source window: it reaches the
// effect of its menu item (Exit last), or of its own row.
class Controls : public Menus {};
TEST_F(Controls, EveryBindableCommandRunsFromItsKey) {
    // (the fonts first, as in the menu, whose larger text shows the
    // colours; those that load the defs program after the others; Exit
    // last)
    std::vector<res::BindableRow> bindables(res::bindables().begin(), res::bindables().end());
    auto rank = [](const res::BindableRow& b) {
        const Row* r = findrow(Place::Frame, b.id);
        auto* ready = r ? r->ready.target<void (*)(Menus&)>() : nullptr;
        return b.id == 117 ? 3 : ready && *ready == &indefs ? 2 : kFontKinds.count(b.id) ? 0 : 1;
    };
    std::stable_sort(bindables.begin(), bindables.end(),
                     [&](const res::BindableRow& x, const res::BindableRow& y) { return rank(x) < rank(y); });
    if (const char* only = std::getenv("QV_BINDABLE"))
        std::erase_if(bindables, [only](const res::BindableRow& b) { return std::to_string(b.id) != only; });
    std::vector<std::string> missing;
    for (const res::BindableRow& b : bindables) {
        const Row* r = findrow(Place::Frame, b.id);
        if (!r) r = findrow(Place::KeyBinding, b.id);
        if (!r) {
            missing.push_back("no row for " + std::to_string(b.id));
            continue;
        }
        // the binding: F2 to the command
        const auto answer = vek::shell::responder().dialog;
        bool bound = false;
        vek::shell::responder().dialog = [&](QDialog* dialog) {
            auto* list = dialog->findChild<QComboBox*>("commands");
            auto* key = dialog->findChild<QPushButton*>("F2");
            if (!list || !key) return dialog->reject();
            QTest::mouseClick(key, Qt::LeftButton);
            list->setFocus();
            const int at = list->findText(b.text);
            for (int n = 0; n < list->count() && list->currentIndex() != at; ++n)
                QTest::keyClick(list, list->currentIndex() < at ? Qt::Key_Down : Qt::Key_Up);
            QTest::mouseClick(dialog->findChild<QPushButton*>("Set"), Qt::LeftButton);
            bound = frame().keys.binding(1, false, false) == b.id;
            QTest::mouseClick(dialog->findChild<QPushButton*>("Close"), Qt::LeftButton);
        };
        frame().dispatch(1310);
        vek::shell::responder().dialog = answer;
        if (!bound) {
            missing.push_back(std::string(b.text) + " (" + std::to_string(b.id) + "): not bound");
            continue;
        }
        SourcePane* over = views->sources.mainpane();
        const std::string m1 = run(*r, [&] { QTest::keyClick(over, Qt::Key_F2); });
        if (!m1.empty()) missing.push_back(std::string(b.text) + " (" + std::to_string(b.id) + "): " + m1);
    }
    EXPECT_EQ(missing, std::vector<std::string>{});
}

// A bound key in every window it can be pressed in: Zero Performance
// Analysis Data bound to F2 as a user binds it, then F2 pressed over each
// window of the debugger (each with the focus in it): every line's count
// is zeroed each time.
TEST_F(Controls, ABoundKeyRunsOverEveryWindow) {
    const auto answer = vek::shell::responder().dialog;
    vek::shell::responder().dialog = [&](QDialog* dialog) {
        auto* list = dialog->findChild<QComboBox*>("commands");
        auto* key = dialog->findChild<QPushButton*>("F2");
        if (!list || !key) return dialog->reject();
        QTest::mouseClick(key, Qt::LeftButton);
        list->setFocus();
        const int at = list->findText("Zero Performance Analysis Data");
        for (int n = 0; n < list->count() && list->currentIndex() != at; ++n)
            QTest::keyClick(list, list->currentIndex() < at ? Qt::Key_Down : Qt::Key_Up);
        QTest::mouseClick(dialog->findChild<QPushButton*>("Set"), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton*>("Close"), Qt::LeftButton);
    };
    frame().dispatch(1310);
    vek::shell::responder().dialog = answer;
    ASSERT_EQ(frame().keys.binding(1, false, false), 1002);
    // every window of the Show menu, and a Memory window of main
    for (int32_t id : {300, 301, 310, 320, 340, 335, 336, 330}) frame().dispatch(id);
    openmemwin(frame(), *d, views->machine, datawindow(0x2000, 4, FmtHex, true), "data:0x2000", false);
    std::vector<std::string> missing;
    std::vector<std::string> windows;
    for (QMdiSubWindow* w : frame().mdi()->subWindowList()) {
        if (!w->isVisible()) continue;
        windows.push_back(w->windowTitle().toStdString());
        frame().mdi()->setActiveSubWindow(w);
        QApplication::processEvents();
        QWidget* focus = QApplication::focusWidget();
        if (!focus || !w->isAncestorOf(focus)) focus = w->widget();
        for (vek::LineRecord* r : d->di().lines) r->hits = 7;
        QTest::keyClick(focus, Qt::Key_F2);
        QApplication::processEvents();
        if (!std::all_of(d->di().lines.begin(), d->di().lines.end(), [](const vek::LineRecord* r) { return r->hits == 0; }))
            missing.push_back(w->windowTitle().toStdString() + ": a count stays");
    }
    EXPECT_GE(windows.size(), 8u) << testing::PrintToString(windows);
    EXPECT_EQ(missing, std::vector<std::string>{});
}

// ---- one level deeper: the choices inside the dialogs the items open

std::string chooseentry(QAbstractItemView* view, QPoint at, int id);

// The Update dialog as each window opens it (the Monitors window's item,
// the popup of the word in the Source window), each format of its Format
// button, then OK: the field shows the value as eval prints it in that
// format, and OK on that text writes the value back (x reads what it read
// before, the Monitors window shows it, and no box says anything).
struct UpdateOpener {
    const char* where;
    std::function<void(Menus&)> open;
};
const UpdateOpener kUpdateOpeners[] = {
    {"Monitors", [](Menus& m) { m.views->monitors->command(350, m.views->monitors->view()->topLevelItem(0)); }},
    {"Source", [](Menus& m) {
         m.views->popupanswer = [](QMenu&) { return 906; };
         m.views->wordpopup("s", "s", QPoint(100, 100), Qt::NoModifier, "");
     }},
};

TEST_F(Menus, EveryFormatOfTheUpdateDialogShowsTheValueAndOkWritesItBack) {
    QTreeWidget* tree = monitorstatic(frame(), 0x41);
    ASSERT_NE(tree, nullptr);
    const std::map<int32_t, char> letters = {{710, 'c'}, {717, 'b'}, {711, 'o'}, {712, 'd'},
                                             {713, 'u'}, {714, 'x'}, {715, 'S'}};
    std::vector<std::string> wrong;
    for (const UpdateOpener& opener : kUpdateOpeners)
        for (const res::MenuRow& item : res::fmtpopup())
            for (const uint32_t value : {0x41u, uint32_t(-55), 0u, 0x7fffffffu}) {
                const Row* r = findrow(Place::FmtPopup, item.id);
                ASSERT_NE(r, nullptr) << item.id;
                session->target.mem.putlong(0x2000, value);
                sendcmd(frame(), "x 1");   // (the windows show the value)
                const std::string before = capture("x s");
                std::string eval = capture(std::string("eval /") + letters.at(item.id) + " s");
                eval = eval.substr(eval.find('=') == std::string::npos ? eval.size() : eval.find('=') + 1);
                eval = QString::fromStdString(eval).trimmed().toStdString();
                std::string field, opened;
                bool asked = false, offered = false;
                formanswer() = [&](FormDialog& f) {
                    asked = true;
                    opened = f.field(0);
                    views->popupanswer = [&](QMenu& menu) {
                        for (QAction* a : menu.actions())
                            if (a->data().toInt() == item.id) offered = a->isEnabled();
                        return item.id;
                    };
                    f.press(0);   // &Format
                    views->popupanswer = nullptr;
                    field = f.field(0);
                    // (the value changes meanwhile: OK must write the field's;
                    // the text as shown writes nothing, so it is typed again
                    // as an expression of the same value)
                    session->target.mem.putlong(0x2000, value ^ 0x5a5a);
                    f.setfield(0, QString::fromStdString("(" + field + ")"));
                    f.ok();
                };
                const size_t boxes0 = boxes.size();
                opener.open(*this);
                views->popupanswer = nullptr;
                const std::string sent = frame().journal.empty() ? "" : frame().journal.back();
                const std::string what = std::string(opener.where) + " " + item.text + " of " + std::to_string(int32_t(value));
                if (!asked) {
                    wrong.push_back(what + ": no dialog");
                    continue;
                }
                // a format that would show part of the value is grey: the
                // field keeps the value as it opened with it
                const bool whole = item.id != 710 && item.id != 715;
                if (offered != whole) wrong.push_back(what + (offered ? ": offered" : ": not offered"));
                if (field != (whole ? eval : opened)) wrong.push_back(what + ": the field shows " + field + ", eval prints " + eval);
                if (sent != "updat s=(" + field + ")") wrong.push_back(what + ": sent " + sent);
                if (boxes.size() != boxes0) wrong.push_back(what + ": " + boxes.back().text);
                // the value the text stands for is written: the value shown
                // before, unless the format shows less of it (a character
                // of a number beyond one)
                auto valueof = [&](const std::string& line) {
                    const std::string out = capture(line);
                    return out.substr(out.find(" = ") == std::string::npos ? 0 : out.find(" = ") + 3);
                };
                const std::string now = valueof("x s");
                if (now != valueof("x (int)(" + field + ")")) wrong.push_back(what + ": " + field + " wrote " + now);
                if (capture("x s") != before) wrong.push_back(what + ": " + field + " changed it to " + now);
            }
    EXPECT_EQ(wrong, std::vector<std::string>{});
}

// Each kind of monitor (an expression, memory by each size, one made in
// the character format), each format of the Monitors window's popup chosen
// as a user does: the item shows the value as x prints it in that format,
// and a session saved and loaded gives the monitor back showing the same.
struct MonitorKind {
    const char* made;      // the command that makes it
    const char* text;      // its text
    const char* x;         // what x prints it with in a format letter ("%c")
};
// (a session load starts without frames: main's static by its function)
const MonitorKind kMonitorKinds[] = {
    {"monit main():s", "main():s", "x /%c main():s"},
    {"monit [datum].b", "[datum].b", "x /F:B /%c datum"},
    {"monit [datum].w", "[datum].w", "x /F:W /%c datum"},
    {"monit [datum].l", "[datum].l", "x /F:L /%c datum"},
    {"monit /c main():s", "main():s", "x /%c main():s"},
};

TEST_F(Menus, EveryFormatOfEveryKindOfMonitorShowsAndASessionKeepsIt) {
    QTreeWidget* tree = monitorstatic(frame(), 0xc1d2e3f4);
    ASSERT_NE(tree, nullptr);
    vek::defsym("datum", 0x2000);
    const std::string file = src.file("formats.ssn");
    // (the popup's letters; Character and String as x takes them)
    const std::pair<int, char> formats[] = {{344, 'C'}, {352, 'b'}, {345, 'o'}, {346, 'd'},
                                            {347, 'u'}, {348, 'x'}, {349, 'S'}};
    std::vector<std::string> wrong;
    for (const MonitorKind& kind : kMonitorKinds)
        for (const auto& [id, letter] : formats) {
            sendcmd(frame(), "delete /m *");
            sendcmd(frame(), kind.made);
            const std::string what = std::string(kind.made) + " (" + std::to_string(id) + ")";
            if (tree->topLevelItemCount() != 1) {
                wrong.push_back(what + ": not shown");
                continue;
            }
            tree->scrollToItem(tree->topLevelItem(0));
            const std::string why = chooseentry(tree, tree->visualItemRect(tree->topLevelItem(0)).center(), id);
            // (String: offered on a character string only)
            if (id == 349) {
                if (why != "greyed") wrong.push_back(what + ": String offered");
                continue;
            }
            if (!why.empty()) {
                wrong.push_back(what + ": " + why);
                continue;
            }
            char line[64];
            std::snprintf(line, sizeof line, kind.x, letter);
            std::string printed = capture(line);
            printed = printed.substr(printed.find(" = ") + 3);
            printed.pop_back();
            const std::string shown = tree->topLevelItem(0)->text(0).toStdString();
            if (shown != std::string(kind.text) + " = " + printed) wrong.push_back(what + ": shows " + shown + ", x prints " + printed);
            // (the session without its program: the test's symbol and static stay)
            sendcmd(frame(), "session " + file);
            std::string saved = readfile(file);
            if (const size_t at = saved.find("[Load]"); at != std::string::npos)
                saved.erase(at, saved.find('[', at + 1) - at);
            std::ofstream(file) << saved;
            sendcmd(frame(), "delete /m *");
            sendcmd(frame(), "session /l " + file);
            const std::string again = tree->topLevelItemCount() == 1 ? tree->topLevelItem(0)->text(0).toStdString() : "";
            if (again != shown) wrong.push_back(what + ": the session gives back " + again + ", not " + shown);
        }
    EXPECT_EQ(wrong, std::vector<std::string>{});
}

// ---- the controls of a run, tried during Go and during Animate

// What the user does during a run, and whether it ends the run.
struct RunControl {
    std::string what;
    std::function<void(Menus&)> use;
    bool ends;
};

// Stop, Escape, then every item of the main menu that a run leaves enabled
// (a dialog it opens cancelled).
std::vector<RunControl> runcontrols(Menus& m) {
    std::vector<RunControl> controls = {
        {"the Stop button",
         [](Menus& m) { QTest::mouseClick(m.frame().toolbar()->widgetForAction(m.frame().toolaction(1)), Qt::LeftButton); },
         true},
        {"Escape",
         [](Menus& m) {
             QWidget* w = QApplication::focusWidget();
             QTest::keyClick(w ? w : &m.frame(), Qt::Key_Escape);
         },
         true},
    };
    std::vector<QAction*> items;
    for (QAction* top : m.frame().menuBar()->actions())
        if (top->menu()) menuitems(top->menu(), items);
    for (QAction* a : items) {
        const int32_t id = a->data().toInt();
        // (Exit ends the program when it works; the help window's own run)
        if (id == 117 || id == 13001 || id == 14000) continue;
        controls.push_back({a->text().toStdString() + " (" + std::to_string(id) + ")", [a](Menus&) {
                                // only what the user can reach: the item and the menus that hold it enabled
                                bool reachable = a->isEnabled();
                                for (QObject* o : a->associatedObjects())
                                    if (auto* menu = qobject_cast<QMenu*>(o))
                                        for (QMenu* up = menu; up; up = qobject_cast<QMenu*>(up->parentWidget()))
                                            reachable = reachable && up->menuAction()->isEnabled();
                                if (reachable) a->trigger();
                            },
                            false});
    }
    return controls;
}

TEST_F(Menus, EveryControlOfARunWorksDuringGoAndAnimate) {
    std::vector<std::string> wrong;
    vek::shell::responder().dialog = [](QDialog* dialog) { dialog->reject(); };
    vek::shell::responder().file = [](const QString&) { return QString(); };
    formanswer() = [](FormDialog& f) { f.reject(); };
    for (const int32_t runid : {201, 210})
        for (const RunControl& control : runcontrols(*this)) {
            if (!d->innermost() || d->innermost()->line == 0) atline13(*this);
            sendcmd(frame(), "delete *");   // (no event ends the run)
            const std::string what = std::string(runid == 201 ? "Go, " : "Animate, ") + control.what;
            int ticks = 0, used = -1;
            bool ranafter = false, forced = false;
            QTimer user;
            user.setInterval(0);
            QObject::connect(&user, &QTimer::timeout, framep, [&] {
                if (!frame().running()) return;
                ++ticks;
                if (used < 0 && ticks >= 3) {
                    used = ticks;
                    control.use(*this);
                } else if (used >= 0 && ticks == used + 3) {
                    ranafter = true;
                    QTest::mouseClick(frame().toolbar()->widgetForAction(frame().toolaction(1)), Qt::LeftButton);
                } else if (used >= 0 && ticks > used + 200) {
                    forced = true;
                    d->flags.stop = 1;
                }
            });
            user.start();
            frame().action(runid)->trigger();
            user.stop();
            QApplication::processEvents();
            settle();
            if (used < 0) wrong.push_back(what + ": the run ended before the control");
            else if (control.ends && ranafter) wrong.push_back(what + ": the run went on");
            else if (!control.ends && !ranafter) wrong.push_back(what + ": the run ended");
            if (forced) wrong.push_back(what + ": the Stop button did not end the run");
            if (frame().running()) wrong.push_back(what + ": still running");
            // (a window a control opened goes again: the next run starts as this one)
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        }
    EXPECT_EQ(wrong, std::vector<std::string>{});
}

// The items of a popup table, each chosen from the popup as its rows open
// it: what is missing, item by item.
std::vector<std::string> walkpopup(Menus& m, Place place, std::span<const res::MenuRow> table) {
    std::vector<std::string> missing;
    for (const res::MenuRow& item : table) {
        if (item.kind != res::MenuKind::Item) continue;
        const Row* r = findrow(place, item.id);
        if (!r) missing.push_back("no row for " + std::to_string(item.id));
        const std::string m1 = r ? m.run(*r, [] {}) : std::string();
        if (!m1.empty()) missing.push_back(std::string(item.text) + " (" + std::to_string(item.id) + "): " + m1);
    }
    return missing;
}

// The symbol popup: each item reaches its effect.
TEST_F(Menus, EverySymbolPopupItemReachesItsEffect) {
    EXPECT_EQ(walkpopup(*this, Place::AsmPopup, res::asmpopup()), std::vector<std::string>{});
}

// The label popup, opened by a right click on a label in the Source window:
// each item reaches its effect.
TEST_F(Menus, EveryLabelPopupItemReachesItsEffect) {
    stoppedindefs();
    sendcmd(frame(), "break defs.c:8");   // (an event of the user's)
    EXPECT_EQ(walkpopup(*this, Place::LblPopup, res::lblpopup()), std::vector<std::string>{});
}

// Each item of a source window's own strip (a browser of main.c), chosen
// from the strip.
TEST_F(Menus, TheSourceWindowsStripReachesItsEffects) {
    strippane = views->sources.opensrcwin("main.c", 0);
    ASSERT_TRUE(strippane && strippane->strip);
    std::vector<QAction*> strip;
    for (QAction* top : strippane->strip->actions()) {
        if (top->menu())
            menuitems(top->menu(), strip);
        else if (!top->isSeparator())
            strip.push_back(top);
    }
    std::vector<std::string> missing;
    for (QAction* a : strip) {
        const Row* r = findrow(Place::SourceStrip, a->data().toInt());
        if (!r) missing.push_back("no row for " + std::to_string(a->data().toInt()));
        const std::string m1 = r ? run(*r, [&] { a->trigger(); }) : std::string();
        if (!m1.empty()) missing.push_back(a->text().toStdString() + " (" + std::to_string(r->id) + "): " + m1);
    }
    EXPECT_EQ(missing, std::vector<std::string>{});
    EXPECT_EQ(strip.size(), tableids(res::srcmenu()).size());
}

// ---- the item popups of the variable windows

// A variable of every storage class the windows show. At file scope glob
// (global), stat (static), gpt (a structure: its members), arr (an array:
// its elements) and msg (a string). inmem keeps a in a register across its
// calls, r in a register, mem in memory (its address is taken), calls
// static, lp and m in memory; inreg has c in a register; onstack stores a1
// in its home slot and finds a9 on the stack.
const char* const kVarsProgram = R"(struct pt { int x; int y; };
int glob = 5;
static int stat = 6;
int arr[4] = {1, 2, 3, 4};
struct pt gpt = {7, 8};
char *msg = "hi";
int total;

int sq(int v) { return v * v; }

int inmem(int a, int b)
{
    int r;
    int mem;
    int *p;
    static int calls;
    struct pt lp;
    int m[2];
    p = &mem;
    *p = a;
    calls++;
    lp.x = a;
    lp.y = b;
    m[0] = a;
    m[1] = b;
    r = sq(a) + sq(b);
    return r + mem + lp.x + m[1] + calls;
}

int inreg(int c, int d)
{
    return c * c + d * d;
}

int onstack(int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8, int a9, int a10)
{
    int s;
    s = sq(a9) + a10;
    return s + a1;
}

int main(void)
{
    total = inmem(3, 4) + inreg(5, 6) + onstack(1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
    return total + glob + stat + arr[1] + gpt.y + msg[0];
}
)";

// Where the walk stops and the items of the frame's variables it walks
// there (as the Locals window names them).
struct VarStop {
    int line;
    std::vector<std::string> items;
};
const VarStop kVarStops[] = {
    {26, {"a", "r", "mem", "calls", "lp.x", "m[1]"}},
    {32, {"c"}},
    {38, {"a1", "a9", "s"}},
};
// The file-scope items (the Globals window and the file's browser); the
// application's browser lists the externs (all but stat).
const std::vector<std::string> kFileItems = {"glob", "stat", "gpt.y", "arr[2]", "msg"};

// The display letter of each format entry, as x takes it.
const std::map<int, char> kFormatLetters = {{344, 'c'}, {352, 'b'}, {345, 'o'}, {346, 'd'},
                                            {347, 'u'}, {348, 'x'}, {349, 's'}};

// What an item shows: its value (after " = ", before the place) and its
// place (an address, or "reg. Rn").
std::string shownvalue(const std::string& text) {
    const size_t eq = text.find(" = ");
    if (eq == std::string::npos) return {};
    std::string v = text.substr(eq + 3);
    v = v.substr(0, v.find("     at "));
    // (x's line end, then blanks only: a character may be a TAB)
    if (!v.empty() && v.back() == '\n') v.pop_back();
    while (!v.empty() && v.back() == ' ') v.pop_back();
    return v;
}
std::string shownplace(const std::string& text) {
    const size_t at = text.find("     at ");
    if (at == std::string::npos) return {};
    std::string p = text.substr(at + 8);
    if (p.rfind("reg. R", 0) == 0) return p.substr(0, 6 + std::strspn(p.c_str() + 6, "0123456789"));
    return p.substr(0, p.find(' '));
}

// Whether a value shown in a display format is the one x prints in that
// letter: the same number in the same notation (0b binary, 0 octal, 0x
// hexadecimal, quotes for a character; the windows print no leading
// zeros), or the same string.
bool sameformat(const std::string& shown, const std::string& printed, char letter) {
    auto number = [letter](const std::string& t, int& base) -> std::optional<uint64_t> {
        std::string digits = t;
        base = 10;
        // a character: bare in the windows, quoted and escaped by x
        if (letter == 'c') {
            base = 'c';
            std::string in = t.size() >= 3 && t.front() == '\'' && t.back() == '\'' ? t.substr(1, t.size() - 2) : t;
            if (in.size() == 1) return uint8_t(in[0]);
            if (in.size() < 2 || in[0] != '\\') return std::nullopt;
            if (std::isdigit(uint8_t(in[1]))) return std::strtoull(in.c_str() + 1, nullptr, 8);
            const std::string named = "a\ab\bf\fn\nr\rt\tv\v";
            const size_t at = named.find(in[1]);
            return at == std::string::npos || at % 2 ? std::nullopt : std::optional<uint64_t>(uint8_t(named[at + 1]));
        }
        if (t.rfind("0b", 0) == 0) base = 2, digits = t.substr(2);
        else if (t.rfind("0x", 0) == 0) base = 16, digits = t.substr(2);
        else if (t.size() > 1 && t[0] == '0') base = 8, digits = t.substr(1);
        char* end = nullptr;
        const uint64_t v = std::strtoull(digits.c_str(), &end, base);
        if (digits.empty() || !end || *end) return std::nullopt;
        return v;
    };
    if (letter == 's') return shown == printed && !shown.empty();
    int a = 0, b = 0;
    const auto x = number(shown, a), y = number(printed, b);
    return x && y && *x == *y && a == b;
}

std::string chooseentry(QAbstractItemView* view, QPoint at, int id);

// Right-clicks an item of a tree view and chooses the entry id of its
// popup with the keys (into the Format submenu too), as a user does: ""
// when chosen, else why not.
std::string chooseentry(QAbstractItemView* view, const QModelIndex& item, int id) {
    view->scrollTo(item);
    return chooseentry(view, view->visualRect(item).center(), id);
}

// Opens a popup (open: the user's click) and chooses its entry id with the
// keys, into a submenu too: "" when chosen, else why not.
std::string choosefrom(QObject* context, const std::function<void()>& open, int id) {
    std::string why = "no popup";
    bool done = false;
    QTimer user;
    user.setInterval(0);
    QObject::connect(&user, &QTimer::timeout, context, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        if (done) {
            QTest::keyClick(menu, Qt::Key_Escape);
            return;
        }
        for (QAction* a : menu->actions()) {
            bool holds = false;
            if (a->menu())
                for (QAction* b : a->menu()->actions()) holds |= b->data().toInt() == id;
            if (holds && a->isEnabled()) {
                menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Right);
                return;
            }
            if (!a->menu() && a->data().toInt() == id && a->isVisible()) {
                done = true;
                if (!a->isEnabled()) {
                    why = "greyed";
                    break;
                }
                why.clear();
                menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        if (!done) why = "not offered";
        done = true;
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    user.start();
    open();
    QApplication::processEvents();
    user.stop();
    return why;
}

std::string chooseentry(QAbstractItemView* view, QPoint at, int id) {
    return choosefrom(view, [&] {
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &click);
    }, id);
}

class VarPopups : public vekwindowstest::Windows {
public:
    using Windows::boxes;
    // The program built and opened, and its build options beside +debug.
    virtual std::string name() const { return "vars"; }
    virtual const char* text() const { return kVarsProgram; }
    virtual std::string flags() const { return ""; }
    MainWindow* framep = nullptr;
    std::string answer;   // what the user types into an update dialog
    int answered = 0;     // update dialogs answered
    int value = 0;        // counts the values written

    void SetUp() override {
        Windows::SetUp();
        const std::string object = built(name(), text(), flags());
        ASSERT_FALSE(object.empty()) << readfile(src.file(name() + ".log"));
        framep = &open(object);
        vek::shell::responder().dialog = [this](QDialog* dialog) {
            auto* ask = qobject_cast<QInputDialog*>(dialog);
            if (!ask) return dialog->reject();
            ++answered;
            ask->setTextValue(QString::fromStdString(answer));
            ask->accept();
        };
        formanswer() = [this](FormDialog& f) {
            ++answered;
            f.setfield(0, QString::fromStdString(answer));
            f.ok();
        };
    }
    MainWindow& frame() { return *framep; }
    void stopat(int line) {
        sendcmd(frame(), "delete *");
        sendcmd(frame(), "break " + name() + ".c:" + std::to_string(line));
        sendcmd(frame(), "go");
        sendcmd(frame(), "delete *");
    }
    std::string capture(const std::string& line) { return vekwindowstest::printedby(frame(), line); }
    // What x prints of an expression in a display letter (0: its own).
    std::string printed(const std::string& path, char letter = 0) {
        return shownvalue(capture(letter ? std::string("x /") + letter + " " + path : "x " + path));
    }
    std::array<uint32_t, 38> registers() {
        std::array<uint32_t, 38> r{};
        for (unsigned n = 1; n <= 37; ++n) r[n] = d->s.target.regs.getreg(n);
        return r;
    }
    // The target after an update of the item that showed shown (its text
    // before) to number: x prints number, the place the item showed holds
    // it, and no other register changed. "" when so.
    std::string updated(const std::string& path, const std::string& shown, uint32_t number,
                        const std::array<uint32_t, 38>& before) {
        std::string missing;
        const std::string x = printed(path);
        if (std::strtoul(x.c_str(), nullptr, 0) != number) missing += " x prints " + x;
        const std::string place = shownplace(shown);
        unsigned reg = 0;
        if (place.rfind("reg. R", 0) == 0) {
            reg = unsigned(std::atoi(place.c_str() + 6)) + 1;
            if (d->s.target.regs.getreg(reg) != number) missing += " " + place + " does not hold it";
        } else if (!place.empty()) {
            const uint32_t address = uint32_t(std::strtoul(place.c_str(), nullptr, 0));
            if (d->s.target.mem.getlong(address) != number) missing += " " + place + " does not hold it";
        }
        const std::array<uint32_t, 38> after = registers();
        for (unsigned n = 1; n <= 37; ++n)
            if (n != reg && after[n] != before[n])
                missing += " register " + std::to_string(n) + " changed to " + std::to_string(after[n]);
        return missing;
    }
};

// The item of a variable tree whose path is path (expanding what holds it).
QModelIndex finditem(vek::VarTreePane& pane, const std::string& path, const QModelIndex& parent = {}) {
    vek::VarTreeModel* model = pane.model();
    for (int i = 0; i < model->rowCount(parent); ++i) {
        const QModelIndex item = model->index(i, 0, parent);
        vek::VarTree::Node* n = model->node(item);
        if (!vek::VarTree::isheading(n) && pane.tree.path(n) == path) return item;
        const std::string mine = vek::VarTree::isheading(n) ? std::string() : pane.tree.path(n);
        if (vek::VarTree::isheading(n) || path.rfind(mine + ".", 0) == 0 || path.rfind(mine + "[", 0) == 0) {
            pane.view()->expand(item);
            if (QModelIndex inner = finditem(pane, path, item); inner.isValid()) return inner;
        }
    }
    return {};
}

// Every entry of the popup of the item path in a variable pane, chosen as a
// user does, and what is missing of its effect: the value in the format
// chosen (as x prints it in that letter), the update (read back by x and
// at the place shown, nothing else changed), the declaration (Info).
std::vector<std::string> walkitem(VarPopups& t, vek::VarTreePane& pane, const std::string& path) {
    std::vector<std::string> missing;
    auto text = [&] {
        const QModelIndex i = finditem(pane, path);
        return i.isValid() ? i.data().toString().toStdString() : std::string();
    };
    const bool info = pane.tree.kind() == vek::TreeKind::Locals || pane.tree.kind() == vek::TreeKind::Globals;
    std::vector<int> ids = {344, 352, 345, 346, 347, 348, 349, 350};
    if (info) ids.push_back(701);
    const bool string = path == "msg" || path == "vars.c:msg";
    for (int id : ids) {
        const QModelIndex item = finditem(pane, path);
        if (!item.isValid()) {
            missing.push_back(path + ": no item");
            break;
        }
        const std::string before = text();
        const auto registers = t.registers();
        const size_t boxes = t.boxes.size();
        // (a letter: a character shows as itself)
        const uint32_t number = uint32_t('A' + t.value++ % 26);
        t.answer = std::to_string(number);
        const std::string why = chooseentry(pane.view(), item, id);
        std::string fault;
        if (id == 349 && !string) {
            if (why != "greyed") fault = "String offered on a number";
        } else if (!why.empty()) {
            fault = why;
        } else if (kFormatLetters.count(id)) {
            // (the item looked at after x: a data command refreshes the
            // windows, and the format stays)
            const char letter = kFormatLetters.at(id);
            const std::string want = t.printed(path, letter), got = shownvalue(text());
            if (!sameformat(got, want, letter)) fault = "shows " + got + ", x prints " + want;
        } else if (id == 350) {
            fault = t.updated(path, before, number, registers);
        } else if (id == 701) {
            const std::string name = path.substr(path.find_last_of(".:") == std::string::npos ? 0 : path.find_last_of(".:") + 1);
            if (t.boxes.size() == boxes || t.boxes.back().caption != name || t.boxes.back().text.find(name.substr(0, name.find('['))) == std::string::npos)
                fault = "no Info box of " + name;
        }
        if (!fault.empty()) missing.push_back(path + " (" + std::to_string(id) + "): " + fault);
    }
    return missing;
}

// The Locals window and the current function's browser at each stop, every
// entry of each item's popup.
TEST_F(VarPopups, EveryEntryOfTheLocalsAndFunctionBrowserItemsReachesItsEffect) {
    std::vector<std::string> missing;
    frame().dispatch(635);   // the browsers show places too
    frame().dispatch(335);
    ASSERT_NE(views->locals, nullptr);
    for (const VarStop& stop : kVarStops) {
        stopat(stop.line);
        ASSERT_EQ(d->innermost() ? int(d->innermost()->line) : 0, stop.line);
        frame().dispatch(630);
        vek::VarTreePane* browser = views->varbrowsers[630];
        ASSERT_NE(browser, nullptr);
        for (const std::string& path : stop.items) {
            for (const std::string& m : walkitem(*this, *views->locals->pane(0), path)) missing.push_back("Locals " + m);
            for (const std::string& m : walkitem(*this, *browser, path)) missing.push_back("630 " + m);
        }
        delete vek::views::hostof(browser);
        settle();
    }
    EXPECT_EQ(missing, std::vector<std::string>{});
}

// The Globals window and the file's and the application's browsers.
// A register argument of an outer frame (inmem's a, in a register that sq
// saved), shown by the current function's browser after the frame moved
// there: declared as the program declares it, read where sq saved it.
TEST_F(VarPopups, TheBrowserDeclaresAnOuterFramesRegisterArgumentAsTheProgramDoes) {
    stopat(9);   // sq, called from inmem
    sendcmd(frame(), "move /u");
    ASSERT_EQ(d->current >= 0 ? d->frames[size_t(d->current)].func->name : "", "inmem");
    frame().dispatch(635);
    frame().dispatch(630);
    vek::VarTreePane* browser = views->varbrowsers[630];
    ASSERT_NE(browser, nullptr);
    const QModelIndex item = finditem(*browser, "a");
    ASSERT_TRUE(item.isValid());
    const vek::FunctionRecord* inmem = vek::findfunc(d->di(), "inmem", nullptr);
    ASSERT_NE(inmem, nullptr);
    const vek::VarRecord& a = inmem->vars[0];
    ASSERT_EQ(a.name, "a");
    const std::string text = item.data().toString().toStdString();
    EXPECT_NE(text.find(vek::decltext(a) + " = "), std::string::npos) << text;
    EXPECT_EQ(text.find("static"), std::string::npos) << text;
    EXPECT_EQ(shownvalue(text), printed("a")) << text;
}

TEST_F(VarPopups, EveryEntryOfTheGlobalsAndFileBrowserItemsReachesItsEffect) {
    std::vector<std::string> missing;
    stopat(kVarStops[0].line);
    frame().dispatch(635);   // the browsers show places too
    frame().dispatch(336);
    frame().dispatch(631);
    frame().dispatch(632);
    ASSERT_NE(views->globals, nullptr);
    for (const std::string& name : kFileItems) {
        const std::string path = "vars.c:" + name;
        for (const std::string& m : walkitem(*this, *views->globals->pane(0), path)) missing.push_back("Globals " + m);
        for (const std::string& m : walkitem(*this, *views->varbrowsers[631], path)) missing.push_back("631 " + m);
        if (name != "stat")
            for (const std::string& m : walkitem(*this, *views->varbrowsers[632], path)) missing.push_back("632 " + m);
    }
    EXPECT_EQ(missing, std::vector<std::string>{});
}

// The Monitors window: a monitor of each item, every entry of its popup
// (Delete last, Delete All at the end): the value in each format as x
// prints it, the update read back, the address or register named, the
// monitor of the address, the monitor gone.
TEST_F(VarPopups, EveryEntryOfTheMonitorsItemsReachesItsEffect) {
    std::vector<std::string> missing;
    frame().dispatch(335);
    frame().dispatch(336);
    auto fault = [&](const std::string& path, int id, const std::string& what) {
        missing.push_back(path + " (" + std::to_string(id) + "): " + what);
    };
    for (size_t s = 0; s < std::size(kVarStops); ++s) {
        stopat(kVarStops[s].line);
        std::vector<std::string> paths = kVarStops[s].items;
        if (s == 0)
            for (const std::string& name : kFileItems) paths.push_back("vars.c:" + name);
        for (const std::string& path : paths) {
            sendcmd(frame(), "monit " + path);
            ASSERT_NE(views->monitors, nullptr);
            QTreeWidget* tree = views->monitors->view();
            std::string expr = path;   // (the address's after 343)
            auto item = [&]() -> QTreeWidgetItem* {
                for (int i = 0; i < tree->topLevelItemCount(); ++i)
                    if (vek::MonItem* m = views->monitors->itemof(tree->topLevelItem(i)); m && m->expr == expr)
                        return tree->topLevelItem(i);
                return nullptr;
            };
            auto at = [&] {
                tree->scrollToItem(item());
                return tree->visualItemRect(item()).center();
            };
            // where the variable windows show it
            vek::VarTreePane& pane = *(path.find(':') == std::string::npos ? views->locals : views->globals)->pane(0);
            const std::string place = shownplace(finditem(pane, path).data().toString().toStdString());
            const bool string = path == "vars.c:msg";
            for (int id : {344, 352, 345, 346, 347, 348, 349, 350, 341, 343, 342}) {
                if (!item()) {
                    fault(path, id, "no item");
                    break;
                }
                const auto registers = this->registers();
                const size_t boxes0 = boxes.size();
                const uint32_t number = uint32_t('A' + value++ % 26);
                answer = std::to_string(number);
                const std::string why = chooseentry(tree, at(), id);
                // a register variable has no address: no Update, no "&" in front
                const bool inregister = place.rfind("reg. R", 0) == 0;
                if (id == 349 && !string) {
                    if (why != "greyed") fault(path, id, "String offered on a number");
                } else if (inregister && (id == 350 || id == 343)) {
                    if (why != "greyed") fault(path, id, "offered on a register variable");
                } else if (!why.empty()) {
                    fault(path, id, why);
                } else if (id == 342) {
                    if (item() || std::any_of(d->monitors.begin(), d->monitors.end(),
                                              [&](const vek::MonitorRecord& m) { return m.text == expr; }))
                        fault(path, id, "the monitor stays");
                } else if (id == 343) {
                    sendcmd(frame(), "x 1");   // (shown at the next refresh)
                    if (tree->topLevelItemCount() == 0 ||
                        !std::any_of(views->montree.items.begin(), views->montree.items.end(), [&](const auto& m) {
                            return m->text.rfind("&" + path + " = ", 0) == 0;
                        }))
                        fault(path, id, "no monitor of its address");
                    expr = "&" + path;
                } else if (id == 341) {
                    const std::string address = place.rfind("reg. R", 0) == 0 ? "&" + path + " = " + place : place;
                    if (boxes.size() == boxes0 || boxes.back().caption != "Address of" ||
                        boxes.back().text.find(address) == std::string::npos)
                        fault(path, id, "no box with " + address);
                } else if (id == 350) {
                    if (const std::string m = updated(path, "     at " + place + " ", number, registers); !m.empty())
                        fault(path, id, m);
                } else {
                    const char letter = kFormatLetters.at(id);
                    const std::string want = printed(path, letter);
                    const std::string shown = item()->text(0).toStdString();
                    if (!sameformat(shownvalue(shown), want, letter)) fault(path, id, "shows " + shown + ", x prints " + want);
                }
            }
        }
    }
    // Delete All
    sendcmd(frame(), "monit glob");
    sendcmd(frame(), "monit total");
    QTreeWidget* tree = views->monitors->view();
    tree->scrollToItem(tree->topLevelItem(0));
    EXPECT_EQ(chooseentry(tree, tree->visualItemRect(tree->topLevelItem(0)).center(), 353), "");
    EXPECT_TRUE(d->monitors.empty());
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(missing, std::vector<std::string>{});
}

// Every scalar type at the edges of its values: globals, the members of
// two structures (bit-fields of widths 1, 3 and 31, unsigned and signed,
// which the compiler takes as unsigned), register parameters and locals in
// registers and in memory. Both builds.
const char* const kScalarProgram = R"(struct bits { unsigned u1:1; unsigned u3:3; unsigned u31:31; int v1:1; int v3:3; int v31:31; };
struct all { char c; signed char sc; unsigned char uc; short s; unsigned short us; int i; unsigned u; float f; double d; };
char gc = -128;
char gc2 = 127;
signed char gsc = -1;
unsigned char guc = 255;
short gs = -32768;
unsigned short gus = 65535;
int gi = -2147483647 - 1;
unsigned gu = 4294967295u;
float gf = -2.5e-7f;
float gf2 = 16777216.0f;
double gd = -2.5e-7;
double gd2 = 4.9e-324;
double gd3 = 0.3333333333333333;
struct bits gb = {1, 5, 2147483647, 1, 7, 1073741824};
struct all ga = {-5, -100, 200, -300, 60000, -7, 4000000000u, 0.1f, -1234.5};

int use(char pc, signed char psc, unsigned char puc, short ps, unsigned short pus, int pi, float pf, double pd)
{
    char lc;
    signed char lsc;
    short ls;
    double ld;
    char *keep;
    lc = pc;
    lsc = psc;
    ls = ps;
    ld = pd;
    keep = &lc;
    return *keep + lsc + ls + puc + pus + pi + (int)pf + (int)ld;
}

int main(void)
{
    return use(-3, -128, 250, -2, 65534, -1, -0.3f, 1.0 / 3) + gc + gsc + ga.c;
}
)";
constexpr int kScalarStop = 31;   // the return of use
const char* const kScalarLocals[] = {"pc", "psc", "puc", "ps", "pus", "pi", "pf", "pd", "lc", "lsc", "ls", "ld"};
const char* const kScalarGlobals[] = {"gc", "gc2", "gsc", "guc", "gs", "gus", "gi", "gu", "gf", "gf2", "gd", "gd2", "gd3"};
const char* const kScalarMembers[] = {"u1", "u3", "u31", "v1", "v3", "v31"};
const char* const kAllMembers[] = {"c", "sc", "uc", "s", "us", "i", "u", "f", "d"};

class ScalarWindows : public VarPopups, public ::testing::WithParamInterface<const char*> {
public:
    std::string name() const override { return "scal"; }
    const char* text() const override { return kScalarProgram; }
    std::string flags() const override { return GetParam(); }
};

// Each value as every window shows it (Locals, Globals, the three browsers,
// the aggregate windows, Monitors, Stack) is the one x prints; Ok in the
// Update dialog of each item of Locals, Globals and Monitors, without an
// edit, changes no register and no byte of the target.
TEST_P(ScalarWindows, EveryWindowShowsWhatXPrintsAndUpdateWithoutAnEditKeepsIt) {
    stopat(kScalarStop);
    ASSERT_EQ(d->innermost() ? int(d->innermost()->line) : 0, kScalarStop);
    if (!views->machine.sviews[0]) frame().dispatch(330);   // (330 closes an open one)
    std::vector<std::string> missing;
    frame().dispatch(635);   // the browsers show places too
    frame().dispatch(335);
    frame().dispatch(336);
    frame().dispatch(630);
    frame().dispatch(631);
    frame().dispatch(632);
    ASSERT_TRUE(views->locals && views->globals && views->varbrowsers[630] && views->varbrowsers[631] &&
                views->varbrowsers[632]);
    std::vector<std::string> locals(std::begin(kScalarLocals), std::end(kScalarLocals)), globals;
    for (const char* g : kScalarGlobals) globals.push_back(g);
    for (const char* m : kScalarMembers) globals.push_back(std::string("gb.") + m);
    for (const char* m : kAllMembers) globals.push_back(std::string("ga.") + m);
    auto compare = [&](const std::string& window, vek::VarTreePane& pane, const std::string& path,
                       const std::string& expr) {
        const QModelIndex item = finditem(pane, path);
        if (!item.isValid()) return missing.push_back(window + " " + path + ": no item");
        const std::string shown = shownvalue(item.data().toString().toStdString()), want = printed(expr);
        if (shown != want) missing.push_back(window + " " + path + " shows " + shown + ", x prints " + want);
    };
    for (const std::string& path : locals) {
        compare("Locals", *views->locals->pane(0), path, path);
        compare("630", *views->varbrowsers[630], path, path);
    }
    for (const std::string& name : globals) {
        const std::string path = "scal.c:" + name;
        compare("Globals", *views->globals->pane(0), path, name);
        compare("631", *views->varbrowsers[631], path, name);
        compare("632", *views->varbrowsers[632], path, name);
    }
    // the aggregate windows of the two structures: every member
    for (const char* s : {"gb", "ga"}) {
        const size_t open = views->aggviews.size();
        sendcmd(frame(), std::string("x ") + s);   // (not captured: a window opens)
        ASSERT_EQ(views->aggviews.size(), open + 1);
        vek::VarTreePane* shows = nullptr;   // (the windows are kept by address)
        for (auto& [win, view] : views->aggviews)
            if (view && finditem(*view->pane(), std::string("(") + s + ")").isValid()) shows = view->pane();
        ASSERT_NE(shows, nullptr);
        vek::VarTreePane& pane = *shows;
        const bool isbits = s[1] == 'b';
        for (const char* m : isbits ? std::vector<const char*>(std::begin(kScalarMembers), std::end(kScalarMembers))
                                    : std::vector<const char*>(std::begin(kAllMembers), std::end(kAllMembers)))
            compare("aggregate", pane, std::string("(") + s + ")." + m, std::string(s) + "." + m);
    }
    // Monitors
    for (const std::string& path : locals) sendcmd(frame(), "monit " + path);
    for (const std::string& name : globals) sendcmd(frame(), "monit " + name);
    ASSERT_NE(views->monitors, nullptr);
    for (const auto& m : views->montree.items) {
        const std::string want = m->expr + " = " + printed(m->expr);
        if (m->text != want) missing.push_back("Monitors shows " + m->text + ", x prints " + want);
    }
    // the Stack window's line of the call: name=value for each parameter
    auto* stack = views->machine.sviews[0];
    ASSERT_NE(stack, nullptr);
    ASSERT_FALSE(stack->model().lines.empty());
    std::string want = "use(";
    for (int i = 0; i < 8; ++i) want += std::string(i ? "," : "") + kScalarLocals[i] + "=" + printed(kScalarLocals[i]);
    const std::string line = stack->model().lines[0].text;
    if (line.rfind(want + ")", 0) != 0) missing.push_back("Stack shows " + line + ", x prints " + want + ")");

    // Update, Ok without an edit (choose: the text proposed taken), changes
    // no register and no byte at the place a variable window shows (in one
    // build: the text proposed is the value's, wherever it lies)
    if (*GetParam()) {
        EXPECT_EQ(missing, std::vector<std::string>{});
        return;
    }
    auto unchanged = [&](const std::string& what, const std::string& place, const std::function<std::string()>& choose) {
        auto bytes = [&] {
            std::vector<uint8_t> b;
            if (place.empty() || place.rfind("reg.", 0) == 0) return b;
            const uint32_t a = uint32_t(std::strtoul(place.c_str(), nullptr, 0));
            for (uint32_t i = 0; i < 8; ++i) b.push_back(d->s.target.mem.getbyte(a + i));
            return b;
        };
        const auto regs = registers();
        const auto before = bytes();
        if (const std::string why = choose(); !why.empty()) missing.push_back(what + " Update: " + why);
        else if (registers() != regs || bytes() != before) missing.push_back(what + " Update without an edit changed it");
    };
    auto placeof = [&](vek::VarTreePane& pane, const std::string& path) {
        return shownplace(finditem(pane, path).data().toString().toStdString());
    };
    // (the dialog that proposes it: the popup tests above)
    auto inpane = [&](const std::string& window, vek::VarTreePane& pane, const std::string& path) {
        const std::string shown = finditem(pane, path).data().toString().toStdString();
        unchanged(window + " " + path, shownplace(shown), [&]() -> std::string {
            const QModelIndex item = finditem(pane, path);
            const vek::VarTree::Node* n = pane.model()->node(item);
            const std::string text = vek::varupdatetext(n->var(), n->last);
            return pane.applyupdate(item, text) ? "" : text + " refused";
        });
        const std::string after = finditem(pane, path).data().toString().toStdString();
        if (after != shown) missing.push_back(window + " " + path + " Update without an edit: " + shown + " became " + after);
    };
    for (const std::string& path : locals) inpane("Locals", *views->locals->pane(0), path);
    for (const std::string& name : globals) inpane("Globals", *views->globals->pane(0), "scal.c:" + name);
    // and from the Monitors window, its dialog answered with Ok
    formanswer() = [this](FormDialog& f) {
        ++answered;
        f.ok();
    };
    QTreeWidget* mtree = views->monitors->view();
    for (int i = 0; i < mtree->topLevelItemCount(); ++i) {
        const std::string expr = views->monitors->itemof(mtree->topLevelItem(i))->expr;
        const bool local = std::find(locals.begin(), locals.end(), expr) != locals.end();
        const std::string place = local ? placeof(*views->locals->pane(0), expr) : placeof(*views->globals->pane(0), "scal.c:" + expr);
        unchanged("Monitors " + expr, place, [&]() -> std::string {
            const int asked = answered;
            views->monitors->command(350, mtree->topLevelItem(i));
            return answered == asked + 1 ? "" : "no dialog";
        });
    }
    sendcmd(frame(), "del /m *");
    EXPECT_EQ(missing, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Builds, ScalarWindows, ::testing::Values("", "-O"),
                         [](const auto& info) { return std::string(*info.param ? "optimized" : "plain"); });

// ---- no inert control: every item of the variable windows' popups on
// every kind of value

// A variable of each kind of value (integer, float, double, pointer,
// structure, array, enumeration) at file scope and in a frame.
const char* const kKindsProgram = R"(struct pair { int a; float b; };
enum hue { RED, GREEN = 5 };
int gi = 7;
float gf = 3.9954f;
double gd = -2.5;
int *gp;
struct pair gs = {1, 2.5f};
int ga[3] = {4, 5, 6};
enum hue ge = GREEN;

int use(int li, float lf, double ld)
{
    int *lp;
    struct pair ls;
    int la[2];
    lp = &li;
    ls.a = li;
    ls.b = lf;
    la[0] = li;
    la[1] = (int)ld;
    return *lp + ls.a + la[1] + (int)lf;
}

int main(void)
{
    gp = &gi;
    return use(gi, gf, gd) + ga[1] + gs.a + (int)ge;
}
)";
constexpr int kKindsStop = 20;   // the return of use
// The items of each window: the kind of value under each.
const char* const kKindsLocals[] = {"li", "lf", "ld", "lp", "ls", "ls.a", "ls.b", "la", "la[1]"};
const char* const kKindsGlobals[] = {"gi", "gf", "gd", "gp", "gs", "gs.a", "gs.b", "ga", "ga[1]", "ge"};

class ControlsOnValues : public VarPopups {
public:
    std::string name() const override { return "kinds"; }
    const char* text() const override { return kKindsProgram; }
    // Whether the item (an expression x takes) holds a floating value.
    bool floating(const std::string& expr) {
        const char* p = expr.c_str();
        int error = 0;
        vek::ExprPtr v(vek::xexpr(p, error, 1));
        return v && !error && vek::step::top(v->type) == vek::step::None &&
               (uint8_t(v->type) == vek::tc::Float || uint8_t(v->type) == vek::tc::Double);
    }
    // What is wrong with an item of a popup chosen (why: "" chosen, else
    // why not) on the item of expr whose text was before and is now: a
    // format on a floating value is not offered; one chosen shows the
    // value (an array's elements) as x prints it in that letter.
    std::string formatfault(int id, const std::string& why, const std::string& expr, const std::string& now,
                            const std::string& element) {
        const bool isfloat = floating(expr);
        if (id == 349) return "";   // (String: the tests above)
        if (isfloat) return why.empty() ? "offered on a floating value, shows " + now : "";
        if (!why.empty()) return "";
        const char letter = kFormatLetters.at(id);
        const std::string& shows = element.empty() ? now : element;
        const std::string path = element.empty() ? expr : expr + "[1]";
        const std::string want = printed(path, letter);
        return sameformat(shownvalue(shows), want, letter) ? "" : "shows " + shows + ", x prints " + want;
    }
};

// Every item of the popup of every item of the variable trees (Locals,
// Globals, the three browsers, an aggregate window) and of the Monitors
// window, on a value of every kind: chosen as a user does, it does what it
// names (a format shows the value so, Update opens its dialog, Info its
// box, Address of its box, Delete removes the monitor), or it is greyed or
// not offered. No format is offered on a float or a double: an integer
// format shows neither their value nor their bits.
TEST_F(ControlsOnValues, EveryItemOfTheVariableWindowsDoesWhatItNamesOnEveryKindOfValue) {
    stopat(kKindsStop);
    ASSERT_EQ(d->innermost() ? int(d->innermost()->line) : 0, kKindsStop);
    frame().dispatch(635);
    for (int32_t id : {335, 336, 630, 631, 632}) frame().dispatch(id);
    sendcmd(frame(), "x gs");   // an aggregate window
    ASSERT_TRUE(views->locals && views->globals && views->varbrowsers[630] && views->varbrowsers[631] &&
                views->varbrowsers[632] && !views->aggviews.empty());
    vek::VarTreePane* aggregate = views->aggviews.begin()->second->pane();
    struct Window {
        std::string name;
        vek::VarTreePane* pane;
        std::vector<std::pair<std::string, std::string>> items;   // (path in the window, expression)
    };
    std::vector<Window> windows = {{"Locals", views->locals->pane(0), {}}, {"630", views->varbrowsers[630], {}},
                                   {"Globals", views->globals->pane(0), {}}, {"631", views->varbrowsers[631], {}},
                                   {"632", views->varbrowsers[632], {}},
                                   {"aggregate", aggregate, {{"(gs).a", "gs.a"}, {"(gs).b", "gs.b"}}}};
    for (const char* l : kKindsLocals)
        for (size_t w : {0u, 1u}) windows[w].items.push_back({l, l});
    for (const char* g : kKindsGlobals)
        for (size_t w : {2u, 3u, 4u}) windows[w].items.push_back({std::string("kinds.c:") + g, g});
    std::vector<std::string> missing;
    for (const Window& w : windows)
        for (const auto& [path, expr] : w.items) {
            const bool info = w.name == "Locals" || w.name == "Globals";
            for (int id : {344, 352, 345, 346, 347, 348, 349, 350, 701}) {
                if (id == 701 && !info) continue;
                const QModelIndex item = finditem(*w.pane, path);
                if (!item.isValid()) {
                    missing.push_back(w.name + " " + path + ": no item");
                    break;
                }
                const size_t boxes0 = boxes.size();
                const int answered0 = answered;
                answer.clear();   // (an Update dialog answered with nothing typed)
                const std::string why = chooseentry(w.pane->view(), item, id);
                const auto text = [&](const std::string& p) {
                    const QModelIndex i = finditem(*w.pane, p);
                    return i.isValid() ? i.data().toString().toStdString() : std::string();
                };
                const bool array = expr == "ga" || expr == "la";
                std::string fault;
                if (kFormatLetters.count(id)) {
                    fault = formatfault(id, why, expr, text(path), array ? text(path + "[1]") : "");
                } else if (why.empty() && id == 350 && answered == answered0) {
                    fault = "no dialog";
                } else if (why.empty() && id == 701 && boxes.size() == boxes0) {
                    fault = "no box";
                } else if (!why.empty() && why != "greyed" && why != "not offered" && why != "no popup") {
                    fault = why;
                }
                if (!fault.empty()) missing.push_back(w.name + " " + path + " (" + std::to_string(id) + "): " + fault);
            }
        }
    // the Monitors window: a monitor of each, every item of its popup
    for (const char* g : kKindsGlobals) sendcmd(frame(), std::string("monit ") + g);
    for (const char* l : kKindsLocals) sendcmd(frame(), std::string("monit ") + l);
    ASSERT_NE(views->monitors, nullptr);
    QTreeWidget* tree = views->monitors->view();
    std::vector<std::string> exprs(std::begin(kKindsGlobals), std::end(kKindsGlobals));
    exprs.insert(exprs.end(), std::begin(kKindsLocals), std::end(kKindsLocals));
    for (const std::string& expr : exprs) {
        auto item = [&]() -> QTreeWidgetItem* {
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                if (vek::MonItem* m = views->monitors->itemof(*it); m && m->expr == expr) return *it;
            return nullptr;
        };
        for (int id : {344, 352, 345, 346, 347, 348, 349, 350, 341, 343, 342}) {
            if (!item()) {
                missing.push_back("Monitors " + expr + ": no item");
                break;
            }
            tree->scrollToItem(item());
            const size_t boxes0 = boxes.size(), monitors0 = d->monitors.size();
            const int answered0 = answered;
            answer.clear();
            const int32_t number = views->monitors->itemof(item())->number;
            const std::string why = chooseentry(tree, tree->visualItemRect(item()).center(), id);
            std::string fault;
            if (kFormatLetters.count(id)) {
                const bool array = expr == "ga" || expr == "la";
                std::string element;
                if (array && item() && item()->childCount() > 1) element = item()->child(1)->text(0).toStdString();
                fault = formatfault(id, why, expr, item() ? item()->text(0).toStdString() : "", element);
            } else if (!why.empty()) {
                if (why != "greyed" && why != "not offered") fault = why;
            } else if (id == 350 && answered == answered0) {
                fault = "no dialog";
            } else if (id == 341 && boxes.size() == boxes0) {
                fault = "no box";
            } else if (id == 343) {
                // its address monitored in its place: the monitor made again
                if (!item() && std::none_of(d->monitors.begin(), d->monitors.end(),
                                            [&](const vek::MonitorRecord& m) { return m.text == "&" + expr; }))
                    fault = "no monitor of its address";
                for (const vek::MonitorRecord& m : d->monitors)
                    if (m.text == "&" + expr) sendcmd(frame(), "delete /m " + std::to_string(m.number));
                sendcmd(frame(), "monit " + expr);
            } else if (id == 342) {
                if (number && (item() || d->monitors.size() != monitors0 - 1)) fault = "the monitor stays";
                if (number) sendcmd(frame(), "monit " + expr);
            }
            if (!fault.empty()) missing.push_back("Monitors " + expr + " (" + std::to_string(id) + "): " + fault);
        }
    }
    EXPECT_EQ(missing, std::vector<std::string>{});
}

// The line popup of a line number in the Source window, without and with an
// event on the line, and the event popup of a code line in the Disassembly:
// each entry chosen as a user does, and its effect.
TEST_F(VarPopups, EveryEntryOfTheLinePopupsReachesItsEffect) {
    stopat(kVarStops[0].line);
    std::vector<std::string> missing;
    auto expect = [&](bool ok, const std::string& what) {
        if (!ok) missing.push_back(what);
    };
    // the user's answer to the event editor: a count of 3
    vek::shell::responder().dialog = [](QDialog* dialog) {
        auto* editor = dynamic_cast<CodeEventDialog*>(dialog);
        if (!editor) return dialog->reject();
        editor->count->setText("3");
        editor->ok();
    };
    auto eventat = [&](char kind, uint32_t at) -> const vek::EventRecord* {
        for (const auto& e : d->events)
            if (e && !e->removed && e->user && e->kind == kind &&
                (kind == 't' ? e->first <= at && e->last >= at : e->address == at))
                return &*e;
        return nullptr;
    };
    // Switch (801), Edit (803: the count of 3) and Remove (802) of the event
    // of the kind at at, each chosen from the popup open shows.
    auto switcheditremove = [&](QObject* context, const std::function<void()>& open, char kind, uint32_t at,
                                const std::string& what) {
        const bool on = eventat(kind, at) && eventat(kind, at)->enabled;
        expect(choosefrom(context, open, 801) == "" && eventat(kind, at) && eventat(kind, at)->enabled != on,
               "801 did not switch the " + what);
        expect(choosefrom(context, open, 803) == "" && eventat(kind, at) && eventat(kind, at)->count == 3,
               "803 did not edit the " + what);
        expect(choosefrom(context, open, 802) == "" && !eventat(kind, at), "802 left the " + what);
    };

    // the Source window's line 27 (it has code)
    const int line = 27;
    const vek::LineRecord* record = vek::lineaddr(d->di(), "vars.c", uint32_t(line), -1);
    ASSERT_NE(record, nullptr);
    SourcePane* pane = views->sources.mainpane();
    pane->makevisible(line - 2);
    auto click = [&] { QTest::mouseClick(pane, Qt::RightButton, {}, cell(pane, line, 0)); };
    for (int id : {801, 802, 803}) expect(choosefrom(pane, click, id) == "greyed", std::to_string(id) + " offered without an event");
    boxes.clear();
    expect(choosefrom(pane, click, 820) == "" && !boxes.empty() &&
               boxes.back().text.find(vek::hextextb(record->address)) != std::string::npos,
           "820 showed no box with the line's address");
    expect(choosefrom(pane, click, 804) == "" && eventat('t', line), "804 made no event on the line");
    expect(choosefrom(pane, click, 804) == "greyed", "804 offered with an event");
    switcheditremove(pane, click, 't', uint32_t(line), "event");

    // the Disassembly's line at the pc, with an event at its address
    const uint32_t pc = d->s.target.regs.getpc();
    sendcmd(frame(), "break @" + vek::hextextb(pc));
    if (!views->machine.disasm) frame().dispatch(320);
    DisasmView* disasm = views->machine.dviews[0];
    ASSERT_NE(disasm, nullptr);
    const auto& table = disasm->model().table;
    const auto row = std::find(table.begin(), table.end(), pc);
    ASSERT_NE(row, table.end());
    const QPoint at(disasm->cellwidth() / 2, int(row - table.begin()) * disasm->lineheight() + disasm->lineheight() / 2);
    auto rightclick = [&] { QTest::mouseClick(disasm->viewport(), Qt::RightButton, {}, at); };
    expect(choosefrom(disasm, rightclick, 808) == "greyed", "808 offered on a code event");
    switcheditremove(disasm, rightclick, 'a', pc, "code event");
    EXPECT_EQ(missing, std::vector<std::string>{});
}

// The item popups of the Project pane: every entry on a variable of each
// storage class it lists (global, static, structure member, array) and on
// a function, and its effect.
TEST_F(VarPopups, EveryEntryOfTheProjectItemsReachesItsEffect) {
    stopat(kVarStops[0].line);
    frame().dispatch(300);   // the Command window
    frame().dispatch(336);
    frame().dispatch(626);
    ASSERT_NE(views->project, nullptr);
    std::vector<std::string> missing;
    auto fault = [&](const std::string& what, int id, const std::string& why) {
        missing.push_back(what + " (" + std::to_string(id) + "): " + why);
    };
    // the item of a node, in a tab's tree
    auto find = [&](int tab, const std::function<bool(const vek::ProjNode&)>& is) -> QTreeWidgetItem* {
        QTreeWidget* tree = views->project->tree(tab);
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (const vek::ProjNode* n = views->project->nodeof(*it); n && is(*n)) return *it;
        return nullptr;
    };
    auto choose = [&](int tab, QTreeWidgetItem* item, int id) {
        QTreeWidget* tree = views->project->tree(tab);
        views->project->tabs()->setCurrentIndex(tab);
        for (QTreeWidgetItem* up = item->parent(); up; up = up->parent()) up->setExpanded(true);
        tree->scrollToItem(item);
        return chooseentry(tree, tree->visualItemRect(item).center(), id);
    };
    auto dataevent = [&](const std::string& name, const std::string& access) {
        return std::any_of(d->events.begin(), d->events.end(), [&](const auto& e) {
            if (!e || e->removed || !e->user) return false;
            // (access, the default, is not written)
            const std::string line = d->eventcommand(*e);
            return line.rfind("dbreak ", 0) == 0 && line.find(name) != std::string::npos &&
                   (access.empty() ? line.find("/T:") == std::string::npos : line.find(access) != std::string::npos);
        });
    };
    for (const std::string q : {"glob", "stat", "gpt.y", "arr", "msg"}) {
        const std::string name = q.substr(q.find('.') + 1);
        // (the Variables tab lists the externs; a static is in its file's)
        auto named = [&](const vek::ProjNode& n) { return n.var && vek::qualifiedname(n) == q; };
        const int tab = find(2, named) ? 2 : 0;
        QTreeWidgetItem* item = find(tab, named);
        if (!item) {
            fault(q, 0, "no item");
            continue;
        }
        const bool array = q == "arr";
        for (int id : {995, 996, 997, 998, 999, 1000, 1001, 1002}) {
            sendcmd(frame(), "delete *");
            const size_t boxes0 = boxes.size(), monitors0 = d->monitors.size();
            const auto registers = this->registers();
            const uint32_t number = uint32_t('A' + value++ % 26);
            answer = std::to_string(number);
            const std::string place =
                array ? "" : shownplace(finditem(*views->globals->pane(0), "vars.c:" + q).data().toString().toStdString());
            const std::string why = choose(tab, item, id);
            if (id == 996 || (id == 999 && array)) {
                if (why != "greyed") fault(q, id, "offered");
            } else if (!why.empty()) {
                fault(q, id, why);
            } else if (id == 995) {
                if (boxes.size() == boxes0 || boxes.back().text.find(name) == std::string::npos) fault(q, id, "no Info box");
            } else if (id == 997 && array) {
                const auto all = titles();
                if (std::none_of(all.begin(), all.end(), [&](const QString& t) { return t.startsWith(QString::fromStdString(q + "  [")); }))
                    fault(q, id, "no window of it");
            } else if (id == 997) {
                if (boxes.size() == boxes0 || boxes.back().caption != "Evaluate" ||
                    boxes.back().text.find(q + " = ") == std::string::npos)
                    fault(q, id, "no Evaluate box");
            } else if (id == 998) {
                // (a variable listed under its file is named with it)
                const std::string monitored = (tab == 0 ? "vars.c:" : "") + q;
                if (d->monitors.size() != monitors0 + 1 || d->monitors.back().text != monitored) fault(q, id, "no monitor of it");
            } else if (id == 999) {
                if (const std::string m = updated(q, "     at " + place + " ", number, registers); !m.empty())
                    fault(q, id, m);
            } else {
                const char* access[] = {"", "/T:R", "/T:W"};
                if (!dataevent(name, access[id - 1000])) fault(q, id, "no data event");
            }
        }
    }
    // a function called after the stop
    QTreeWidgetItem* func = find(1, [](const vek::ProjNode& n) { return n.func && n.func->name == "inreg"; });
    ASSERT_NE(func, nullptr);
    for (int id : {990, 991, 992, 993, 994}) {
        sendcmd(frame(), "delete *");
        const size_t boxes0 = boxes.size();
        const std::string why = choose(1, func, id);
        if (id == 992) {
            if (why != "greyed") fault("inreg", id, "offered");
        } else if (!why.empty()) {
            fault("inreg", id, why);
        } else if (id == 990) {
            if (boxes.size() == boxes0 || boxes.back().text.find("inreg(") == std::string::npos)
                fault("inreg", id, "no Info box");
        } else if (id == 991) {
            auto* host = dynamic_cast<vek::shell::HostWindow*>(frame().mdi()->activeSubWindow());
            auto* source = host ? dynamic_cast<SourcePane*>(host->pane(0)) : nullptr;
            if (!source || source->file() != "vars.c" || source->scroll().firstline >= 31 ||
                source->scroll().firstline + source->scroll().visiblelines < 31)
                fault("inreg", id, "its definition not shown");
        } else if (id == 993) {
            if (!std::any_of(d->events.begin(), d->events.end(), [&](const auto& e) {
                    return e && !e->removed && e->user && d->eventcommand(*e).find("inreg") != std::string::npos;
                }))
                fault("inreg", id, "no event at its entry");
        } else if (id == 994) {
            if (!d->innermost() || !d->innermost()->func || d->innermost()->func->name != "inreg")
                fault("inreg", id, "not stopped in it");
        }
    }
    EXPECT_EQ(missing, std::vector<std::string>{});
}

// A static of one name in two files: the Project tree's Evaluate, Monitor
// and Update on b.c's read and write b.c's, though the stop is in a.c.
using TwoStatics = vekwindowstest::Windows;
TEST_F(TwoStatics, ProjectItemsOfAFilesStaticActOnThatFilesStatic) {
    std::ofstream(src.file("a.c")) << "static int cnt = 1;\nint bump(void);\nint main(void)\n{\n    int n;\n"
                                      "    cnt += 10;\n    n = bump();\n    return n + cnt;\n}\n";
    std::ofstream(src.file("b.c")) << "static int cnt = 2;\nint bump(void)\n{\n    cnt += 100;\n    return cnt;\n}\n";
    const std::string cmd = "cd " + src.path().string() + " && " + QVBUILD_PATH + " +debug -o ab.o a.c b.c >ab.log 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << readfile(src.file("ab.log"));
    MainWindow& frame = open(src.file("ab.o"));
    sendcmd(frame, "break a.c:7");
    sendcmd(frame, "go");
    sendcmd(frame, "delete *");
    frame.dispatch(626);
    ASSERT_NE(views->project, nullptr);
    QTreeWidgetItem* item = nullptr;
    for (QTreeWidgetItemIterator it(views->project->tree(0)); *it; ++it)
        if (const vek::ProjNode* n = views->project->nodeof(*it); n && n->var && n->file && n->file->name == "b.c")
            item = *it;
    ASSERT_NE(item, nullptr);
    auto x = [&](const std::string& name) { return shownvalue(vekwindowstest::printedby(frame, "x /d " + name)); };
    ASSERT_EQ(x("a.c:cnt"), "11");
    ASSERT_EQ(x("b.c:cnt"), "2");
    // Evaluate shows b.c's in its box
    const size_t boxes0 = boxes.size();
    views->project->command(vek::projcmd::Evaluate, item);
    EXPECT_EQ(boxes.size(), boxes0 + 1);
    if (boxes.size() > boxes0) {
        EXPECT_EQ(boxes.back().caption, "Evaluate");
        EXPECT_NE(boxes.back().text.find("b.c:cnt = 2"), std::string::npos) << boxes.back().text;
    }
    // Monitor watches b.c's
    views->project->command(vek::projcmd::Monitor, item);
    ASSERT_FALSE(d->monitors.empty());
    EXPECT_EQ(d->monitors.back().text, "b.c:cnt");
    // Update opens on b.c's value and writes b.c's
    std::string opened;
    formanswer() = [&](FormDialog& f) {
        opened = f.field(0);
        f.setfield(0, "77");
        f.ok();
    };
    views->project->command(vek::projcmd::Update, item);
    EXPECT_EQ(QString::fromStdString(opened).trimmed().toStdString(), "2") << opened;
    EXPECT_EQ(x("b.c:cnt"), "77");
    EXPECT_EQ(x("a.c:cnt"), "11");
}

// The popup of a variable's name in the Source window offers the data
// breaks (Access, Read, Write) on a static or extern variable and parts of
// one only: not on an argument (in a register, kept in its home slot or
// passed on the stack), nor on a member of a local.
TEST_F(VarPopups, TheSourceWindowOffersDataBreaksOnStaticsOnly) {
    struct Word {
        int stop, line;
        const char* word;
        bool breaks;
    };
    const Word words[] = {
        {26, 21, "calls", true}, {26, 22, "lp.x", false}, {26, 20, "a", false},    {26, 45, "glob", true},
        {26, 45, "gpt.y", true}, {38, 39, "a1", false},   {38, 38, "a9", false},
    };
    std::vector<std::string> wrong;
    SourcePane* pane = views->sources.mainpane();
    int stop = 0;
    for (const Word& w : words) {
        if (w.stop != stop) stopat(stop = w.stop);
        pane->makevisible(std::max(0, w.line - 3));
        std::map<int, bool> offered;
        views->popupanswer = [&](QMenu& menu) {
            for (QAction* a : menu.actions())
                if (a->isVisible()) offered[a->data().toInt()] = a->isEnabled();
            return 0;
        };
        // (the word itself: "a" after the blank that ends "= ")
        std::string text = kVarsProgram;
        for (int l = 1; l < w.line; ++l) text = text.substr(text.find('\n') + 1);
        text = text.substr(0, text.find('\n'));
        const size_t at = text.find(std::string(w.word) == "a" ? "= a" : w.word) + (std::string(w.word) == "a" ? 2 : 0);
        QTest::mouseClick(pane, Qt::RightButton, {}, cell(pane, w.line, pane->prefixcols() + int(at)));
        views->popupanswer = nullptr;
        for (int id : {913, 914, 915})
            if (!offered.count(id) || offered[id] != w.breaks)
                wrong.push_back(std::string(w.word) + " " + std::to_string(id) +
                                (offered.count(id) ? offered[id] ? " offered" : " greyed" : " missing"));
    }
    EXPECT_EQ(wrong, std::vector<std::string>{});
}

}   // namespace
