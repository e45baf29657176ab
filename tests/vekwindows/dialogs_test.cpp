// Every dialog that takes a variable, driven as a user drives it: opened
// by a right click on the variable (in the Source, Monitors, Locals and
// Globals windows) or from the Events menu, a format or event kind chosen
// with the keys, the text typed or left as proposed, OK clicked. One table
// row per case, generated from the axes (dialog x variable x choice x
// edited or not); each row is read back with x, write /m, write /e and the
// event browser, with the target's registers and memory compared before and
// after: an OK on the text as proposed changes nothing, an edited text
// writes the value typed into the variable and nowhere else. The program is
// built and loaded once; each row puts the target back as it found it.
//
// Dialogs.Sample (a fixed sample of the rows, float and double first) runs
// in the tests; Dialogs.Whole runs every row when QV_DIALOGS_WHOLE is set
// (bench/debug/dialogs).
#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tests/vekwindows/deskuser.h"
#include "tests/vekwindows/dialogsprogram.h"
#include "tests/vekwindows/windowsfixture.h"
#include "vek/command/expr/expr.h"
#include "vek/core/exec/hooks.h"
#include "vek/core/support/output.h"
#include "vek/views/varmodel/montree.h"
#include "vek/views/varmodel/projtree.h"
#include "vek/views/varviews.h"
#include "vek/views/varwindows.h"
#include "vek/views/machineviews.h"
#include "vek/views/machinemodel/stackwin.h"
#include "vek/views/model/browsers.h"

