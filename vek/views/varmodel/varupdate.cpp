// The Update dialogs' rule (see varupdate.h).
#include "vek/views/varmodel/varupdate.h"

#include "vek/command/expr/expr.h"
#include "vek/core/support/text.h"

namespace vek {

// The letters of the formats the Update dialog offers: a pointer offers the integer bases, plus S
// when it points to a plain character; a character array offers only S; other arrays and other
// derived types offer none.
std::string updateformats(uint32_t type) {
    const uint8_t code = uint8_t(type);
    if (step::top(type) == step::Ptr) {
        const uint32_t to = step::drop(type);
        const bool string = step::top(to) == step::None && uint8_t(to) <= tc::UChar;
        return string ? "bodxuS" : "bodxu";
    }
    if (step::top(type) == step::Arr) {
        const uint32_t of = step::drop(type);
        return step::top(of) == step::None && uint8_t(of) <= tc::UChar ? "S" : "";
    }
    if (step::top(type) != step::None) return "";
    // Plain characters also offer c.
    if (code == tc::SChar || code == tc::Char || code == tc::UChar) return "cbodxu";
    // Bool, CharBits, Short through LongBits, both long longs and the enumerations count as
    // integers; floating and other codes offer no format.
    const bool integer = code == tc::Bool || code == tc::CharBits || (code >= tc::Short && code <= tc::LongBits) ||
                         code == tc::LLong || code == tc::ULLong || (code >= tc::Enum && code <= tc::LongEnum);
    return integer ? "bodxu" : "";
}

std::string displayformats(uint32_t type) {
    if (step::top(type) == step::Arr) {
        // An array offers its element's display formats, plus S when it is a character array.
        std::string f = displayformats(step::drop(type));
        if (offersformat(updateformats(type), 'S')) f += 'S';
        return f;
    }
    std::string f = updateformats(type);
    // Integer types without c gain it at the front: bodxu becomes cbodxu.
    if (offersformat(f, 'b') && !offersformat(f, 'c')) f.insert(0, "c");
    return f;
}

char formatitemletter(int id) {
    // Any other id gives 0, which offersformat rejects.
    switch (id) {
    case 344: return 'c';
    case 352: return 'b';
    case 345: return 'o';
    case 346: return 'd';
    case 347: return 'u';
    case 348: return 'x';
    case 349: return 'S';
    default: return 0;
    }
}

bool offersformat(const std::string& formats, char letter) {
    // (the expression dialog's String is 's', the monitors' 'S')
    return letter && formats.find(letter == 's' ? 'S' : letter) != std::string::npos;
}

bool updatewrites(const std::string& field, const std::string& proposed) {
    // (blanks around the text aside: a dialog may drop them)
    auto trimmed = [](const std::string& t) {
        const size_t first = t.find_first_not_of(" \t"), last = t.find_last_not_of(" \t");
        return first == std::string::npos ? std::string() : t.substr(first, last - first + 1);
    };
    // An empty field writes nothing, and neither does one equal to the proposal: " 5" against "5"
    // is no change.
    return !trimmed(field).empty() && trimmed(field) != trimmed(proposed);
}

std::string stringupdate(const std::string& expr, const std::string& field, const UpdateTarget& target,
                         std::string& error) {
    const std::string line = "updat " + expr + "=" + field;
    const size_t first = field.find_first_not_of(" \t");
    // Only a string target whose field starts with a quote gets the checked form; anything else
    // goes to the command as typed.
    if (!target.string || first == std::string::npos || field[first] != '"') return line;
    const char* p = field.c_str() + first;
    std::string bytes;
    const bool closed = quotedbytes(p, bytes);
    const size_t end = size_t(p - field.c_str());
    while (*p == ' ' || *p == '\t') ++p;
    // more than one literal (or one left open): the command reads it
    if (!closed || *p) return line;
    // The literal and its NUL must fit: "hi" needs 3 bytes, so a room of 2 is refused with the
    // error and an empty line.
    if (bytes.size() + 1 > target.room) {
        error = "Too long for " + expr + ": it holds " + std::to_string(target.room) +
                " bytes with the NUL, the text has " + std::to_string(bytes.size() + 1) + "\n";
        return {};
    }
    // the literal as typed, then its NUL
    return "updat " + expr + "=" + field.substr(first, end - first) + ",\"\\0\"";
}

namespace {
std::string afterequal(const std::string& out) {
    size_t eq = out.find('=');
    // The command output after its first =, with line ends dropped; output with no = gives an
    // empty text.
    if (eq == std::string::npos) return "";
    std::string v = out.substr(eq + 1);
    while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
    return v;
}
}  // namespace

void UpdateDialogLogic::open(const std::string& e, char shown) {
    expr = e;
    // Without describe the target is empty and unknown, and formats keep their earlier letters.
    target = describe ? describe(e) : UpdateTarget{};
    if (target.known) formats = updateformats(target.type);
    // A string target shown as a string opens in S, which asks eval for the string.
    if (target.string && offersformat(formats, shown) && (shown == 'S' || shown == 's')) {
        format('S');
        return;
    }
    // (a floating value as the text that reads back as it: eval's ten
    // digits would round it)
    field = !target.exact.empty() ? target.exact : afterequal(run ? run("eval " + e) : "");
    proposed = field;
}

void UpdateDialogLogic::format(char letter) {
    if (!offersformat(formats, letter)) return;
    // The chosen letter goes to eval as its format switch.
    field = afterequal(run ? run(std::string("eval /") + letter + " " + expr) : "");
    proposed = field;
}

bool UpdateDialogLogic::ok() {
    // An empty field keeps the dialog open.
    if (field.empty()) return false;
    // An unchanged field closes the dialog without writing.
    if (!updatewrites(field, proposed)) return true;
    std::string error;
    const std::string line = stringupdate(expr, field, target, error);
    if (line.empty()) {
        if (refuse) refuse(error);
        return false;
    }
    // write is used when given, else run.
    if (write) write(line);
    else if (run) run(line);
    return true;
}

}  // namespace vek
