// Monitors window tree (see montree.h).
#include "vek/views/varmodel/montree.h"

#include <algorithm>

#include "vek/command/expr/expr.h"
#include "vek/views/varmodel/vartree.h"
#include "vek/views/varmodel/varupdate.h"

namespace vek {

namespace {

// The error number that, together with a register kind, makes monittext show the variable's
// register name instead of the out-of-scope text.
constexpr int NotAddressable = 53;
// The leading spaces separate it from the expression it is appended to, as in "x   <not in
// scope>".
constexpr const char* NotInScope = "   <not in scope>";

// A value is an aggregate when its outermost type step is an array, or when it has no pointer or
// array steps (top two bits zero) and its base code is 72 or 73.
bool isaggregatevalue(const VarRecord& t) {
    if (hasarraytop(t)) return true;
    uint8_t c = uint8_t(t.type);
    return (t.type >> 30) == 0 && (c == 72 || c == 73);
}

// Lets the 'S' format keep such an array as one line of text instead of element items, in place
// and refresh.
bool ischararray(const VarRecord& t) { return displaycode(t) == 65; }

}  // namespace

bool isregisterkind(uint8_t k) {
    return k == sc::Reg || k == sc::RegArg || k == sc::FirstArg || k == sc::StatFArg || k == sc::RFArg ||
           k == sc::FirstReg || k == sc::IntrArg;
}

// Evaluates the item once and hands the value back through out, so callers need no second
// evaluation. Without an evaluator the default value has error 0, giving "x = " with an empty
// value.
std::string MonitorTree::monittext(const MonItem& item, MonValue* out) const {
    MonValue v = eval_ ? eval_(item) : MonValue{};
    std::string t;
    if (v.error == 0) t = item.expr + " = " + v.text;
    else if (v.error == NotAddressable && isregisterkind(v.kind)) t = item.expr + " = " + v.regname;
    else t = item.expr + NotInScope;
    if (out) *out = std::move(v);
    return t;
}

// Each child copies the parent's memory size, format and address, and is placed at once, so nested
// aggregates expand all the way down. Array elements are counted by the first descriptor step:
// steps[0] = 3 on "a" gives a[0], a[1], a[2]; no steps gives none.
void MonitorTree::addchildren(MonItem* item, const MonValue& v) {
    auto child = [&](std::string expr) {
        auto c = std::make_unique<MonItem>();
        c->size = item->size;
        c->format = item->format;
        c->address = item->address;
        c->expr = std::move(expr);
        c->parent = item;
        item->children.push_back(std::move(c));
        place(item->children.back().get());
    };
    if (hasarraytop(v.type)) {
        uint32_t n = v.type.desc.steps.empty() ? 0 : v.type.desc.steps[0];
        for (uint32_t i = 0; i < n; ++i) child(item->expr + "[" + std::to_string(i) + "]");
    } else if (v.type.desc.agg) {
        // "*p" becomes "(*p).m", because "*p.m" would dereference the member instead.
        std::string base = !item->expr.empty() && item->expr[0] == '*' ? "(" + item->expr + ")" : item->expr;
        for (const auto& m : v.type.desc.agg->members) {
            // Members are listed up to the first nameless one.
            if (m.name.empty()) break;
            child(base + "." + m.name);
        }
    }
}

// Computes the item's text; an aggregate shows its expression and is
// expanded at once.
void MonitorTree::place(MonItem* item) {
    MonValue v;
    std::string t = monittext(*item, &v);
    // A char array shown with format 'S' stays a single text line.
    bool agg = v.error == 0 && isaggregatevalue(v.type) && !(ischararray(v.type) && item->format == 'S');
    item->aggregate = agg;
    if (agg) {
        item->text = item->expr;
        item->expanded = true;
        addchildren(item, v);
    } else
        item->text = t;
}

MonItem* MonitorTree::insert(int32_t number, const std::string& expr, char format, char size, uint32_t address) {
    auto m = std::make_unique<MonItem>();
    m->number = number;
    m->expr = expr;
    m->format = format;
    m->size = size;
    m->address = address;
    items.push_back(std::move(m));
    place(items.back().get());
    return items.back().get();
}

// Matched old items are moved out, leaving null pointers behind, so the null check keeps a
// duplicate entry from matching the same item twice. Old items left unmatched are destroyed when
// old goes out of scope.
void MonitorTree::sync(const std::vector<Entry>& monitors) {
    std::vector<std::unique_ptr<MonItem>> old = std::move(items);
    items.clear();
    for (const Entry& s : monitors) {
        auto same = std::find_if(old.begin(), old.end(), [&s](const std::unique_ptr<MonItem>& m) {
            return m && m->number == s.number && m->expr == s.expr && m->format == s.format && m->size == s.size &&
                   m->address == s.address;
        });
        if (same == old.end()) {
            insert(s.number, s.expr, s.format, s.size, s.address);
            continue;
        }
        items.push_back(std::move(*same));
        // refresh, not place, so the item's expanded members and their formats survive.
        refresh(items.back().get());
    }
}

void MonitorTree::remove(int32_t number) {
    std::erase_if(items, [&](const std::unique_ptr<MonItem>& m) { return number < 0 || m->number == number; });
}

void MonitorTree::expand(MonItem* item) {
    // Children are rebuilt from a fresh evaluation. On an error the item stays expanded with no
    // children.
    if (item->expanded || !item->aggregate) return;
    MonValue v;
    monittext(*item, &v);
    item->children.clear();
    item->expanded = true;
    if (v.error == 0) addchildren(item, v);
}

void MonitorTree::collapse(MonItem* item) {
    item->children.clear();
    item->expanded = false;
}

// Members and elements of a monitor that cannot be evaluated cannot be
// either: they keep their items (the monitor comes back in scope) and say
// so, whatever they showed before.
void MonitorTree::outofscope(MonItem* item) {
    for (auto& c : item->children) {
        c->text = c->expr + NotInScope;
        outofscope(c.get());
    }
}

// The char-array test comes first so format 'S' wins over the aggregate case. A collapsed char
// array drops any children. Other aggregates keep their items and refresh only expanded children,
// each of which evaluates itself.
void MonitorTree::refresh(MonItem* item) {
    MonValue v;
    std::string t = monittext(*item, &v);
    if (v.error == 0 && ischararray(v.type)) {
        if (item->format == 'S') {
            collapse(item);
            item->aggregate = false;
            item->text = t;
            return;
        }
        item->aggregate = true;
        item->text = item->expr;
        if (item->expanded)
            for (auto& c : item->children) refresh(c.get());
        else
            collapse(item);
        return;
    }
    if (v.error == 0 && isaggregatevalue(v.type)) {
        item->aggregate = true;
        item->text = item->expr;
        if (item->expanded)
            for (auto& c : item->children) refresh(c.get());
        return;
    }
    item->text = t;
    // On any evaluator error, including a register variable shown by its register, the descendants
    // are marked out of scope.
    if (v.error) outofscope(item);
}

void MonitorTree::refreshall() {
    for (auto& m : items) refresh(m.get());
}

// The letter is set on the whole subtree before the refresh. For example, a char array switched to
// 'S' collapses into its string, and one switched back becomes a collapsed placeholder.
void MonitorTree::setformat(MonItem* item, char letter) {
    std::function<void(MonItem*)> down = [&](MonItem* m) {
        m->format = letter;
        for (auto& c : m->children) down(c.get());
    };
    down(item);
    refresh(item);
}

// Evaluates afresh. Update and "&" need an error-free, addressable (kind nonzero), non-aggregate
// value that is not in a register. Delete is only offered for top-level monitors (nonzero number).
// Format stays available for arrays, and an evaluation error leaves formats empty.
MonitorTree::Popup MonitorTree::popupfor(const MonItem& item) const {
    Popup p;
    p.deleteall = !items.empty();
    MonValue v = eval_ ? eval_(item) : MonValue{};
    bool ok = v.error == 0 && v.kind != 0;
    bool agg = v.error == 0 && isaggregatevalue(v.type);
    // a register variable has no address: no Update, no "&" in front
    p.update = p.addressof = ok && !agg && !isregisterkind(v.kind);
    p.addressof2 = ok;
    p.del = item.number != 0;
    p.string = item.size == 0 && isstringtype(v.type);
    uint8_t c = uint8_t(v.type.type);
    p.format = !((v.type.type >> 30) == 0 && (c == 72 || c == 73));
    // a memory monitor's value is the unsigned byte, word or long there
    if (item.size) p.formats = displayformats(item.size == 'b' ? tc::UChar : item.size == 'w' ? tc::UShort : tc::ULong);
    else if (v.error == 0) p.formats = displayformats(v.type.type);
    return p;
}

namespace {
// One line per item, indented one TAB per depth, with the text cut to its first 511 characters;
// children of collapsed items are not written.
void savemon(const MonItem& m, int depth, std::string& out) {
    out.append(size_t(depth), '\t');
    out.append(m.text, 0, 511);
    out += '\n';
    if (m.expanded)
        for (const auto& c : m.children) savemon(*c, depth + 1, out);
}
}  // namespace

std::string MonitorTree::savetext() const {
    std::string out = "\n\t\tMonitors\n\n";
    for (const auto& m : items) savemon(*m, 0, out);
    return out;
}

}  // namespace vek