namespace {

using namespace vekdialogs;
using namespace vek::views;

// ---- the axes of the table

enum class Dialog { SourceUpdate, MonitorUpdate, LocalsUpdate, GlobalsUpdate, ProjectUpdate, Evaluate,
                    ProjectEvaluate, Monitor, ProjectMonitor, SourceBreak, ProjectBreak, DataEvent, CodeEvent };

const char* dialogname(Dialog d) {
    static const char* const names[] = {"Source popup Update",   "Monitors Update",         "Locals Update",
                                        "Globals Update",        "Project Tree Update",     "Source popup Evaluate",
                                        "Project Tree Evaluate", "Source popup Monitor",    "Project Tree Monitor",
                                        "Source popup break",    "Project Tree break",      "Data Event Editor",
                                        "Code Event Editor"};
    return names[int(d)];
}
bool fromproject(Dialog d) {
    return d == Dialog::ProjectUpdate || d == Dialog::ProjectEvaluate || d == Dialog::ProjectMonitor ||
           d == Dialog::ProjectBreak;
}
// The popup item of each dialog, in the Source window's popup and in the
// Project Tree's.
int popupitem(Dialog d, char access) {
    switch (d) {
    case Dialog::SourceUpdate: return 906;
    case Dialog::ProjectUpdate: return 999;
    case Dialog::Evaluate: return 901;
    case Dialog::ProjectEvaluate: return 997;
    case Dialog::Monitor: return 902;
    case Dialog::ProjectMonitor: return 998;
    case Dialog::SourceBreak: return access == 'a' ? 913 : access == 'r' ? 914 : 915;
    case Dialog::ProjectBreak: return access == 'a' ? 1000 : access == 'r' ? 1001 : 1002;
    default: return 350;   // the variable windows' and the Monitors window's
    }
}

// A format: its letter, the Update dialog's Format item, the variable
// windows' Format item, its name.
struct Format {
    char letter;
    int dialogid, windowid;
    const char* name;
};
const Format kFormats[] = {
    {0, 0, 0, "as shown"},        {'c', 710, 344, "Character"}, {'b', 717, 352, "Binary"},
    {'o', 711, 345, "Octal"},     {'d', 712, 346, "Decimal"},   {'u', 713, 347, "Unsigned"},
    {'x', 714, 348, "Hexadecimal"}, {'s', 715, 349, "String"},
};

// What the user does to the field: leaves it, types a value, types a
// string longer than the one there (strings only).
enum class Edit { None, Typed, TooLong };

// What a floating variable holds when the row starts: its own value, or
// one that no number typed gives back (a NaN with bits of its own in the
// fraction, an infinity), put in its bytes or registers before the row.
struct Special {
    const char* name;
    uint32_t single;   // a float's bits
    uint64_t twice;    // a double's
    const char* shows; // what x prints of either
};
const Special kSpecials[] = {
    {"NaN", 0x7fc00123u, 0x7ff8000000000123ull, "nan"},
    {"+inf", 0x7f800000u, 0x7ff0000000000000ull, "inf"},
    {"-inf", 0xff800000u, 0xfff0000000000000ull, "-inf"},
};

struct Row {
    Dialog dialog = Dialog::SourceUpdate;
    const Place* place = nullptr;
    const Format* format = nullptr;   // update dialogs
    Edit edit = Edit::None;
    // the Data Event Editor: the file chosen ("*.*" when empty), the kind
    // and the status
    std::string file;
    bool watch = false, suspended = false;
    char access = 0;      // the break items: 'a', 'r' or 'w'
    bool entry = false;   // the Code Event Editor: On Entry, else Whole
    const Special* special = nullptr;   // a floating variable's value put there first
    bool browse = false;   // the event made is chosen in the events browser
    std::string name() const {
        std::string n = std::string(dialogname(dialog)) + " | " + kindname(place->kind) + " " +
                        (place->type ? place->type->ctype : "") + " " + place->path;
        if (special) n += std::string(" = ") + special->name;
        if (format) n += std::string(" | ") + format->name;
        if (access) n += std::string(" | ") + access;
        if (dialog == Dialog::CodeEvent) n += entry ? " | On Entry" : " | Whole";
        if (dialog == Dialog::DataEvent || dialog == Dialog::CodeEvent)
            n += " | file " + (file.empty() ? std::string("*.*") : file) + (watch ? " | Watchpoint" : " | Breakpoint") +
                 (suspended ? " Suspended" : " Active");
        n += edit == Edit::None ? " | OK unedited" : edit == Edit::Typed ? " | OK edited" : " | OK with a long string";
        if (browse) n += " | chosen in the browser";
        return n;
    }
};

bool instring(const Place& p) { return p.kind == Kind::String; }

// The number a user types over the variable, in the format's notation,
// and what x prints of it once written.
std::string typedtext(const Row& r) {
    const Place& p = *r.place;
    if (r.edit == Edit::TooLong) return "\"much too long for it\"";
    if (instring(p) && r.format && r.format->letter == 's') return "\"hi\"";
    if (p.type && p.type->floating && (!r.format || !r.format->letter)) return "-3.75";
    const int n = p.kind == Kind::BitField ? 9 : p.type ? p.type->typed : 42;
    switch (r.format ? r.format->letter : 0) {
    case 'c': return n == 9 ? "'\\t'" : "'*'";
    case 'b': return n == 9 ? "0b1001" : "0b101010";
    case 'o': return n == 9 ? "011" : "052";
    case 'x': return n == 9 ? "0x9" : "0x2a";
    default: return std::to_string(n);
    }
}
std::string typedshows(const Row& r) {
    const Place& p = *r.place;
    if (instring(p)) return r.format && r.format->letter == 's' ? "\"hi\"" : "0x2a";
    if (p.kind == Kind::BitField) return "9";
    if (p.type->floating && (!r.format || !r.format->letter)) return "-3.75";
    return p.type->typedshows;
}

// Which dialogs reach a place: the Source popup finds every variable on its
// line, the Monitors window takes any expression, the Locals window shows
// probe's variables, the Globals window the file-scope ones (members and
// elements under theirs), the Data Event Editor the file-scope variables.
bool reaches(Dialog d, const Place& p) {
    if ((d == Dialog::CodeEvent) != (p.kind == Kind::Function)) return false;
    switch (d) {
    case Dialog::LocalsUpdate: return p.local();
    case Dialog::GlobalsUpdate:
        return p.filescope() || p.kind == Kind::Member || p.kind == Kind::Element || p.kind == Kind::BitField ||
               p.kind == Kind::String;
    case Dialog::DataEvent: return p.filescope() || p.kind == Kind::String;
    // (the Project Tree: the file-scope variables under their files, a
    // structure's members under it)
    case Dialog::ProjectUpdate:
    case Dialog::ProjectEvaluate:
    case Dialog::ProjectMonitor:
    case Dialog::ProjectBreak:
        return p.filescope() || p.kind == Kind::Member || p.kind == Kind::BitField || p.kind == Kind::String;
    default: return true;
    }
}

std::vector<Row> allrows(const Program& prog) {
    std::vector<Row> rows;
    // a floating variable's own value, then each special one
    auto values = [](const Place& p) {
        std::vector<const Special*> v = {nullptr};
        if (p.type && p.type->floating)
            for (const Special& s : kSpecials) v.push_back(&s);
        return v;
    };
    for (int k = 0; k <= int(Dialog::CodeEvent); ++k)
        for (const Place& p : prog.places) {
            const Dialog d = Dialog(k);
            if (!reaches(d, p)) continue;
            if (d == Dialog::SourceBreak || d == Dialog::ProjectBreak) {
                for (char access : {'a', 'r', 'w'})
                    for (bool browse : {false, true}) {
                        Row r;
                        r.dialog = d, r.place = &p, r.access = access, r.browse = browse;
                        rows.push_back(r);
                    }
            } else if (d == Dialog::Evaluate || d == Dialog::Monitor || d == Dialog::ProjectEvaluate ||
                       d == Dialog::ProjectMonitor) {
                for (const Special* special : values(p)) {
                    Row r;
                    r.dialog = d, r.place = &p, r.special = special;
                    rows.push_back(r);
                }
            } else if (d == Dialog::DataEvent || d == Dialog::CodeEvent) {
                for (const std::string& file : {p.file, std::string()})
                    for (bool entry : {false, true})
                        for (bool watch : {false, true})
                            for (bool suspended : {false, true})
                                for (Edit e : {Edit::None, Edit::Typed})
                                    // (the browser: a row of each kind and status)
                                    for (bool browse : {false, true}) {
                                        if (entry && d == Dialog::DataEvent) continue;
                                        if (browse && (e != Edit::None || !file.empty())) continue;
                                        Row r;
                                        r.dialog = d, r.place = &p, r.file = file, r.watch = watch,
                                        r.suspended = suspended, r.edit = e, r.entry = entry, r.browse = browse;
                                        rows.push_back(r);
                                    }
            } else {
                for (const Special* special : values(p))
                    for (const Format& f : kFormats)
                        for (Edit e : {Edit::None, Edit::Typed, Edit::TooLong}) {
                            if (e == Edit::TooLong && !(instring(p) && f.letter == 's')) continue;
                            // (a special value: the text proposed for it, unedited)
                            if (special && e != Edit::None) continue;
                            Row r;
                            r.dialog = d, r.place = &p, r.format = &f, r.edit = e, r.special = special;
                            rows.push_back(r);
                        }
            }
        }
    // float and double first
    std::stable_sort(rows.begin(), rows.end(), [](const Row& x, const Row& y) {
        auto rank = [](const Row& r) { return r.place->type && r.place->type->floating ? 0 : 1; };
        return rank(x) < rank(y);
    });
    return rows;
}

// The sample the tests run: the rows, float and double first, that bring
// some pair not seen before of the dialog with a kind of place, a type, a
// choice (a format, on a floating variable and on another; a file, event
// kind, status, access) or an edit.
std::vector<Row> samplerows(const Program& prog) {
    std::vector<Row> some;
    std::set<std::string> seen;
    for (const Row& r : allrows(prog)) {
        const std::string d = dialogname(r.dialog);
        const bool floating = r.place->type && r.place->type->floating;
        const std::string keys[] = {
            d + "|kind " + kindname(r.place->kind),
            d + "|type " + (r.place->type ? r.place->type->ctype : kindname(r.place->kind)),
            d + "|format " + (r.format ? r.format->name : "") + (floating ? " floating" : ""),
            d + "|edit " + std::to_string(int(r.edit)),
            d + "|event " + r.file + std::to_string(r.watch) + std::to_string(r.suspended) + r.access,
            d + "|special " + (r.special ? "yes" : ""),
            std::string("special ") + (r.special ? r.special->name : ""),
            d + "|browse " + std::to_string(r.browse),
        };
        bool fresh = false;
        for (const std::string& k : keys) fresh |= seen.insert(k).second;
        if (fresh) some.push_back(r);
    }
    return some;
}

// The sample of the optimized build: every dialog on a variable of each
// way it lives (in a register, on the stack, at a fixed address), a float
// or a double where it has one.
std::vector<Row> optimizedrows(const Program& prog) {
    std::vector<Row> some;
    std::set<std::string> seen;
    auto lives = [](const Place& p) {
        switch (p.kind) {
        case Kind::Register:
        case Kind::RegParam: return "register";
        case Kind::Local:
        case Kind::StackParam: return "stack";
        default: return "fixed";
        }
    };
    for (const Row& r : allrows(prog)) {
        const std::string d = dialogname(r.dialog);
        if (seen.insert(d + "|lives " + lives(*r.place)).second) some.push_back(r);
    }
    return some;
}

// ---- the user: tests/vekwindows/deskuser.h

using vekwindowstest::Desk;

// ---- the function axis: every item of the Source windows' popups on
// every kind of word, the Project Tree's and the Function Browser's on each
// function, in the windows of each file

// A function of the program: its file and the text its definition line
// starts with.
struct Func {
    const char* name;
    const char* file;
    const char* definition;
};
const Func kFuncs[] = {
    {"twin", "a.c", "static int twin(int x)"}, {"twin", "b.c", "static int twin(int x)"},
    {"twice", "a.c", "int twice(int v)"},      {"bside", "b.c", "int bside(void)"},
    {"probe", "a.c", "int probe("},
};
const Func* funcof(const std::string& name, const std::string& file) {
    for (const Func& f : kFuncs)
        if (name == f.name && file == f.file) return &f;
    return nullptr;
}

// Where a word is clicked: the main Source window (a.c, stopped in probe),
// a source browser of b.c, the Frame Browser of main's call (a.c) opened
// from the Stack window.
enum class In { Main, Browser, Frame };
const char* inname(In w) { return w == In::Main ? "Source a.c" : w == In::Browser ? "Browser b.c" : "Frame Browser a.c"; }

// A word of a line (found by its text) and the function it names there,
// or the variable place (place set).
struct Word {
    In window;
    std::string line;   // a text of the line
    std::string word;
    const Func* func = nullptr;
    const Place* place = nullptr;
};

// The items: those of the two popups, and the keys held at the click.
enum class Choice { Info = 903, Display = 907, Evaluate = 901, Monitor = 902, Update = 906, Access = 913,
                    Read = 914, Write = 915, Shift = 1, Ctrl = 2 };
const Choice kChoices[] = {Choice::Info,   Choice::Display, Choice::Evaluate, Choice::Monitor, Choice::Update,
                           Choice::Access, Choice::Read,    Choice::Write,    Choice::Shift,   Choice::Ctrl};
std::string choicename(Choice c) {
    return c == Choice::Shift ? "Shift + right click" : c == Choice::Ctrl ? "Ctrl + right click" : std::to_string(int(c));
}

std::vector<Word> functionwords(const Program& prog) {
    const std::string calls = "twin(sink) + twice(sink);", mains = "return probe(";
    std::vector<Word> w = {
        {In::Main, calls, "twin", funcof("twin", "a.c")},       {In::Main, calls, "twice", funcof("twice", "a.c")},
        {In::Main, mains, "probe", funcof("probe", "a.c")},     {In::Main, mains, "bside", funcof("bside", "b.c")},
        {In::Browser, calls, "twin", funcof("twin", "b.c")},    {In::Browser, calls, "twice", funcof("twice", "a.c")},
        {In::Browser, "int bside(void)", "bside", funcof("bside", "b.c")},
        {In::Frame, mains, "probe", funcof("probe", "a.c")},    {In::Frame, mains, "bside", funcof("bside", "b.c")},
        {In::Frame, calls, "twin", funcof("twin", "a.c")},
    };
    // a variable of each kind: a float and an int (the bit-field, the string)
    std::set<std::string> seen;
    for (const Place& p : prog.places) {
        if (p.kind == Kind::Function) continue;
        const std::string key = p.type ? p.type->key : "";
        if (p.type && key != "f" && key != "i") continue;
        if (!seen.insert(std::string(kindname(p.kind)) + key).second) continue;
        w.push_back({p.kind == Kind::OtherFileStatic ? In::Browser : In::Main, "", p.word, nullptr, &p});
    }
    return w;
}

// ---- the target before and after

struct TargetState {
    std::array<uint32_t, 38> regs{};
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> mem;   // (from, bytes)
};

class Dialogs : public vekwindowstest::Windows {
public:
    Program prog = makeprogram();
    vek::shell::MainWindow* framep = nullptr;
    std::string dir;

    void SetUp() override {
        Windows::SetUp();
        // (the whole table only when asked for: no program built for nothing)
        const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
        if (test.find("Whole") != std::string::npos && !std::getenv("QV_DIALOGS_WHOLE"))
            GTEST_SKIP() << "QV_DIALOGS_WHOLE not set";
        std::ofstream(src.file("a.c")) << prog.a;
        std::ofstream(src.file("b.c")) << prog.b;
        dir = src.path().string();
        const std::string cmd = std::string(QVBUILD_PATH) + " " + build() + " -o " + dir + "/prog.o " + dir +
                                "/a.c " + dir + "/b.c >" + dir + "/prog.log 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        framep = &open(dir + "/prog.o");
        sendcmd(*framep, "break a.c:" + std::to_string(prog.stopline));
        sendcmd(*framep, "go");
        sendcmd(*framep, "delete *");
        ASSERT_EQ(d->innermost() ? int(d->innermost()->line) : 0, prog.stopline);
        framep->dispatch(335);   // Locals
        framep->dispatch(336);   // Globals
        framep->dispatch(340);   // Monitors
    }
    vek::shell::MainWindow& frame() { return *framep; }
    // The build the test's rows run on: Optimized... the optimizer's.
    static std::string build() {
        const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
        return test.rfind("Optimized", 0) == 0 ? "+debug -O" : "+debug";
    }
    // What a command prints (the buffer emptied first, as between two
    // commands a user types).
    std::string capture(const std::string& line) {
        if (!vek::outstate().ext.on) vek::WinSetFakeIo();
        return vekwindowstest::printedby(frame(), line);
    }
    // What x prints of an expression: the text after " = ".
    std::string shown(const std::string& path, const char* letter = "") {
        std::string out = capture(std::string("x ") + letter + path);
        const size_t eq = out.find(" = ");
        if (eq == std::string::npos) return "<" + out + ">";
        out = out.substr(eq + 3);
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        return out;
    }

