// Right clicks on the text under the mouse and the symbol update dialog.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <span>

#include "vek/views/varmodel/exprpopup.h"

namespace vek {
namespace {

// Records every command, box and error as text, and keeps memory in a map where unset addresses
// read as zero. hooks() fills f, file and frame, and its lambdas capture this, so the world must
// outlive the hooks and hooks() must run before f is used.
struct PopupWorld {
    std::vector<std::string> ran, errors, boxes;
    std::map<uint32_t, uint8_t> mem;
    int beeps = 0;
    FunctionRecord f;
    FileRecord file;
    LineRecord frame;
    PopupHooks hooks() {
        f.name = "step";
        f.argtext = "int n";
        f.rettext = "int ";
        file.name = "main.c";
        f.file = &file;
        frame.address = 0x1008;
        f.frame = &frame;
        PopupHooks h;
        h.eval = [](const std::string& e) {
            ExprNote n;
            // The tests rely on three outcomes: g evaluates to kind 6 at 0x40000010, lbl to kind
            // 18, and anything else to error 54.
            if (e == "g") { n.kind = 6; n.type.type = 24; n.type.name = "g"; n.address = 0x40000010; }
            else if (e == "lbl") n.kind = 18;
            else n.error = 54;
            return n;
        };
        h.findfunc = [this](const std::string& e) { return e == "step" ? &f : nullptr; };
        h.helplookup = [](const std::string& t) { return t == "while"; };
        h.docmd = [this](const std::string& c) { ran.push_back(c); };
        // capture records the command and always returns g = 1, which becomes the text of evaluate
        // boxes.
        h.capture = [this](const std::string& c) { ran.push_back(c); return std::string("g = 1\n"); };
        h.box = [this](const std::string& t, const std::string& x) { boxes.push_back(t + "|" + x); };
        h.error = [this](const std::string& e) { errors.push_back(e); };
        h.getbyte = [this](uint32_t a) { return mem[a]; };
        h.putbyte = [this](uint32_t a, uint8_t b) { mem[a] = b; };
        h.beep = [this] { ++beeps; };
        return h;
    }
};

TEST(ExprPopup, KeysPopupsAndErrors) {
    PopupWorld w;
    ExprPopup p(w.hooks());
    // With the R key the click runs a command directly instead of opening a popup.
    EXPECT_EQ(p.click("g", "g", popkey::R), ExprPopup::Outcome::Ran);
    EXPECT_EQ(w.ran.back(), "dbreak /T:r g");
    // An expression that fails to evaluate and is no help word reports Can't access.
    EXPECT_EQ(p.click("xyz", "xyz", 0), ExprPopup::Outcome::Nothing);
    EXPECT_EQ(w.errors.back(), "Can't access xyz");
    // while fails to evaluate too, but the help lookup takes it, so no second error is added.
    EXPECT_EQ(p.click("while", "while", 0), ExprPopup::Outcome::Nothing);
    EXPECT_EQ(w.errors.size(), 1u);   // a help lookup took it
    EXPECT_EQ(p.click("g", "g", 0), ExprPopup::Outcome::VarPopup);
    // The variable popup names the expression in its first item, and item 3 is enabled.
    EXPECT_EQ(p.items[0].text, "&Evaluate...  g");
    EXPECT_TRUE(p.items[3].enabled);   // Update
    // 902 runs monit on the expression, and 901 captures an evaluation and shows it in a box.
    p.command(902);
    EXPECT_EQ(w.ran.back(), "monit g");
    p.command(901);
    EXPECT_EQ(w.boxes.back(), "Evaluate: g|g = 1\n");
    EXPECT_EQ(p.click("step", "step", 0), ExprPopup::Outcome::FuncPopup);
    p.command(903);
    // The info text is built from the function record: return text, name, arguments, frame address
    // and file name.
    EXPECT_EQ(w.boxes.back(), "Info|int step(int n) at 0x1008 in (main.c)");
    EXPECT_EQ(p.click("lbl", "lbl", 0), ExprPopup::Outcome::LabelPopup);
}

TEST(ExprPopup, SymbolCommandsAndUpdate) {
    PopupWorld w;
    PopupHooks h = w.hooks();
    ExprPopup p(h);
    p.symname = "buf";
    p.symvalue = 0x200;
    // 920 shows the symbol's address, padded to a fixed width.
    p.symcommand(920);
    EXPECT_EQ(w.boxes.back(), "Address of: buf|&buf = 0x200      ");
    // Values are written most significant byte first, one byte per unit of size.
    EXPECT_TRUE(symupdate("0x1234", 0x300, 2, h));   // a word writes two bytes
    EXPECT_EQ(w.mem[0x300], 0x12);
    EXPECT_EQ(w.mem[0x301], 0x34);
    EXPECT_EQ(symupdatefield(0x300, 2, h), "0x1234");
    EXPECT_FALSE(symupdate("xyz", 0x300, 2, h));
    // Text that does not parse and a value wider than the size each beep once and leave memory as
    // it was.
    EXPECT_FALSE(symupdate("0x12345", 0x300, 2, h));   // too wide for a word
    EXPECT_EQ(w.beeps, 2);
    EXPECT_EQ(w.mem[0x300], 0x12);
    p.symcommand(935);
    EXPECT_EQ(w.errors.back(), "!MF MF CAS DATA EVT SUR SYMB ");
}

// The symbol Update dialog reads its field in the debugger's number syntax,
// whole; a number too wide for the size, or none, beeps and writes nothing.
TEST(ExprPopup, SymbolUpdateReadsTheDebuggersNumbers) {
    const struct {
        const char* field;
        int size;
        // written is the value read back from size bytes at 0x300.
        int64_t written;   // -1: refused
    } cases[] = {
        {"0b101", 1, 5},      {"0x1Fl", 2, 31},       {"17l", 4, 17},        {" 017 ", 1, 15},
        {"255", 1, 255},      {"256", 1, -1},          {"0xffffffff", 4, 0xffffffff}, {"0x100000000", 4, -1},
        {"0x", 1, -1},        {"12ab", 2, -1},         {"", 1, -1},           {"1 2", 1, -1},
    };
    // Each case gets a fresh world, so the beep count starts at zero and unwritten memory reads
    // zero. The accepted cases show the 0b and 0x prefixes, a leading 0 for octal (017 is 15), an
    // l suffix and surrounding blanks. An empty field, a bare prefix, trailing letters, two
    // numbers and a value too wide for the size are refused.
    for (const auto& c : cases) {
        PopupWorld w;
        PopupHooks h = w.hooks();
        EXPECT_EQ(symupdate(c.field, 0x300, c.size, h), c.written >= 0) << c.field;
        uint64_t v = 0;
        // Assembles the bytes most significant first.
        for (int i = 0; i < c.size; ++i) v = v << 8 | w.mem[0x300 + i];
        EXPECT_EQ(int64_t(v), c.written >= 0 ? c.written : 0) << c.field;
        EXPECT_EQ(w.beeps, c.written >= 0 ? 0 : 1) << c.field;
    }
}

// A word of a window without a file, or of an assembler file: the
// assembler's words first, then a program symbol's popup or its key
// shortcuts, and every command of that popup and of the label popup.
TEST(ExprPopup, SymbolAndLabelPopupsAndTheirCommands) {
    PopupWorld w;
    PopupHooks h = w.hooks();
    std::vector<std::string> shown;
    // se_blr is an assembler word, so that lookup takes the click and no error is reported.
    h.asmlookup = [](const std::string& t) { return t == "se_blr" || t == "section"; };
    h.symbol = [](const std::string& t) -> std::optional<uint32_t> {
        if (t == "_buf" || t == "g") return 0x300;
        return std::nullopt;
    };
    // g is both a program symbol and a file variable, so the last argument of textclick decides
    // between them.
    h.filevar = [](const std::string& t) { return t == "g"; };
    h.symupdate = [&](const std::string& n, uint32_t a, int size) {
        shown.push_back("update " + n + " " + std::to_string(a) + " " + std::to_string(size));
    };
    h.showcode = [&](const std::string& n, uint32_t a) { shown.push_back("code " + n + " " + std::to_string(a)); };
    h.showdata = [&](const std::string& n, bool symbol) { shown.push_back("data " + n + (symbol ? " symbol" : "")); };
    h.addmemmonit = [&](const std::string& n, uint32_t a, char size) {
        shown.push_back("monit " + n + " " + std::to_string(a) + " " + size);
    };
    ExprPopup p(h);
    EXPECT_EQ(p.textclick("se_blr", "se_blr", 0, false), ExprPopup::Outcome::Nothing);
    EXPECT_TRUE(w.errors.empty());
    // _buf is only a program symbol, so it gets the symbol popup, whose single item is its
    // address.
    EXPECT_EQ(p.textclick("_buf", "_buf", 0, false), ExprPopup::Outcome::SymbolPopup);
    ASSERT_EQ(p.items.size(), 1u);
    EXPECT_EQ(p.items[0].text, "Address &of _buf");
    // an extern variable of the assembler file stays an expression; in a
    // window without a file its name is the symbol's
    EXPECT_EQ(p.textclick("g", "g", 0, true), ExprPopup::Outcome::VarPopup);
    EXPECT_EQ(p.textclick("g", "g", 0, false), ExprPopup::Outcome::SymbolPopup);
    EXPECT_EQ(p.textclick("xyz", "xyz", 0, false), ExprPopup::Outcome::Nothing);
    EXPECT_EQ(w.errors.back(), "Can't access xyz");
    // the keys: Shift the address, Ctrl the data, both the code
    EXPECT_EQ(p.textclick("_buf", "_buf", popkey::Shift, false), ExprPopup::Outcome::Ran);
    EXPECT_EQ(w.boxes.back(), "Address of: _buf|&_buf = 0x300      ");
    EXPECT_EQ(p.textclick("_buf", "_buf", popkey::Ctrl, false), ExprPopup::Outcome::Ran);
    EXPECT_EQ(shown.back(), "data _buf symbol");
    EXPECT_EQ(p.textclick("_buf", "_buf", popkey::Shift | popkey::Ctrl, false), ExprPopup::Outcome::Ran);
    EXPECT_EQ(shown.back(), "code _buf 768");
    // every entry of the symbol popup
    w.mem = {{0x300, 0x12}, {0x301, 0x34}, {0x302, 0x56}, {0x303, 0x78}};
    p.textclick("_buf", "_buf", 0, false);
    struct Case {
        int id;
        std::string box, shown, ran;
    };
    const Case symbolcases[] = {
        {920, "Address of: _buf|&_buf = 0x300      ", "", ""},
        {921, "Evaluate _buf|[_buf].b = 0x12       ", "", ""},
        {922, "Evaluate _buf|[_buf].w = 0x1234     ", "", ""},
        {923, "Evaluate _buf|[_buf].l = 0x12345678 ", "", ""},
        {924, "", "update _buf 768 1", ""},
        {925, "", "update _buf 768 2", ""},
        {926, "", "update _buf 768 4", ""},
        {927, "", "monit _buf 768 b", ""},
        {928, "", "monit _buf 768 w", ""},
        {929, "", "monit _buf 768 l", ""},
        {930, "", "code _buf 768", ""},
        {931, "", "data _buf symbol", ""},
        {932, "", "", "break _buf"},
        {933, "", "", "watch _buf"},
    };
    // Clears the records before each command, so an empty record compares as an empty string and a
    // case can require that a command produced nothing of that kind.
    auto check = [&](std::span<const Case> cases, const std::function<void(int)>& command) {
        for (const Case& c : cases) {
            w.boxes.clear(), shown.clear(), w.ran.clear();
            command(c.id);
            EXPECT_EQ(w.boxes.empty() ? "" : w.boxes.back(), c.box) << c.id;
            EXPECT_EQ(shown.empty() ? "" : shown.back(), c.shown) << c.id;
            EXPECT_EQ(w.ran.empty() ? "" : w.ran.back(), c.ran) << c.id;
        }
    };
    check(symbolcases, [&](int id) { p.symcommand(id); });
    // the label popup: the label's text and address; no update entries
    h.eval = [](const std::string& e) {
        ExprNote n;
        n.kind = e == "done" ? 18 : 0;
        n.address = 0x302;
        return n;
    };
    ExprPopup l(h);
    ASSERT_EQ(l.click("done", "done", 0), ExprPopup::Outcome::LabelPopup);
    // From 0x302 the word reads 0x56780000, because 0x304 and 0x305 were never set and read as
    // zero. The label's data entry carries no symbol flag, and 964 does nothing.
    const Case labelcases[] = {
        {960, "Address of: done|&done = 0x302      ", "", ""},
        {961, "Evaluate done|[done].b = 0x56       ", "", ""},
        {962, "Evaluate done|[done].w = 0x5678     ", "", ""},
        {963, "Evaluate done|[done].l = 0x56780000 ", "", ""},
        {964, "", "", ""},
        {967, "", "monit done 770 b", ""},
        {968, "", "monit done 770 w", ""},
        {969, "", "monit done 770 l", ""},
        {970, "", "code done 770", ""},
        {971, "", "data done", ""},
        {972, "", "", "break done"},
        {973, "", "", "watch done"},
    };
    check(labelcases, [&](int id) { l.labelcommand(id); });
    w.errors.clear();
    // 975 reports the same error text as the symbol popup's 935.
    l.labelcommand(975);
    EXPECT_EQ(w.errors, (std::vector<std::string>{"!MF MF CAS DATA EVT SUR SYMB "}));
}

}  // namespace
}  // namespace vek
