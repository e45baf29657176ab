// Every item of the menus, the popups and the tool bar reaches what it
// names. One table holds a row per command id and place: the effect a user
// sees (a command run, a window opened or focused, a dialog, a setting
// changed and shown) and how the test sees it. The test walks the menus as
// they are built, chooses each item as a user does and looks for the
// effect, so that an item that does nothing fails; every id of the menu
// tables must have its row.
#include <QColorDialog>
#include <QFontDialog>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <set>

#include "tests/vekwindows/windowsfixture.h"
#include "vek/command/control/sessionfile.h"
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
            return platform::BoxAnswer::Ok;
        };
        formanswer() = [this](FormDialog& f) { asked.push_back(f.windowTitle()); };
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
    std::string capture(const std::string& line) {
        const char* text = vek::WinitFakeIo();
        sendcmd(frame(), line);
        std::string out = text;
        vek::WinStopFakeIo();
        return out;
    }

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
        QObject::connect(&user, &QTimer::timeout, framep, [&] {
            if (frame().running()) {
                ran = true;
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
        user.start();
        if (r.drive)
            r.drive(*this);
        else
            choose();
        user.stop();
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
Observe newevent() {
    return holds([](Menus& m) { return m.eventcount() > m.events0; }, "no event");
}
// A watchpoint at the symbol's place: an event of the user's with the watch
// flag.
Observe newwatch() {
    return holds(
        [](Menus& m) {
            return std::any_of(m.d->events.begin(), m.d->events.end(),
                               [](const auto& e) { return e && !e->removed && e->user && e->watch; });
        },
        "no watchpoint");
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

// Syntax Coloring: a source window's comments in their colour only while
// it is on, at once.
Observe syntaxcolours() {
    return holds(
        [](Menus& m) {
            m.views->sources.opensrcwin("main.c", 0);
            QWidget* pane = m.frame().mdi()->activeSubWindow();
            const vek::shell::Colour c = m.frame().config.colours[vek::shell::Config::Comments];
            const QColor comments(int(c & 0xff), int(c >> 8 & 0xff), int(c >> 16 & 0xff));
            const bool on = m.frame().colouring, shown = colourpixels(pane, comments) > 0;
            m.frame().action(10000)->trigger();
            const bool on2 = m.frame().colouring, shown2 = colourpixels(pane, comments) > 0;
            return shown == on && shown2 == on2;
        },
        "the source window's colours do not follow");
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
        {P::Frame, 620, E::Dialog, asks("File Browser")},
        {P::Frame, 622, E::Dialog, asks("Function Browser")},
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
        {P::Frame, 210, E::Command, holds([](Menus& m) { return m.ran; }, "the target did not run")},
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
        {P::Frame, 411, E::Setting, colourset(), choosecolour},
        {P::Frame, 412, E::Setting, colourset(), choosecolour},
        {P::Frame, 413, E::Setting, colourset(), choosecolour},
        {P::Frame, 414, E::Setting, colourset(), choosecolour},
        {P::Frame, 415, E::Setting, colourset(), choosecolour},
        {P::Frame, 416, E::Setting, all({colourset(), memorycolour()}), choosecolour},
        {P::Frame, 417, E::Setting, colourset(), choosecolour},
        {P::Frame, 420, E::Setting, colourset(), choosecolour},
        {P::Frame, 421, E::Setting, colourset(), choosecolour},
        {P::Frame, 422, E::Setting, all({colourset(), mnemonicscolour()}), choosecolour},
        {P::Frame, 423, E::Setting, colourset(), choosecolour},
        {P::Frame, 424, E::Setting, colourset(), choosecolour},
        {P::Frame, 425, E::Setting, colourset(), choosecolour},
        {P::Frame, 426, E::Setting, colourset(), choosecolour},
        {P::Frame, 440, E::Dialog, asks("Path")},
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
        {P::AsmPopup, 920, E::Dialog, asks("Address of: _add"), {}, {}, symbolpopup},
        {P::AsmPopup, 921, E::Dialog, asks("Evaluate _add"), {}, {}, symbolpopup},
        {P::AsmPopup, 922, E::Dialog, asks("Evaluate _add"), {}, {}, symbolpopup},
        {P::AsmPopup, 923, E::Dialog, asks("Evaluate _add"), {}, {}, symbolpopup},
        {P::AsmPopup, 924, E::Dialog, asks("Update  _add"), {}, {}, symbolpopup},
        {P::AsmPopup, 925, E::Dialog, asks("Update  _add"), {}, {}, symbolpopup},
        {P::AsmPopup, 926, E::Dialog, asks("Update  _add"), {}, {}, symbolpopup},
        {P::AsmPopup, 927, E::Command, monitors("[_add].b"), {}, {}, symbolpopup},
        {P::AsmPopup, 928, E::Command, monitors("[_add].w"), {}, {}, symbolpopup},
        {P::AsmPopup, 929, E::Command, monitors("[_add].l"), {}, {}, symbolpopup},
        {P::AsmPopup, 930, E::Window, opens("_add"), {}, {}, symbolpopup},
        {P::AsmPopup, 931, E::Dialog, asks("Memory"), {}, {}, symbolpopup},
        {P::AsmPopup, 932, E::Command, newevent(), {}, {}, symbolpopup},
        {P::AsmPopup, 933, E::Command, newwatch(), {}, {}, symbolpopup, noevents},
        // the popup on a label (the same commands), right-clicked in the
        // Source window
        {P::LblPopup, 960, E::Dialog, asks("Address of: main():done"), {}, {}, labelpopup},
        {P::LblPopup, 961, E::Dialog, asks("Evaluate main():done"), {}, {}, labelpopup},
        {P::LblPopup, 962, E::Dialog, asks("Evaluate main():done"), {}, {}, labelpopup},
        {P::LblPopup, 963, E::Dialog, asks("Evaluate main():done"), {}, {}, labelpopup},
        {P::LblPopup, 967, E::Command, monitors("[main():done].b"), {}, {}, labelpopup},
        {P::LblPopup, 968, E::Command, monitors("[main():done].w"), {}, {}, labelpopup},
        {P::LblPopup, 969, E::Command, monitors("[main():done].l"), {}, {}, labelpopup},
        {P::LblPopup, 970, E::Window, opens("main():done"), {}, {}, labelpopup},
        {P::LblPopup, 971, E::Dialog, asks("Memory"), {}, {}, labelpopup},
        {P::LblPopup, 972, E::Command, newevent(), {}, {}, labelpopup},
        {P::LblPopup, 973, E::Command, newwatch(), {}, {}, labelpopup, noevents},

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

// The formats of an update dialog's Format button: the field shows the
// value in the chosen format, as eval prints it.
TEST_F(Menus, EveryFormatOfTheUpdateDialogShowsTheValueSo) {
    QTreeWidget* tree = monitorstatic(frame(), 0x41);
    ASSERT_NE(tree, nullptr);
    const std::map<int32_t, char> letters = {{710, 'c'}, {717, 'b'}, {711, 'o'}, {712, 'd'},
                                             {713, 'u'}, {714, 'x'}, {715, 'S'}};
    for (const res::MenuRow& item : res::fmtpopup()) {
        const Row* r = findrow(Place::FmtPopup, item.id);
        ASSERT_NE(r, nullptr) << item.id;
        std::string eval = capture(std::string("eval /") + letters.at(item.id) + " s");
        eval = eval.substr(eval.find('=') == std::string::npos ? eval.size() : eval.find('=') + 1);
        eval = QString::fromStdString(eval).trimmed().toStdString();
        QString field;
        views->popupanswer = [&](QMenu&) { return item.id; };
        formanswer() = [&](FormDialog& f) {
            f.press(0);   // &Format
            field = QString::fromStdString(f.field(0));
        };
        views->monitors->command(350, tree->topLevelItem(0));
        views->popupanswer = nullptr;
        EXPECT_EQ(field.toStdString(), eval) << item.text;
    }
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

}   // namespace