    TargetState state() {
        TargetState s;
        for (unsigned n = 1; n <= 37; ++n) s.regs[n] = d->s.target.regs.getreg(n);
        auto take = [&](uint32_t from, uint32_t to) {
            std::vector<uint8_t> bytes;
            for (uint32_t a = from; a < to; ++a) bytes.push_back(d->s.target.mem.getbyte(a));
            s.mem.emplace_back(from, std::move(bytes));
        };
        for (const vek::LoadSegment& seg : d->s.prog.segments) take(seg.address, seg.last + 1);
        const uint32_t sp = d->s.target.regs.getreg(2);
        take(sp - 1024, sp + 1024);
        return s;
    }
    void restore(const TargetState& s) {
        for (unsigned n = 1; n <= 37; ++n) d->s.target.regs.setreg(n, s.regs[n]);
        for (const auto& [from, bytes] : s.mem)
            for (size_t i = 0; i < bytes.size(); ++i) d->s.target.mem.putbyte(from + uint32_t(i), bytes[i]);
        sendcmd(frame(), "x g_i");   // (the windows show it again)
    }
    // Where a place lives: its bytes, or its registers.
    struct Where {
        uint32_t from = 0, to = 0;
        std::vector<unsigned> regs;
    };
    Where where(const std::string& path) {
        Where w;
        const char* p = path.c_str();
        int error = 0;
        vek::ExprPtr v(vek::xexpr(p, error, 1));
        if (!v || error) return w;
        if (vek::valueinreg(*v)) {
            // (its registers by the names the windows give them: "reg. R31")
            const std::string names = vek::regvarname(vek::sc::Reg, v->address, v->address, v->type);
            for (size_t at = names.find('R'); at != std::string::npos; at = names.find('R', at + 1))
                w.regs.push_back(unsigned(std::atoi(names.c_str() + at + 1)) + 1);
        } else {
            w.from = v->address;
            w.to = v->address + std::max<uint32_t>(v->size, 4);
        }
        return w;
    }
    // What changed between before and after outside w (registers, bytes).
    static std::string changes(const TargetState& before, const TargetState& after, const Where& w) {
        std::string out;
        for (unsigned n = 1; n <= 37; ++n)
            if (before.regs[n] != after.regs[n] && std::find(w.regs.begin(), w.regs.end(), n) == w.regs.end())
                out += " register " + std::to_string(n) + " " + std::to_string(before.regs[n]) + " -> " +
                       std::to_string(after.regs[n]) + (w.regs.empty() ? "" : " (its own " + std::to_string(w.regs[0]) + ")");
        int bytes = 0;
        uint32_t first = 0;
        for (size_t k = 0; k < before.mem.size() && k < after.mem.size(); ++k)
            for (size_t i = 0; i < before.mem[k].second.size(); ++i) {
                const uint32_t a = before.mem[k].first + uint32_t(i);
                if (before.mem[k].second[i] != after.mem[k].second[i] && !(a >= w.from && a < w.to))
                    if (bytes++ == 0) first = a;
            }
        if (bytes) {
            std::ostringstream s;
            s << " " << bytes << " bytes from 0x" << std::hex << first;
            out += s.str();
        }
        return out;
    }

    // ---- opening the dialogs

