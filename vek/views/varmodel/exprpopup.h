// The popups on the text under the mouse, without Qt: what a right click on
// an expression, a function, a label or a program symbol does (a popup, a
// command line, a message box or an error), the commands behind their
// items, and the symbol update dialog's checks.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vek/core/debuginfo/debuginfo.h"

namespace vek {

// What the evaluator says about the expression under the mouse.
struct ExprNote {
    int error = 0;          // 54: variable can't be accessed
    uint8_t kind = 0;       // term kind: 0 not addressable, 1 static, 6 extern, 18/19 label or symbol
    VarRecord type;
    uint32_t address = 0, value2 = 0;
    bool framed = false;    // a local or an argument, or part of one
    std::string file;       // the file of the variable's declaration ("": none known)
};

// Keys held at the click.
namespace popkey {
constexpr int Shift = 1, Ctrl = 2, A = 4, R = 8, W = 16;
}

struct PopupItem {
    int id;
    std::string text;
    bool enabled = true;
};

// The outside world of the popups.
struct PopupHooks {
    std::function<ExprNote(const std::string&)> eval;
    // The function a word names where the window shows it (funcinscope).
    std::function<const FunctionRecord*(const std::string&)> findfunc;
    // Shows a function's source (Display...).
    std::function<void(const FunctionRecord&)> showfunc;
    // Where the object of an expression lives now, as the variable windows
    // name it: its address, or its register ("reg. R31"); "" when it
    // cannot be evaluated.
    std::function<std::string(const std::string&)> place;
    std::function<bool(const std::string&)> helplookup;   // keyword, library, #define, typedef
    std::function<void(const std::string&)> docmd;
    std::function<std::string(const std::string&)> capture;   // docmd with the output captured
    std::function<void(const std::string&)> dbreak;       // the dbreak handler, options and expression
    std::function<void(const std::string& title, const std::string& text)> box;
    std::function<void(const std::string&)> error;
    std::function<uint8_t(uint32_t)> getbyte;
    std::function<void(uint32_t, uint8_t)> putbyte;
    std::function<void()> beep;
    std::function<void(const std::string& name, uint32_t address, char size)> addmemmonit;
    std::function<void(const std::string&)> update;       // opens the expression update dialog
    // The assembler lookups of a window's text (a mnemonic; a directive,
    // its box shown): true when one took the text.
    std::function<bool(const std::string&)> asmlookup;
    // The value of the program symbol of that exact name, none without one.
    std::function<std::optional<uint32_t>(const std::string&)> symbol;
    // Whether the text is an extern variable of the window's file.
    std::function<bool(const std::string&)> filevar;
    // The symbol update dialog: name, address and size (1, 2 or 4).
    std::function<void(const std::string&, uint32_t, int)> symupdate;
    // A code memory window at the address, titled with the name.
    std::function<void(const std::string&, uint32_t)> showcode;
    // The data memory window's configuration dialog with the name in its
    // address field (symbolonly: it must name a program symbol).
    std::function<void(const std::string&, bool symbolonly)> showdata;
};

class ExprPopup {
public:
    explicit ExprPopup(PopupHooks h) : hooks(std::move(h)) {}
    PopupHooks hooks;

    // The outcome of a right click on expr (selected: the text itself).
    enum class Outcome { Nothing, VarPopup, FuncPopup, LabelPopup, SymbolPopup, Ran };
    Outcome click(const std::string& expr, const std::string& selected, int keys);
    // A right click in a window without a source file (hasfile false: the
    // Disassembly, a code memory window) or on an assembler file: the
    // assembler lookups first, then a program symbol's popup (Shift: its
    // address, Ctrl: its data, both: its code) unless the expression is an
    // extern variable of the file, else as click.
    Outcome textclick(const std::string& expr, const std::string& selected, int keys, bool hasfile);
    // The items of the popup that click opened.
    std::vector<PopupItem> items;
    // Commands 901-915 of the expression and function popups.
    void command(int id);

    // The program-symbol popup: 920-943 (name and value noted).
    std::string symname;
    uint32_t symvalue = 0;
    void symcommand(int id);
    // The label popup that click opened: 960-983 on the label (the
    // expression) at its address.
    void labelcommand(int id);

private:
    std::string expr_, selected_;
    ExprNote note_;
    const FunctionRecord* func_ = nullptr;
    uint32_t readsized(int size);
};

// The function a name means in a window showing file, as C's scope gives
// it: the file's own function of that name (static or not), else the one
// function of that name that is not static; a window without a file, or a
// name no function of its file or extern takes, finds the first function
// of the name.
const FunctionRecord* funcinscope(const DebugInfo& di, std::string_view name, const std::string& file);
// Whether a function is static (its code's label is a local one).
bool isstaticfunc(const FunctionRecord& f);

// The symbol update dialog: "&Ok" reads the field as a number with
// automatic base and writes size bytes at address. A text that is no
// number, or a value too wide for size, beeps and keeps the dialog (false).
bool symupdate(const std::string& field, uint32_t address, int size, const PopupHooks& hooks);
// "0x1f"-style field text of the value at address.
std::string symupdatefield(uint32_t address, int size, const PopupHooks& hooks);

}  // namespace vek
