// Popups on the text under the mouse (see exprpopup.h).
#include "vek/views/varmodel/exprpopup.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "vek/command/expr/expr.h"
#include "vek/core/debuginfo/lookup.h"
#include "vek/core/debuginfo/texts.h"
#include "vek/core/exec/hooks.h"
#include "vek/core/support/text.h"
#include "vek/views/varmodel/vartree.h"

namespace vek {

namespace {
// This is the note_.error value for an expression that cannot be accessed.
constexpr int CantAccess = 54;

// For these kinds, Address of is answered by regvarname instead of by evaluating &expr.
bool isregkind(uint8_t k) { return k == 4 || k == 5 || k == 7 || k == 13 || k == 15 || k == 22 || k == 23 || k == 24; }

// Update is never offered for such a type: an array at the top, or type code 72 or 73 when the top
// two bits of type are zero.
bool isaggregate(const VarRecord& t) {
    if (hasarraytop(t)) return true;
    uint8_t c = uint8_t(t.type);
    return (t.type >> 30) == 0 && (c == 72 || c == 73);
}
}  // namespace

// Each call replaces the expression, items and lookups of the previous one; without the findfunc
// or eval hook, the function is null and the note is default.
ExprPopup::Outcome ExprPopup::click(const std::string& expr, const std::string& selected, int keys) {
    expr_ = expr;
    selected_ = selected;
    items.clear();
    func_ = hooks.findfunc ? hooks.findfunc(expr) : nullptr;
    note_ = hooks.eval ? hooks.eval(expr) : ExprNote{};
    // a function without debug information (a C library function the
    // program calls) is explained like a word no variable takes
    const bool bare = !func_ && note_.error == 0 && step::top(note_.type.type) == step::Ptr &&
                      step::top(step::drop(note_.type.type)) == step::Func;
    // The help lookup gets the first chance, and if it takes the word nothing else happens. A word
    // that cannot be accessed then ends in an error, while a bare function goes on like a
    // variable.
    if (!func_ && (note_.error == CantAccess || bare)) {
        if (hooks.helplookup && hooks.helplookup(selected)) return Outcome::Nothing;
        if (!bare) {
            if (hooks.error) hooks.error("Can't access " + selected);
            return Outcome::Nothing;
        }
    }
    // Kinds 18 and 19 without a function give a one-item label popup, whose ids labelcommand
    // handles.
    if (!func_ && (note_.kind == 18 || note_.kind == 19)) {
        items.push_back({960, "Address &of " + expr});
        return Outcome::LabelPopup;
    }
    const char* dbreaks[] = {"dbreak /T:a ", "dbreak /T:r ", "dbreak /T:w "};
    // The A key wins over R, and R over W: R and W together run "dbreak /T:r " followed by the
    // expression.
    int keyed = keys & popkey::A ? 0 : keys & popkey::R ? 1 : keys & popkey::W ? 2 : -1;
    if (keyed >= 0) {
        if (hooks.docmd) hooks.docmd(dbreaks[keyed] + expr);
        return Outcome::Ran;
    }
    bool shift = keys & popkey::Shift, ctrl = keys & popkey::Ctrl;
    if (shift || ctrl) {
        // Shift and Ctrl map to 904 for a function or 906 otherwise; Shift alone maps to 907 or
        // 901, and Ctrl alone to 903 or 902.
        int id = shift && ctrl ? (func_ ? 904 : 906) : shift ? (func_ ? 907 : 901) : (func_ ? 903 : 902);
        command(id);
        return Outcome::Ran;
    }
    // Only the variable popup uses this flag, to enable Update.
    bool addressable = note_.error == 0 && note_.kind != 0 && !isaggregate(note_.type);
    if (func_) {
        items.push_back({903, "&Info.....     " + expr + "()"});
        items.push_back({907, "&Display...    " + expr + "()"});
        return Outcome::FuncPopup;
    }
    // (static or extern: not an argument kept in memory, nor part of a local)
    bool breaks = (note_.kind == 1 || note_.kind == 6) && !note_.framed;
    // The third field, where given, enables the item; Update and the three data breaks depend on
    // the flags above.
    items = {{901, "&Evaluate...  " + expr},
             {902, "&Monitor...    " + expr},
             {903, "&Info.....     " + expr},
             {906, "&Update...     " + expr, addressable},
             {913, "&Access Break... " + expr, breaks},
             {914, "&Read Break...    " + expr, breaks},
             {915, "&Write Break...    " + expr, breaks}};
    return Outcome::VarPopup;
}

ExprPopup::Outcome ExprPopup::textclick(const std::string& expr, const std::string& selected, int keys,
                                        bool hasfile) {
    // An assembler lookup that takes the word ends the click. Otherwise the word is tried as a
    // symbol, unless the pane has a file and filevar claims the word.
    if (hooks.asmlookup && hooks.asmlookup(selected)) return Outcome::Nothing;
    std::optional<uint32_t> value;
    if (hooks.symbol && !(hasfile && hooks.filevar && hooks.filevar(selected))) value = hooks.symbol(selected);
    // With no symbol value, the text is handled as an expression.
    if (!value) return click(expr, selected, keys);
    expr_ = expr;
    selected_ = selected;
    items.clear();
    symname = selected;
    symvalue = *value;
    const bool shift = keys & popkey::Shift, ctrl = keys & popkey::Ctrl;
    if (shift || ctrl) {
        // Shift and Ctrl show code (930), Shift alone shows the address (920), and Ctrl alone
        // shows data (931).
        symcommand(shift && ctrl ? 930 : shift ? 920 : 931);
        return Outcome::Ran;
    }
    items.push_back({920, "Address &of " + selected});
    return Outcome::SymbolPopup;
}

void ExprPopup::command(int id) {
    // Nothing runs before a click has set an expression.
    if (expr_.empty()) return;
    auto show = [&](const std::string& title, const std::string& cmd) {
        std::string out = hooks.capture ? hooks.capture(cmd) : "";
        // Output is shown only when a capture hook exists and returned some text.
        if (!out.empty() && hooks.box) hooks.box(title, out);
    };
    switch (id) {
    case 901: show("Evaluate: " + expr_, "eval " + expr_); break;
    case 902:
        if (hooks.docmd) hooks.docmd("monit " + expr_);
        break;
    case 903:
        if (func_ && hooks.box) {
            char buf[32];
            // A function without a frame shows address 0x0. Trailing spaces of the return text are
            // trimmed, so exactly one space precedes the name.
            std::snprintf(buf, sizeof buf, "0x%x", func_->frame ? func_->frame->address : 0u);
            std::string ret = func_->rettext;
            while (!ret.empty() && ret.back() == ' ') ret.pop_back();
            hooks.box("Info", ret + " " + func_->name + "(" + func_->argtext + ") at " + buf + " in (" +
                                  (func_->file ? func_->file->name : "") + ")");
        } else if (!func_ && note_.error == 0 && hooks.box) {
            // (a frame's variable lives where its frame puts it: the
            // place is read through the frames)
            std::string place = hooks.place ? hooks.place(expr_) : std::string();
            // When the hook gives no place, the place is built from the evaluated type and
            // address.
            if (place.empty()) place = placetext(note_.type, note_.address, true, false);
            hooks.box("Info", "at " + place + " " + vardecl(note_.type) +
                                  (note_.file.empty() ? "" : " (in " + note_.file + ")"));
        }
        break;
    case 906:
        if (hooks.update) hooks.update(expr_);
        break;
    case 907:
        if (func_ && hooks.showfunc) hooks.showfunc(*func_);
        break;
    case 908: case 909: case 910:
        // Register kinds are answered from the note alone. Other kinds capture "eval &expr", or
        // "eval /x expr" for 910.
        if (isregkind(note_.kind)) {
            if (hooks.box)
                hooks.box("Address of: " + expr_, "&" + expr_ + " = " +
                                                      regvarname(note_.kind, note_.address, note_.value2, note_.type.type));
        } else {
            std::string out = hooks.capture ? hooks.capture((id == 910 ? "eval /x " : "eval &") + expr_) : "";
            // For type 1, the output's last character is replaced by a dot, the low five bits of
            // bitword and a new line: "0x1000\n" with bitword 0x23 becomes "0x1000.3\n".
            if (!out.empty() && note_.type.type == 1 && !out.empty()) {
                out.pop_back();
                out += "." + std::to_string(note_.type.desc.bitword & 0x1F) + "\n";
            }
            if (!out.empty() && hooks.box) hooks.box("Address of: " + expr_, out);
        }
        break;
    case 913: case 914: case 915: {
        const char* opt[] = {"/t:a ", "/t:r ", "/t:w "};
        // 913, 914 and 915 select the access, read and write options by their offset from 913.
        if (hooks.dbreak) hooks.dbreak(opt[id - 913] + expr_);
        break;
    }
    default: break;
    }
}

// Bytes are read from symvalue onward, most significant first: 0x12 then 0x34 give 0x1234. Without
// getbyte, each byte reads as 0.
uint32_t ExprPopup::readsized(int size) {
    uint32_t v = 0;
    for (int i = 0; i < size; ++i) v = (v << 8) | (hooks.getbyte ? hooks.getbyte(symvalue + uint32_t(i)) : 0);
    return v;
}

// Ids come in threes, and the offset picks byte, word or long: 922 evaluates two bytes as ".w",
// 925 updates two bytes, and 928 adds a word memory monitor.
void ExprPopup::symcommand(int id) {
    static const char letters[] = "bwl";
    static const int sizes[] = {1, 2, 4};
    if (id == 920 && hooks.box) {
        hooks.box("Address of: " + symname, "&" + symname + " = " + hextext(symvalue));
    } else if (id >= 921 && id <= 923 && hooks.box) {
        hooks.box("Evaluate " + symname, "[" + symname + "]." + letters[id - 921] + " = " +
                                             hextext(readsized(sizes[id - 921])));
    } else if (id >= 924 && id <= 926 && hooks.symupdate) {
        hooks.symupdate(symname, symvalue, sizes[id - 924]);
    } else if (id >= 927 && id <= 929 && hooks.addmemmonit) {
        hooks.addmemmonit(symname, symvalue, letters[id - 927]);
    } else if (id == 930 && hooks.showcode) {
        hooks.showcode(symname, symvalue);
    } else if (id == 931 && hooks.showdata) {
        hooks.showdata(symname, true);
    } else if ((id == 932 || id == 933) && hooks.docmd) {
        // the event command makes a symbol event of a symbol's name
        hooks.docmd((id == 933 ? "watch " : "break ") + symname);
    } else if ((id >= 934 && id <= 939) || (id >= 941 && id <= 943)) {
        if (hooks.error) hooks.error("!MF MF CAS DATA EVT SUR SYMB ");
    }
}

void ExprPopup::labelcommand(int id) {
    // Ids 964 to 966 and 980 do nothing, and 971 shows data with false where symcommand passes
    // true. The rest of 960 to 983 map 40 down onto symbol ids, so 960 becomes Address of (920).
    if (expr_.empty() || (id >= 964 && id <= 966) || id == 980) return;
    // the label's text and address stand for a symbol's name and value
    symname = expr_;
    symvalue = note_.address;
    if (id == 971) {
        if (hooks.showdata) hooks.showdata(expr_, false);
        return;
    }
    if (id >= 960 && id <= 983) symcommand(id - 40);
}

bool isstaticfunc(const FunctionRecord& f) {
    // a static function's code has a local label, "L" and octal digits
    // before "_name"; a public one "_name"
    if (!f.start) return false;
    const std::string_view label = f.start->func;
    // A label of "L" alone, or one that cname leaves unchanged, is not static.
    return label.size() > 1 && label[0] == 'L' && cname(label) != label;
}

const FunctionRecord* funcinscope(const DebugInfo& di, std::string_view name, const std::string& file) {
    // With a file, that file's own function wins first, then the first non-static function of the
    // name in any file, so another file's static function is never chosen this way. Otherwise the
    // search runs without a file.
    if (!file.empty()) {
        if (const FunctionRecord* own = findfunc(di, name, file.c_str())) return own;
        for (const auto& f : di.files)
            for (const auto& fn : f->funcs)
                if (fn->name == name && !isstaticfunc(*fn)) return fn.get();
    }
    return findfunc(di, name, nullptr);
}

std::string symupdatefield(uint32_t address, int size, const PopupHooks& hooks) {
    uint32_t v = 0;
    // This is the same big-endian read as readsized, starting at the given address and returned as
    // hex text: bytes 0xab and 0xcd with size 2 give "0xabcd".
    for (int i = 0; i < size; ++i) v = (v << 8) | (hooks.getbyte ? hooks.getbyte(address + uint32_t(i)) : 0);
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", v);
    return buf;
}

bool symupdate(const std::string& field, uint32_t address, int size, const PopupHooks& hooks) {
    // the debugger's number syntax ("0x1f", "0b101", "017", an 'l' suffix),
    // the whole field
    std::string_view text = field;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // The field is trimmed of spaces and tabs. It is rejected when empty, longer than 64
    // characters, not parsed to its end, without digits, or overflowing.
    uint32_t v = 0;
    NumberRead read;
    // The cast stays within range because longer text is already rejected.
    const int32_t n = int32_t(std::min<size_t>(text.size(), 64));
    bool bad = text.empty() || text.size() > 64 || parseulong(text.data(), n, &v, 1, read) != n || !read.digits ||
               read.overflow;
    // A value must fit the size in bytes: "0x1ff" with size 1 shifts right by 8 to give 1, so it
    // is refused with a beep.
    if (!bad && size < 4 && (uint64_t(v) >> (8 * size)) != 0) bad = true;
    if (bad) {
        if (hooks.beep) hooks.beep();
        return false;
    }
    // Bytes are written most significant first, the same order in which readsized reads them.
    for (int i = 0; i < size; ++i)
        if (hooks.putbyte) hooks.putbyte(address + uint32_t(i), uint8_t(v >> (8 * (size - 1 - i))));
    return true;
}

}  // namespace vek