    // The Source window's pane showing the place's line.
    SourcePane* sourcepane(const Place& p) {
        SourcePane* pane = p.file == "a.c" ? views->sources.mainpane() : nullptr;
        for (SourcePane* open : views->sources.panes())
            if (!pane && open->file() == p.file) pane = open;
        if (!pane) pane = views->sources.opensrcwin(p.file, p.line);
        if (!pane) return nullptr;
        frame().mdi()->setActiveSubWindow(vek::views::hostof(pane));
        pane->showline(p.line);
        QApplication::processEvents();
        return pane;
    }
    // A right click on the place's word in its line (a pointer followed:
    // its text selected with the mouse from the '*').
    std::function<void()> rightclickword(const Place& p) {
        return [this, &p] {
            SourcePane* pane = sourcepane(p);
            if (!pane) return;
            const std::string text = line(p.file == "a.c" ? prog.a : prog.b, p.line);
            const std::string expr = p.kind == Kind::Pointer ? p.path : p.path.substr(p.path.find(':') + 1);
            const int first = int(text.find("(" + expr)) + 1, last = first + int(expr.size()) - 1;
            auto at = [&](int i) { return cell(pane, p.line, pane->prefixcols() + i); };
            if (p.kind == Kind::Pointer) {
                QTest::mousePress(pane, Qt::LeftButton, Qt::NoModifier, at(first));
                QTest::mouseRelease(pane, Qt::LeftButton, Qt::NoModifier, at(last));
            } else {
                if (std::getenv("QV_DIALOGS_DEBUG"))
                    std::fprintf(stderr, "click %s:%d word [%s] size %dx%d first %d\n", p.file.c_str(), p.line,
                                 pane->wordat(at(first + 1)).c_str(), pane->width(), pane->height(), pane->scroll().firstline);
                QTest::mouseClick(pane, Qt::RightButton, Qt::NoModifier, at(first + 1));
            }
        };
    }
    static std::string line(const std::string& text, int n) {
        std::istringstream in(text);
        std::string l;
        for (int i = 0; i < n && std::getline(in, l); ++i) {}
        return l;
    }
    // A right click on an item of a view, its window brought to the front
    // first and drawn, as the user's click does.
    void rightclick(QAbstractItemView* view, QRect item) {
        for (QWidget* w = view; w; w = w->parentWidget())
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
                frame().mdi()->setActiveSubWindow(sub);
                break;
            }
        for (int n = 0; n < 3; ++n) QApplication::processEvents();
        const QPoint at = item.center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &click);
    }
    std::function<void()> rightclickmonitor(const std::string& path) {
        return [this, path] {
            if (!views->monitors) return;
            QTreeWidget* tree = views->monitors->view();
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                if (vek::MonItem* m = views->monitors->itemof(tree->topLevelItem(i)); m && m->expr == path)
                    return rightclick(tree, tree->visualItemRect(tree->topLevelItem(i)));
        };
    }
    static QModelIndex finditem(vek::VarTreePane& pane, const std::string& path, const QModelIndex& parent = {}) {
        vek::VarTreeModel* model = pane.model();
        for (int i = 0; i < model->rowCount(parent); ++i) {
            const QModelIndex item = model->index(i, 0, parent);
            vek::VarTree::Node* n = model->node(item);
            const bool heading = vek::VarTree::isheading(n);
            if (!heading && pane.tree.path(n) == path) return item;
            const std::string mine = heading ? std::string() : pane.tree.path(n);
            if (heading || path.rfind(mine + ".", 0) == 0 || path.rfind(mine + "[", 0) == 0) {
                pane.view()->expand(item);
                if (QModelIndex inner = finditem(pane, path, item); inner.isValid()) return inner;
            }
        }
        return {};
    }
    // A variable window's path of a place: the Globals window names a
    // file-scope variable with its file.
    static std::string windowpath(Dialog d, const Place& p) {
        if (d != Dialog::GlobalsUpdate || p.path.find(':') != std::string::npos) return p.path;
        return "a.c:" + p.path;
    }
    std::function<void()> rightclickitem(Dialog d, const Place& p, std::string* missing) {
        return [this, d, &p, missing] {
            vek::VarWindow* win = d == Dialog::LocalsUpdate ? views->locals : views->globals;
            if (!win) return;
            vek::VarTreePane& pane = *win->pane(0);
            const QModelIndex item = finditem(pane, windowpath(d, p));
            if (!item.isValid()) {
                *missing = "no item " + windowpath(d, p);
                return;
            }
            pane.view()->scrollTo(item);
            rightclick(pane.view(), pane.view()->visualRect(item));
        };
    }

    // A right click on the place's item in the Project Tree's files (a
    // member under its structure).
    std::function<void()> rightclickproject(const Place& p, std::string* missing) {
        return [this, &p, missing] {
            if (!views->project) frame().dispatch(626);
            if (!views->project) return;
            const std::string want = p.path.find(':') == std::string::npos ? "a.c:" + p.path : p.path;
            QTreeWidget* tree = views->project->tree(0);
            if (!tree) return;
            views->project->tabs()->setCurrentIndex(0);
            std::function<QTreeWidgetItem*(QTreeWidgetItem*)> find = [&](QTreeWidgetItem* it) -> QTreeWidgetItem* {
                const vek::ProjNode* n = views->project->nodeof(it);
                if (n && n->var && vek::projexpr(*n) == want) return it;
                for (int i = 0; i < it->childCount(); ++i)
                    if (QTreeWidgetItem* found = find(it->child(i))) {
                        it->setExpanded(true);
                        return found;
                    }
                return nullptr;
            };
            QTreeWidgetItem* item = nullptr;
            for (int i = 0; i < tree->topLevelItemCount() && !item; ++i) item = find(tree->topLevelItem(i));
            if (!item) {
                *missing = "no Project Tree item " + want;
                return;
            }
            tree->scrollToItem(item);
            QApplication::processEvents();
            rightclick(tree, tree->visualItemRect(item));
        };
    }

    // ---- one row

    // What is wrong with the row ("" when nothing is).
    std::string run(const Row& r) {
        if (r.dialog == Dialog::CodeEvent) return codeevent(r);
        const Place& p = *r.place;
        const TargetState original = state();
        if (r.special) {
            if (const std::string f = putspecial(p, *r.special); !f.empty()) {
                restore(original);
                return f;
            }
        }
        const TargetState before = r.special ? state() : original;
        const std::string was = shown(p.path);
        const Where w = where(p.path);
        const size_t boxes0 = boxes.size();
        std::string fault;
        if (r.dialog == Dialog::DataEvent) fault = dataevent(r);
        else if (r.access) fault = breakitem(r);
        else if (r.dialog == Dialog::Evaluate || r.dialog == Dialog::Monitor || r.dialog == Dialog::ProjectEvaluate ||
                 r.dialog == Dialog::ProjectMonitor)
            fault = lookat(r, before);
        else fault = update(r, was, w, before);
        if (!std::getenv("QV_DIALOGS_NORESTORE")) restore(original);
        if (boxes.size() > boxes0 && fault.empty() && r.dialog != Dialog::Evaluate &&
            r.dialog != Dialog::ProjectEvaluate &&
            !(r.edit == Edit::TooLong))
            fault = "box " + boxes.back().caption + ": " + boxes.back().text;
        return fault;
    }

    // Puts a special value in the place's bytes (the target's order, high
    // byte first) or registers (a double's high word in the first); x
    // prints it so.
    std::string putspecial(const Place& p, const Special& v) {
        const Where w = where(p.path);
        const bool single = std::string(p.type->ctype) == "float";
        const uint64_t bits = single ? uint64_t(v.single) << 32 : v.twice;
        if (!w.regs.empty()) {
            if (w.regs.size() != (single ? 1u : 2u)) return "putting " + std::string(v.name) + ": registers";
            d->s.target.regs.setreg(w.regs[0], uint32_t(bits >> 32));
            if (!single) d->s.target.regs.setreg(w.regs[1], uint32_t(bits));
        } else {
            for (uint32_t i = 0; i < (single ? 4u : 8u); ++i)
                d->s.target.mem.putbyte(w.from + i, uint8_t(bits >> (56 - 8 * i)));
        }
        sendcmd(frame(), "x g_i");   // (the windows show it)
        if (const std::string now = shown(p.path); now != v.shows)
            return "x prints " + now + " for " + v.name + " put there";
        return "";
    }

    std::string update(const Row& r, const std::string& was, const Where& w, const TargetState& before) {
        const Place& p = *r.place;
        Desk desk;
        std::string refused, missing;
        std::function<void()> start;
        const bool window = r.dialog == Dialog::LocalsUpdate || r.dialog == Dialog::GlobalsUpdate;
        if (r.dialog == Dialog::SourceUpdate) start = rightclickword(p);
        if (r.dialog == Dialog::ProjectUpdate) start = rightclickproject(p, &missing);
        if (r.dialog == Dialog::MonitorUpdate) {
            sendcmd(frame(), "monit " + p.path);
            start = rightclickmonitor(p.path);
        }
        if (window) {
            // the window's own format first, from the item's popup
            if (r.format->windowid) {
                Desk pick;
                pick.steps = {pick.choose(r.format->windowid, &refused)};
                pick.run(rightclickitem(r.dialog, p, &missing));
                if (!pick.fault.empty()) return "format: " + pick.fault;
            }
            start = rightclickitem(r.dialog, p, &missing);
        }
        // (the Project Tree greys Update on a floating variable, the
        // Monitors window on a register variable)
        std::string greyed;
        desk.steps.push_back(desk.choose(popupitem(r.dialog, 0), &greyed));
        std::string title;
        const QString name = window ? QString() : QStringLiteral("Update  ");
        if (!window && r.format->dialogid) {
            desk.steps.push_back(Desk::indialog(name, [](QDialog& d) { Desk::clickbutton(d, "&Format"); }));
            desk.steps.push_back(desk.choose(r.format->dialogid, &refused));
        }
        std::string proposed;
        desk.steps.push_back(Desk::indialog(name, [&](QDialog& d) {
            title = d.windowTitle().toStdString();
            if (QLineEdit* e = d.findChild<QLineEdit*>()) proposed = e->text().toStdString();
            if (r.edit != Edit::None) Desk::typeover(d, typedtext(r));
            Desk::clickok(d);
        }));
        const uint32_t errors = vek::outstate().errors;
        // (a string longer than the one there is refused: the dialog may
        // stay open for another text)
        desk.mayrefuse = r.edit == Edit::TooLong;
        desk.run(start);
        const bool said = vek::outstate().errors != errors;
        if (r.dialog == Dialog::MonitorUpdate) sendcmd(frame(), "delete /m *");
        if (!missing.empty()) return missing;
        if (!desk.fault.empty()) return desk.fault;
        // (the Monitors window greys it on a register variable: no address)
        const bool inregister = r.dialog == Dialog::MonitorUpdate && !w.regs.empty();
        if (inregister && greyed.empty()) return "Update offered on a register variable";
        if (!greyed.empty())
            return (r.dialog == Dialog::ProjectUpdate && p.type && p.type->floating) || inregister ? ""
                                                                                                 : "Update " + greyed;
        // a format the dialog does not offer on this type: nothing to do
        if (!refused.empty()) return "";
        const TargetState after = state();
        const std::string now = shown(p.path);
        const std::string in = proposed.empty() ? "" : " (proposed " + proposed + ")";
        if (r.edit == Edit::None || r.edit == Edit::TooLong) {
            const std::string changed = changes(before, after, Where{});
            if (!changed.empty() || now != was)
                return "x prints " + now + " for " + was + in + ";" + changed;
            if (r.edit == Edit::TooLong && boxes.empty() && !said) return "no message";
            return "";
        }
        const std::string want = typedshows(r);
        const std::string got = instring(p) && r.format->letter == 's' ? shown(p.path, "/s ") : now;
        std::string fault;
        if (got != want) fault = "x prints " + got + " for " + typedtext(r) + " typed" + in + ";";
        Where allowed = w;
        if (instring(p) && r.format->letter == 's') {
            const Where target = where("*g_str");
            allowed.from = target.from, allowed.to = target.from + 3;
        }
        fault += changes(before, after, allowed);
        return fault;
    }

    // Evaluate: a box with what eval prints; Monitor: the monitor of the
    // variable (write /m names it, the window shows what x prints).
    std::string lookat(const Row& r, const TargetState& before) {
        const Place& p = *r.place;
        const std::string eval = capture("eval " + p.path);
        Desk desk;
        desk.steps = {desk.choose(popupitem(r.dialog, 0))};
        const size_t boxes0 = boxes.size();
        const size_t monitors0 = d->monitors.size();
        std::string missing;
        desk.run(fromproject(r.dialog) ? rightclickproject(p, &missing) : rightclickword(p));
        if (!missing.empty()) return missing;
        if (!desk.fault.empty()) return desk.fault;
        std::string fault = changes(before, state(), Where{});
        if (r.dialog == Dialog::Evaluate || r.dialog == Dialog::ProjectEvaluate) {
            if (boxes.size() != boxes0 + 1) return "no box" + fault;
            const std::string box = boxes.back().text;
            const std::string value = eval.substr(eval.find(" = ") == std::string::npos ? 0 : eval.find(" = "));
            if (box.find(value) == std::string::npos) fault += " box " + box + " for " + eval;
            if (r.special && box.find(std::string(" = ") + r.special->shows) == std::string::npos)
                fault += " box " + box + " for " + r.special->name;
            return fault;
        }
        if (d->monitors.size() != monitors0 + 1) return "no monitor" + fault;
        const std::string expr = d->monitors.back().text;
        const std::string file = dir + "/mon.in";
        sendcmd(frame(), "write /m " + file);
        std::string written;
        {
            std::ifstream in(file);
            std::getline(in, written, '\0');
        }
        std::remove(file.c_str());
        if (where(expr).from != where(p.path).from || where(expr).regs != where(p.path).regs)
            fault += " monitor of " + expr + " for " + p.path;
        if (written.find(expr) == std::string::npos) fault += " write /m: " + written;
        if (views->monitors) {
            QTreeWidget* tree = views->monitors->view();
            QTreeWidgetItem* last = tree->topLevelItem(tree->topLevelItemCount() - 1);
            const std::string text = last ? last->text(0).toStdString() : "";
            const std::string value = shown(p.path);
            if (text.find(" = " + value) == std::string::npos && p.kind != Kind::Member && p.kind != Kind::Element)
                fault += " window shows " + text + " for " + value;
            if (r.special && text.find(std::string(" = ") + r.special->shows) == std::string::npos)
                fault += " window shows " + text + " for " + r.special->name;
        }
        sendcmd(frame(), "delete /m *");
        return fault;
    }

    // Chooses the nth item of that text in a choice with the keys: up to
    // the first item, then down.
    static bool pick(QComboBox* c, const QString& text, int nth = 0) {
        c->setFocus();
        for (int i = 0; i < c->count() && c->currentIndex() > 0; ++i) QTest::keyClick(c, Qt::Key_Up);
        if (c->currentIndex() < 0) QTest::keyClick(c, Qt::Key_Down);
        for (int i = 0; i < c->count(); ++i) {
            if (c->currentText() == text && nth-- == 0) return true;
            QTest::keyClick(c, Qt::Key_Down);
        }
        return false;
    }
    // Clicks a radio button on its round (the middle of a wide one is no
    // part of it).
    static void clickradio(QRadioButton* b) {
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(b->height() / 2, b->height() / 2));
    }
    static void clickradio(QDialog& dlg, const QString& text) {
        for (QRadioButton* b : dlg.findChildren<QRadioButton*>())
            if (b->text() == text) clickradio(b);
    }
    // Triggers the item id of the frame's menus.
    std::function<void()> menuitem(int id) {
        return [this, id] {
            for (QAction* a : frame().findChildren<QAction*>())
                if (a->data().toInt() == id && a->isEnabled()) return a->trigger();
        };
    }

    // The Code Event Editor from the Events menu: the file, the function,
    // Whole or On Entry, the kind, the status and the hit count; the event
    // made covers the function's lines in its file.
    std::string codeevent(const Row& r) {
        const Place& p = *r.place;
        const vek::FunctionRecord* f = vek::findfunc(d->di(), p.path, p.file.c_str());
        if (!f) return "no function " + p.path;
        Desk desk;
        std::string chose;
        desk.steps.push_back(Desk::indialog("Code Event Editor", [&](QDialog& dlg) {
            auto* editor = dynamic_cast<CodeEventDialog*>(&dlg);
            if (!editor) return;
            if (!pick(editor->file, QString::fromStdString(r.file.empty() ? "*.*" : r.file))) chose = "no file";
            if (!pick(editor->function, QString::fromStdString(p.path))) chose = "no function " + p.path;
            clickradio(r.entry ? editor->onentry : editor->whole);
            clickradio(r.watch ? editor->watchpoint : editor->breakpoint);
            pick(editor->status, r.suspended ? "Suspended" : "Active");
            if (r.edit == Edit::Typed) QTest::keyClicks(editor->count, "3");
            Desk::clickbutton(dlg, "&Ok");
        }));
        d->lastevent = 0;
        desk.run(menuitem(805));
        if (!chose.empty()) return chose;
        if (!desk.fault.empty()) return desk.fault;
        const uint32_t last = r.entry ? f->firstline : f->lastline;
        auto wrong = [&](const vek::EventRecord* e) {
            std::string w;
            if (!e) return std::string(" none");
            if (e->kind != 't' || !e->file || e->file->name != p.file || e->first != f->firstline || e->last != last)
                w += " " + d->eventcommand(*e) + " for " + p.file + ":" + std::to_string(f->firstline) + "-" +
                     std::to_string(last);
            if (e->watch != r.watch) w += " watch " + std::to_string(e->watch);
            if (e->enabled == r.suspended) w += " enabled " + std::to_string(e->enabled);
            if (e->count != (r.edit == Edit::Typed ? 3u : 1u)) w += " count " + std::to_string(e->count);
            return w;
        };
        std::string fault = wrong(d->lastevent ? d->findnumber(d->lastevent) : nullptr);
        if (r.browse) fault += chosenline(d->lastevent ? d->findnumber(d->lastevent) : nullptr);
        const std::string file = dir + "/events.in";
        sendcmd(frame(), "write /e " + file);
        if (!userevents(*d).empty()) sendcmd(frame(), "delete *");
        sendcmd(frame(), "input " + file);
        std::remove(file.c_str());
        const vek::EventRecord* back = nullptr;
        for (const vek::EventRecord* x : userevents(*d)) back = x;
        if (const std::string w = wrong(back); !w.empty()) fault += " write /e makes" + w;
        if (!userevents(*d).empty()) sendcmd(frame(), "delete *");
        return fault;
    }

    // The break items: an event on the variable of that access, which
    // write /e makes again.
    std::string breakitem(const Row& r) {
        const Place& p = *r.place;
        Desk desk;
        std::string refused, missing;
        desk.steps = {desk.choose(popupitem(r.dialog, r.access), &refused)};
        d->lastevent = 0;
        desk.run(r.dialog == Dialog::ProjectBreak ? rightclickproject(p, &missing) : rightclickword(p));
        if (!missing.empty()) return missing;
        if (!desk.fault.empty()) return desk.fault;
        // (only a variable of fixed place takes a data event)
        if (!refused.empty()) return p.filescope() ? "break item " + refused : "";
        return eventmade(p, false, true, 1, r.access, r.browse);
    }

    // The Data Event Editor from the Events menu: the file, the variable,
    // the kind, the status and the hit count chosen with the keys and
    // clicks; the event made watches the variable of the file chosen.
    std::string dataevent(const Row& r) {
        const Place& p = *r.place;
        const std::string name = p.path.substr(p.path.find(':') + 1);
        Desk desk;
        std::string chose;
        desk.steps.push_back(Desk::indialog("Data Event Editor", [&](QDialog& dlg) {
            const auto combos = dlg.findChildren<QComboBox*>();
            if (combos.size() < 3) return;
            QComboBox *file = combos[0], *variable = combos[1], *status = combos[2];
            if (!pick(file, QString::fromStdString(r.file.empty() ? "*.*" : r.file), 0)) chose = "no file";
            // with all files listed, b.c's static is the second of the name
            const int nth = r.file.empty() && p.kind == Kind::OtherFileStatic ? 1 : 0;
            if (!pick(variable, QString::fromStdString(name), nth)) chose = "no variable " + name;
            clickradio(dlg, r.watch ? "&Watchpoint" : "&Breakpoint");
            pick(status, r.suspended ? "Suspended" : "Active", 0);
            if (r.edit == Edit::Typed) {
                QLineEdit* count = dlg.findChildren<QLineEdit*>().value(0);
                if (count) QTest::keyClicks(count, "3");
            }
            Desk::clickok(dlg);
        }));
        d->lastevent = 0;
        desk.run(menuitem(806));
        if (!chose.empty()) return chose;
        if (!desk.fault.empty()) return desk.fault;
        return eventmade(p, r.watch, !r.suspended, r.edit == Edit::Typed ? 3u : 1u, 0, r.browse);
    }

    // What is wrong with the event the dialog made last: it is on the
    // place, of that kind, state, count and access; write /e makes it again
    // and the event browser shows it as before.
    // (browse: and the events browser draws it chosen)
    std::string eventmade(const Place& p, bool watch, bool enabled, uint32_t count, char access, bool browse) {
        const vek::EventRecord* e = d->lastevent ? d->findnumber(d->lastevent) : nullptr;
        std::string fault;
        if (!e) return "no event";
        const Where w = where(p.path);
        // (a data event's kind is its access: 'A', 'R' or 'W')
        const char kind = access ? char(std::toupper(uint8_t(access))) : 'A';
        if (e->kind != kind || e->address != w.from) {
            std::ostringstream s;
            s << "event at 0x" << std::hex << e->address << " for 0x" << w.from << " (" << d->eventcommand(*e) << ")";
            fault += s.str();
        }
        if (e->watch != watch) fault += " watch " + std::to_string(e->watch);
        if (e->enabled != enabled) fault += " enabled " + std::to_string(e->enabled);
        if (e->count != count) fault += " count " + std::to_string(e->count);
        if (browse) fault += chosenline(e);
        // write /e, the events deleted, the file read back: the same event
        const std::string file = dir + "/events.in";
        sendcmd(frame(), "write /e " + file);
        // the browser names the variable, another file's static with its file
        const std::string browser = eventbrowsertext(*d);
        const std::string name = p.path.substr(p.path.find(':') + 1);
        if (browser.find(p.kind == Kind::OtherFileStatic ? p.path : name) == std::string::npos)
            fault += " browser " + browser;
        sendcmd(frame(), "delete *");
        sendcmd(frame(), "input " + file);
        std::remove(file.c_str());
        const vek::EventRecord* back = nullptr;
        for (const vek::EventRecord* x : userevents(*d)) back = x;
        // (an event through a pointer is not written, with a message: no
        // command makes the same place again)
        if (p.kind == Kind::Pointer) {
            if (back) fault += " write /e makes " + d->eventcommand(*back);
            if (!boxes.empty() && boxes.back().text.find("not written") != std::string::npos) boxes.pop_back();
        } else if (!back || back->kind != kind || back->address != w.from || back->watch != watch ||
                   back->enabled != enabled) {
            fault += " write /e makes " + (back ? d->eventcommand(*back) : std::string("nothing"));
        }
        if (!userevents(*d).empty()) sendcmd(frame(), "delete *");
        return fault;
    }

    // The event chosen in the events browser with a right click on its
    // line, as its popup opens over it: the line on the event's colour (its
    // status's), its text white, every pixel of it.
    std::string chosenline(const vek::EventRecord* e) {
        const auto list = userevents(*d);
        const auto at = std::find(list.begin(), list.end(), e);
        if (!e || at == list.end()) return " browser: no event";
        const int line = int(at - list.begin());
        if (!views->events) frame().dispatch(621);
        EventsPane* pane = views->events.data();
        if (!pane) return " browser: not open";
        frame().mdi()->setActiveSubWindow(vek::views::hostof(pane));
        for (int n = 0; n < 3; ++n) QApplication::processEvents();
        QImage image;
        Desk desk;
        desk.steps = {[&](QWidget* w) {
            if (!qobject_cast<QMenu*>(w)) return false;
            image = pane->grab().toImage();
            QTest::keyClick(w, Qt::Key_Escape);
            return true;
        }};
        const int height = pane->lineheight();
        desk.run([&] { QTest::mouseClick(pane, Qt::RightButton, Qt::NoModifier, QPoint(4, line * height + height / 2)); });
        std::string fault;
        if (!desk.fault.empty()) fault = " browser: " + desk.fault;
        if (pane->chosen() != e) fault += " browser: another event chosen";
        const vek::shell::Colour c =
            frame().config.colours[size_t(e->enabled ? vek::shell::Config::BkptOn : vek::shell::Config::BkptOff)];
        const QColor bg(int(c & 0xff), int(c >> 8 & 0xff), int(c >> 16 & 0xff));
        // (a long line runs on past the window's edge: the colour is the
        // most of it)
        int text = 0, white = 0, ground = 0;
        for (int y = line * height; y < (line + 1) * height && y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor px = image.pixelColor(x, y);
                if (px == bg) {
                    ++ground;
                    continue;
                }
                ++text;
                white += px == QColor(Qt::white);
            }
        if (text < 20 || white != text || ground < text) {
            std::ostringstream s;
            s << " browser: chosen line " << white << " of " << text << " text pixels white, " << ground
              << " pixels on " << bg.name().toStdString();
            fault += s.str();
        }
        return fault;
    }

    // ---- the function axis

    // Where each function's code starts and where the next one's starts,
    // as `funcs` lists them (by "file:name").
    std::map<std::string, std::pair<uint32_t, uint32_t>> funcranges() {
        std::vector<std::pair<uint32_t, std::string>> starts;
        std::istringstream in(capture("funcs"));
        std::string file;
        for (std::string l; std::getline(in, l);) {
            if (l.rfind("Functions in file: ", 0) == 0) {
                file = l.substr(19);
                continue;
            }
            const size_t at = l.find("() at 0x");
            if (at == std::string::npos) continue;
            const size_t name = l.find_last_of(" \t", at) + 1;
            starts.push_back({uint32_t(std::strtoul(l.c_str() + at + 8, nullptr, 16)), file + ":" + l.substr(name, at - name)});
        }
        std::sort(starts.begin(), starts.end());
        std::map<std::string, std::pair<uint32_t, uint32_t>> ranges;
        for (size_t i = 0; i < starts.size(); ++i)
            ranges[starts[i].second] = {starts[i].first, i + 1 < starts.size() ? starts[i + 1].first : ~0u};
        return ranges;
    }
    // The Info box of a function names that function of its file, at an
    // address of its code as `funcs` lists it.
    std::string funcinfofault(const std::string& text, const Func& f) {
        if (text.find(std::string(" ") + f.name + "(") == std::string::npos ||
            text.find("in (" + std::string(f.file) + ")") == std::string::npos)
            return "Info: " + text + ", not " + f.file + "'s " + f.name;
        const size_t at = text.find(") at 0x");
        const uint32_t address = at == std::string::npos ? 0 : uint32_t(std::strtoul(text.c_str() + at + 7, nullptr, 16));
        const auto ranges = funcranges();
        const auto r = ranges.find(std::string(f.file) + ":" + f.name);
        if (r == ranges.end()) return "funcs lists no " + std::string(f.file) + ":" + f.name;
        if (address < r->second.first || address >= r->second.second) {
            std::ostringstream o;
            o << "Info: " << text << ", funcs: " << f.name << " at 0x" << std::hex << r->second.first;
            return o.str();
        }
        return "";
    }
    // The expression a right click on a place's word makes (of a variable
    // through a pointer: the pointer's).
    static std::string clicked(const Place& p) {
        return p.kind == Kind::Pointer ? p.word : p.path.substr(p.path.find(':') + 1);
    }
    // The Info box of a variable: its place (the address or the register
    // where it lives), its declaration and its file.
    std::string varinfofault(const std::string& text, const Place& p) {
        const Where w = where(p.kind == Kind::Pointer ? p.word : p.path);
        std::ostringstream place;
        if (w.regs.empty()) place << "at 0x" << std::hex << w.from;
        else place << "at reg. R";
        const std::string name = p.word;
        std::string fault;
        if (text.rfind(place.str(), 0) != 0) fault += " not " + place.str();
        if (text.find(name.substr(0, name.find('['))) == std::string::npos) fault += " no " + name;
        if (text.find("(in " + p.file + ")") == std::string::npos) fault += " not in " + p.file;
        return fault.empty() ? "" : "Info: " + text + ":" + fault;
    }
    // The line a function's definition starts on, as its file's text has it.
    int defline(const Func& f) const {
        std::istringstream in(std::string(f.file) == "a.c" ? prog.a : prog.b);
        int n = 0;
        for (std::string l; std::getline(in, l);)
            if (++n && l.rfind(f.definition, 0) == 0 && l.back() != ';') return n;
        return 0;
    }
    // The active window shows the function's source: its file, with the
    // line its definition starts on (as the file's text has it) in view.
    std::string shownfault(const Func& f) {
        auto* h = dynamic_cast<vek::shell::HostWindow*>(frame().mdi()->activeSubWindow());
        auto* pane = h ? dynamic_cast<SourcePane*>(h->pane(0)) : nullptr;
        if (!pane) return "no source window";
        if (pane->file() != f.file) return "shows " + pane->file() + ", not " + f.file;
        const int def = defline(f);
        const ListScroll& sc = pane->scroll();
        if (def <= sc.firstline || def > sc.firstline + sc.visiblelines)
            return "line " + std::to_string(def) + " (" + f.definition + ") not in view";
        return "";
    }

    QPointer<SourcePane> framebrowser;
    // The Frame Browser of main's call, opened as a user opens it: a double
    // click on its line in the Stack window.
    SourcePane* mainframebrowser() {
        if (framebrowser) return framebrowser;
        if (!views->machine.sviews[0]) frame().dispatch(330);
        StackView* v = views->machine.sviews[0];
        if (!v) return nullptr;
        int main = -1;
        for (size_t k = 0; k < d->frames.size(); ++k)
            if (d->frames[k].func && d->frames[k].func->name == "main") main = int(k);
        for (int r = 0; r < 40; ++r)
            if (stackrow(v->model(), r) == main) {
                frame().mdi()->setActiveSubWindow(vek::views::hostof(v));
                QTest::mouseDClick(v->viewport(), Qt::LeftButton, {},
                                   QPoint(v->cellwidth(), r * v->lineheight() + v->lineheight() / 2));
                QApplication::processEvents();
                auto* h = dynamic_cast<vek::shell::HostWindow*>(frame().mdi()->activeSubWindow());
                framebrowser = h ? dynamic_cast<SourcePane*>(h->pane(0)) : nullptr;
                break;
            }
        return framebrowser && framebrowser->kind() == vek::views::kind::Frame ? framebrowser.data() : nullptr;
    }
    // A right click with the keys on the word of a row, in its window.
    std::function<void()> clickword(const Word& w, Qt::KeyboardModifiers mods, std::string* missing) {
        return [this, &w, mods, missing] {
            const std::string file = w.window == In::Browser ? "b.c" : "a.c";
            const std::string& text = file == "a.c" ? prog.a : prog.b;
            int n = w.place ? w.place->line : 0;
            if (!w.place) {
                std::istringstream in(text);
                int k = 0;
                for (std::string l; std::getline(in, l) && !n;)
                    if (++k && l.find(w.line) != std::string::npos) n = k;
            }
            const std::string l = line(text, n);
            // (a variable's word as the dialog rows click it: its second
            // character, past the '*' of one through a pointer)
            const std::string expr = w.place ? clicked(*w.place) : w.word;
            size_t at = w.place ? l.find("(" + (w.place->kind == Kind::Pointer ? w.place->path : expr)) : l.find(w.word + "(");
            if (w.place && at != std::string::npos) at += w.place->kind == Kind::Pointer ? 2 : 1;
            SourcePane* pane = w.window == In::Frame ? mainframebrowser() : nullptr;
            if (w.window != In::Frame) {
                Place p{Kind::Global, nullptr, "", file, n, ""};
                pane = sourcepane(p);
            }
            if (!n || at == std::string::npos || !pane) {
                *missing = "no line or window for " + w.word + " in " + inname(w.window);
                return;
            }
            frame().mdi()->setActiveSubWindow(vek::views::hostof(pane));
            pane->showline(n);
            QApplication::processEvents();
            QTest::mouseClick(pane, Qt::RightButton, mods, cell(pane, n, pane->prefixcols() + int(at) + 1));
        };
    }
    // A row of a word: the item chosen from the popup the right click opens
    // (or the keys held at the click); what is wrong ("" when nothing).
    std::string wordrow(const Word& w, Choice c) {
        const bool func = w.func != nullptr;
        const Qt::KeyboardModifiers mods = c == Choice::Shift  ? Qt::ShiftModifier
                                           : c == Choice::Ctrl ? Qt::ControlModifier
                                                               : Qt::NoModifier;
        Desk desk;
        std::string refused, missing;
        if (mods == Qt::NoModifier) desk.steps = {desk.choose(int(c), &refused)};
        const size_t boxes0 = boxes.size(), monitors0 = d->monitors.size();
        desk.run(clickword(w, mods, &missing));
        if (!missing.empty()) return missing;
        if (!desk.fault.empty()) return desk.fault;
        // what it stands for: Shift the first item, Ctrl the second
        const Choice did = c == Choice::Shift ? (func ? Choice::Display : Choice::Evaluate)
                           : c == Choice::Ctrl ? (func ? Choice::Info : Choice::Monitor)
                                               : c;
        const bool offered = func ? did == Choice::Info || did == Choice::Display : did != Choice::Display;
        if (!offered) return refused == "not offered" ? "" : "offered (" + refused + ")";
        if (!refused.empty()) return refused;
        switch (did) {
        case Choice::Info:
            if (boxes.size() == boxes0) return "no Info box";
            return func ? funcinfofault(boxes.back().text, *w.func) : varinfofault(boxes.back().text, *w.place);
        case Choice::Display: return shownfault(*w.func);
        case Choice::Evaluate:
            if (boxes.size() == boxes0 || boxes.back().caption.rfind("Evaluate: ", 0) != 0) return "no Evaluate box";
            return "";
        case Choice::Monitor: {
            const bool made = d->monitors.size() == monitors0 + 1;
            sendcmd(frame(), "delete /m *");
            return made ? "" : "no monitor";
        }
        default: return "";
        }
    }

    // A function's item in the Project Tree's Files tab (under its file).
    QTreeWidgetItem* projectitem(const Func& f) {
        if (!views->project) frame().dispatch(626);
        if (!views->project) return nullptr;
        views->project->tabs()->setCurrentIndex(0);
        QTreeWidget* tree = views->project->tree(0);
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (const vek::ProjNode* n = views->project->nodeof(*it);
                n && n->func && n->func->name == f.name && n->func->file && n->func->file->name == f.file) {
                for (QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent()) up->setExpanded(true);
                tree->scrollToItem(*it);
                return *it;
            }
        return nullptr;
    }
    // An item of a function's Project Tree popup: Info (its box), Show
    // Definition (its source), Cross References (greyed: no extension
    // makes them), a breakpoint at its entry (an event in its code), Goto
    // Function Entry (the target stops in it; the stop is made again).
    std::string projectrow(const Func& f, int id) {
        QTreeWidgetItem* item = projectitem(f);
        if (!item) return "no Project Tree item";
        Desk desk;
        std::string refused;
        desk.steps = {desk.choose(id, &refused)};
        const size_t boxes0 = boxes.size();
        sendcmd(frame(), "delete *");
        QTreeWidget* tree = views->project->tree(0);
        desk.run([&] { rightclick(tree, tree->visualItemRect(item)); });
        if (!desk.fault.empty()) return desk.fault;
        if (id == 992) return refused == "greyed" ? "" : "Cross References offered";
        if (!refused.empty()) return refused;
        switch (id) {
        case 990: return boxes.size() == boxes0 ? "no Info box" : funcinfofault(boxes.back().text, f);
        case 991: return shownfault(f);
        case 993: {
            // on the first lines of its definition in its file
            const auto events = userevents(*d);
            const vek::EventRecord* e = events.empty() ? nullptr : events.back();
            const int def = defline(f);
            std::string fault;
            if (!e || !e->file || e->file->name != f.file || int(e->first) < def || int(e->first) > def + 1)
                fault = "the event " + (e ? d->eventcommand(*e) : std::string("(none)")) + " is not at its entry (line " +
                        std::to_string(def) + ")";
            sendcmd(frame(), "delete *");
            return fault;
        }
        case 994: {
            const vek::CallFrame* c = d->innermost();
            const bool in = c && c->func && c->func->name == f.name && c->func->file && c->func->file->name == f.file;
            restop();
            return in ? "" : "not stopped in it";
        }
        default: return "";
        }
    }
    // The stop of the table made again (after a run).
    void restop() {
        sendcmd(frame(), "delete *");
        sendcmd(frame(), "zero");
        sendcmd(frame(), "break a.c:" + std::to_string(prog.stopline));
        sendcmd(frame(), "go");
        sendcmd(frame(), "delete *");
        framebrowser.clear();
    }
    // Browse, Function: the function chosen in the Function Browser with
    // the keys (its file, or "*.*" and the one of its file among those of
    // its name), Ok: its source is shown.
    std::string browserow(const Func& f, bool all) {
        int nth = 0;
        if (all)
            for (const auto& file : d->di().files) {
                if (file->name == f.file) break;
                for (const vek::FunctionRecord* fn : listedfuncs(*file)) nth += fn->name == f.name;
            }
        std::string chose;
        Desk desk;
        desk.steps = {Desk::indialog("Function Browser", [&](QDialog& dlg) {
            auto* picker = dynamic_cast<FunctionPickDialog*>(&dlg);
            if (!picker) return;
            if (!pick(picker->files(), QString::fromStdString(all ? "*.*" : f.file))) chose = "no file";
            if (!pick(picker->functions(), f.name, nth)) chose = "no function";
            Desk::clickbutton(dlg, "Ok");
        })};
        desk.run(menuitem(622));
        if (!chose.empty()) return chose;
        if (!desk.fault.empty()) return desk.fault;
        return shownfault(f);
    }

    std::vector<std::string> runall(const std::vector<Row>& rows) {
        std::vector<std::string> faults;
        for (const Row& r : rows) {
            const std::string f = run(r);
            if (!f.empty()) faults.push_back(build() + " | " + r.name() + ": " + f);
            boxes.clear();
        }
        return faults;
    }
};

// Each row that fails, one line each.
// (QV_DIALOGS_ROWS narrows them to the rows whose name holds its text,
// or one of its texts apart by ';')
void check(Dialogs& t, std::vector<Row> rows) {
    if (const char* only = std::getenv("QV_DIALOGS_ROWS"))
        std::erase_if(rows, [only](const Row& r) {
            // (texts apart by ';': a row that holds any of them)
            std::istringstream texts(only);
            for (std::string text; std::getline(texts, text, ';');)
                if (r.name().find(text) != std::string::npos) return false;
            return true;
        });
    std::printf("%zu rows\n", rows.size());
    const std::vector<std::string> faults = t.runall(rows);
    std::string text;
    for (const std::string& f : faults) text += f + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " of " << rows.size() << " rows fail:\n" << text;
}

// The function axis: each word of the Source windows (a function of the
// window's file, a static function of one name in two files seen from
// each, an extern function of the other file, a variable of each kind) in
// the windows of each file, each item of its popup and each key; the
// Project Tree's items and Browse, Function on each function. Each does
// what it names on the object the window means, read back another way
// (`funcs`, the file's text, the event list, the stop), or is not offered.
TEST_F(Dialogs, FunctionWords) {
    std::vector<std::string> faults;
    size_t rows = 0;
    auto row = [&](const std::string& what, const std::string& fault) {
        ++rows;
        if (!fault.empty()) faults.push_back(what + ": " + fault);
        boxes.clear();
    };
    for (const Word& w : functionwords(prog))
        for (Choice c : kChoices) {
            // (a variable's other items: the dialog table's rows)
            if (w.place && c != Choice::Info && c != Choice::Display && c != Choice::Shift && c != Choice::Ctrl)
                continue;
            const std::string what = std::string(inname(w.window)) + " | " + w.word +
                                     (w.func ? std::string(" (") + w.func->file + "'s function)"
                                             : std::string(" (") + kindname(w.place->kind) + ")") +
                                     " | " + choicename(c);
            row(what, wordrow(w, c));
        }
    for (const Func& f : kFuncs) {
        const std::string what = std::string("Project Tree | ") + f.file + " " + f.name + " | ";
        for (int id : {990, 991, 992, 993}) row(what + std::to_string(id), projectrow(f, id));
        row(std::string("Browse, Function | ") + f.file + " " + f.name, browserow(f, false));
        row(std::string("Browse, Function | *.* ") + f.file + " " + f.name, browserow(f, true));
    }
    // (each a run, the stop made again after it; probe, where the stop is,
    // is not entered again)
    for (const Func& f : kFuncs)
        if (std::string(f.name) != "probe") row(std::string("Project Tree | ") + f.file + " " + f.name + " | 994", projectrow(f, 994));
    std::string text;
    for (const std::string& f : faults) text += f + "\n";
    std::printf("%zu rows\n", rows);
    EXPECT_TRUE(faults.empty()) << faults.size() << " of " << rows << " rows fail:\n" << text;
}

// The function axis in the Stack window and the Disassembly, stopped in
// each file's twin (a static function of one name in two files): a right
// click on each call's row of the Stack window opens the Frame Browser of
// that call's file with its line in view (the line as the file's text has
// it); in the Disassembly at the caller's line, the call goes to that
// file's twin, and the extern function's symbol (Shift + right click, its
// address; Break at from its popup) names that function, as `funcs` lists
// them.
TEST_F(Dialogs, FunctionFrames) {
    struct Call {
        const char* file;
        const char* text;   // a text of the call's line
    };
    struct Stop {
        const Func* func;
        const char* text;   // a text of the stop's line
        std::vector<Call> calls;   // innermost first
    };
    const char* const calls = "twin(sink) + twice(sink);";
    const Stop stops[] = {
        {funcof("twin", "a.c"), "return x + 1;", {{"a.c", "return x + 1;"}, {"a.c", calls}, {"a.c", "return probe("}}},
        {funcof("twin", "b.c"), "return x * 3;", {{"b.c", "return x * 3;"}, {"b.c", calls}, {"a.c", "return probe("}}},
    };
    auto lineof = [&](const std::string& file, const std::string& text) {
        std::istringstream in(file == "a.c" ? prog.a : prog.b);
        int n = 0;
        for (std::string l; std::getline(in, l);)
            if (++n && l.find(text) != std::string::npos) return n;
        return 0;
    };
    std::vector<std::string> faults;
    size_t rows = 0;
    auto row = [&](const std::string& what, const std::string& fault) {
        ++rows;
        if (!fault.empty()) faults.push_back(what + ": " + fault);
        boxes.clear();
    };
    for (const Stop& s : stops) {
        const std::string at = std::string(s.func->file) + " " + s.func->name;
        sendcmd(frame(), "delete *");
        sendcmd(frame(), "zero");
        sendcmd(frame(), std::string("break ") + s.func->file + ":" + std::to_string(lineof(s.func->file, s.text)));
        sendcmd(frame(), "go");
        sendcmd(frame(), "delete *");
        framebrowser.clear();
        const vek::CallFrame* c = d->innermost();
        if (!c || !c->func || c->func->name != s.func->name || !c->func->file || c->func->file->name != s.func->file) {
            row("stop in " + at, "not stopped there");
            continue;
        }
        // the Stack window: each call's row, right clicked
        if (!views->machine.sviews[0]) frame().dispatch(330);
        StackView* v = views->machine.sviews[0];
        if (!v) {
            row("Stack at " + at, "no Stack window");
            continue;
        }
        std::set<int> seen;
        for (int r = 0; r < 40; ++r) {
            const int k = stackrow(v->model(), r);
            if (k < 0 || !seen.insert(k).second) continue;
            const std::string what = "Stack at " + at + " | row of frame " + std::to_string(k) + " | right click";
            if (size_t(k) >= s.calls.size()) {
                row(what, "a frame more than the program's calls");
                continue;
            }
            frame().mdi()->setActiveSubWindow(vek::views::hostof(v));
            QTest::mouseClick(v->viewport(), Qt::RightButton, {},
                              QPoint(v->cellwidth(), r * v->lineheight() + v->lineheight() / 2));
            QApplication::processEvents();
            auto* h = dynamic_cast<vek::shell::HostWindow*>(frame().mdi()->activeSubWindow());
            auto* pane = h ? dynamic_cast<SourcePane*>(h->pane(0)) : nullptr;
            const Call& call = s.calls[size_t(k)];
            const int want = lineof(call.file, call.text);
            std::string fault;
            if (!pane || pane->kind() != vek::views::kind::Frame) fault = "no Frame Browser";
            else if (pane->file() != call.file) fault = "shows " + pane->file() + ", not " + call.file;
            else if (want <= pane->scroll().firstline || want > pane->scroll().firstline + pane->scroll().visiblelines)
                fault = "line " + std::to_string(want) + " (" + call.text + ") not in view";
            row(what, fault);
        }
        if (seen.size() != s.calls.size())
            row("Stack at " + at, std::to_string(seen.size()) + " rows, not " + std::to_string(s.calls.size()));
        // the Disassembly, stopped again at the caller's line: its calls in
        // view. A static function's call shows its address (no word to
        // click): the address is that of the caller's file's function; an
        // extern one's its symbol, whose Address of (Shift + right click)
        // and Break at (from its popup) are at that function.
        const Call& caller = s.calls[1];
        sendcmd(frame(), "zero");
        sendcmd(frame(), std::string("break ") + caller.file + ":" + std::to_string(lineof(caller.file, caller.text)));
        sendcmd(frame(), "go");
        sendcmd(frame(), "delete *");
        if (!views->machine.disasm) frame().dispatch(320);
        frame().mdi()->setActiveSubWindow(views->machine.disasm);
        views->machine.disasm->resize(700, 600);   // (a page of lines)
        QApplication::processEvents();
        DisasmView* dv = views->machine.dviews[0];
        const auto ranges = funcranges();
        auto inrange = [&](const Func& f, uint32_t a) {
            const auto r = ranges.find(std::string(f.file) + ":" + f.name);
            return r != ranges.end() && a >= r->second.first && a < r->second.second;
        };
        // the operand of each bl in view, and where it shows
        std::vector<std::pair<std::string, QPoint>> targets;
        for (size_t r = 0; dv && r < dv->model().lines.size(); ++r) {
            std::string shown;
            const std::string& l = dv->model().lines[r];
            for (size_t i = 0; i < l.size(); ++i)
                if (l[i] == '\x01') ++i;
                else shown += l[i];
            const size_t bl = shown.find(" bl ");
            if (bl == std::string::npos) continue;
            const size_t w = shown.find_first_not_of(' ', bl + 4);
            if (w == std::string::npos) continue;
            targets.push_back({shown.substr(w, shown.find(' ', w) - w),
                               QPoint(int(w + 1) * dv->cellwidth() + dv->cellwidth() / 2,
                                      int(r) * dv->lineheight() + dv->lineheight() / 2)});
        }
        const std::string where = "Disassembly at " + std::string(caller.file) + "'s call of " + at;
        bool called = false;
        for (const auto& [word, cellat] : targets)
            called |= word.rfind("0x", 0) == 0 && inrange(*s.func, uint32_t(std::strtoul(word.c_str(), nullptr, 16)));
        row(where + " | bl", called ? "" : "no bl to " + at + " in view");
        const Func& twice = *funcof("twice", "a.c");
        const auto t = std::find_if(targets.begin(), targets.end(), [](const auto& x) { return x.first == "_twice"; });
        if (t == targets.end()) {
            row(where + " | _twice", "no bl _twice in view");
            continue;
        }
        const QPoint cellat = t->second;
        QTest::mouseClick(dv->viewport(), Qt::RightButton, Qt::ShiftModifier, cellat);
        QApplication::processEvents();
        {
            std::string fault = "no Address of box";
            if (!boxes.empty() && boxes.back().caption == "Address of: _twice") {
                const size_t eq = boxes.back().text.find(" = ");
                const uint32_t a = eq == std::string::npos ? 0 : uint32_t(std::strtoul(boxes.back().text.c_str() + eq + 3, nullptr, 16));
                fault = inrange(twice, a) ? "" : "Address of: " + boxes.back().text + ", not a.c's twice";
            }
            row(where + " | _twice | Shift + right click", fault);
        }
        Desk desk;
        std::string refused;
        desk.steps = {desk.choose(932, &refused)};
        desk.run([&] { QTest::mouseClick(dv->viewport(), Qt::RightButton, {}, cellat); });
        {
            const auto events = userevents(*d);
            std::string fault = !desk.fault.empty() ? desk.fault : !refused.empty() ? refused : "";
            if (fault.empty())
                fault = events.empty() ? "no event" : inrange(twice, events.back()->address) ? "" : "the event is not in a.c's twice";
            row(where + " | _twice | 932", fault);
            sendcmd(frame(), "delete *");
        }
    }
    restop();
    std::string text;
    for (const std::string& f : faults) text += f + "\n";
    std::printf("%zu rows\n", rows);
    EXPECT_TRUE(faults.empty()) << faults.size() << " of " << rows << " rows fail:\n" << text;
}

TEST_F(Dialogs, Sample) { check(*this, samplerows(prog)); }

TEST_F(Dialogs, Whole) { check(*this, allrows(prog)); }

TEST_F(Dialogs, OptimizedSample) { check(*this, optimizedrows(prog)); }

TEST_F(Dialogs, OptimizedWhole) { check(*this, allrows(prog)); }

}  // namespace

namespace {

using Captures = vekwindowstest::Windows;

// The windows capture what a command prints (Evaluate's box, the Update
// dialog's proposed text) while the target stands: however many times,
// each capture holds its text.
TEST_F(Captures, EveryCaptureAtAStandingTargetHoldsItsText) {
    stoppedindefs();
    shell->frame().dispatch(626);
    ASSERT_TRUE(views->project && views->project->capture);
    std::string last;
    for (int n = 0; n < 2000; ++n) last = views->project->capture("eval total");
    EXPECT_NE(last.find("total = "), std::string::npos) << last;
}

}  // namespace
