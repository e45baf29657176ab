// Locals, Globals and aggregate window contents (see varwins.h).
#include "vek/views/varmodel/varwins.h"

#include <algorithm>

#include "vek/command/expr/expr.h"
#include "vek/core/debuginfo/texts.h"

namespace vek {

// Builds the variable list first, then compares function, base, set-up flag and list entry by
// entry; the stop record itself is not compared, only the list it yields. The first call always
// reports a change because filled starts false, and an unchanged frame leaves the stored fill
// untouched.
bool LocalsFill::change(const LocalsFrame& now) {
    std::vector<const VarRecord*> list = framelocals(now.func, now.frameset, now.at);
    if (filled && now.func == frame.func && now.base == frame.base && now.frameset == frame.frameset && list == vars)
        return false;
    filled = true;
    frame = now;
    vars = std::move(list);
    return true;
}

// Without a function or with no variables the tree stays empty, not even a heading.
void LocalsFill::fill(VarTree& tree, const VarAddrFn& addr) const {
    tree.clear();
    tree.frameset = frame.frameset;
    if (!frame.func || vars.empty()) return;
    VarTree::Node* head = tree.addheading(frame.func->name + "()");
    // With no place function, each item's place is built from the value stored in the record
    // itself.
    for (const VarRecord* v : vars) tree.add(*v, addr ? addr(*v) : VarPlace{false, false, v->value, false, {}}, head);
}

// A fresh LocalsFill has filled false, so change always takes the frame and the fill always runs.
void filllocals(VarTree& tree, const LocalsFrame& frame, const VarAddrFn& addr) {
    LocalsFill shown;
    shown.change(frame);
    shown.fill(tree, addr);
}

// An unchanged listing keeps the existing nodes, and so their expansion, and only recomputes
// texts.
bool LocalsPane::refresh(const LocalsFrame& now, const VarAddrFn& addr) {
    if (!shown.change(now)) {
        tree.refresh();
        return false;
    }
    shown.fill(tree, addr);
    return true;
}

// The heading is added on a file's first kept variable, so files with none leave no item; with
// externsonly only FixExt records pass, otherwise FixExt and Fix.
void fillglobals(VarTree& tree, const DebugInfo& di, int core, const VarAddrFn& addr, bool externsonly) {
    tree.clear();
    tree.frameset = true;
    for (const auto& file : di.files) {
        if (!file || file->core != core || file->funcs.empty()) continue;
        // The file's variables are read from its last function record.
        const FunctionRecord* scope = file->funcs.back().get();
        VarTree::Node* head = nullptr;
        for (const auto& v : scope->vars) {
            if (v.sclass != sc::FixExt && (externsonly || v.sclass != sc::Fix)) continue;
            if (!head) head = tree.addheading(file->name);
            tree.add(v, addr ? addr(v) : VarPlace{false, false, v.value, false, {}}, head);
        }
    }
}

// Kinds 1 and 632 share one slot: both sides of the test map 1 to 632, so either blocks the other.
bool VarBrowsers::isopen(int kind) const {
    if (kind == 1) kind = 632;
    for (const auto& p : panes)
        if ((p->kind == 1 ? 632 : p->kind) == kind) return true;
    return false;
}

void VarBrowsers::fill(BrowserPane& p, const BrowseState& st) {
    p.lastfile = st.frame.func ? st.frame.func->file : nullptr;
    switch (p.kind) {
    case 630:
    case 1:
        p.shown.change(st.frame);
        p.shown.fill(p.tree, st.addr);
        break;
    case 631: {
        p.tree.clear();
        p.tree.frameset = st.frame.frameset;
        // The source window's file when there is one, otherwise the current function's file set
        // above; lastfile then holds what was shown, which refresh compares against.
        const FileRecord* f = p.kind == 631 && st.srcfile ? st.srcfile : p.lastfile;
        p.lastfile = f;
        if (!f || f->funcs.empty()) break;
        VarTree::Node* head = nullptr;
        for (const auto& v : f->funcs.back()->vars) {
            if (v.sclass == sc::TType || v.sclass == sc::TLabel || v.sclass == sc::TGLabel) continue;
            if (!head) head = p.tree.addheading(f->name);
            p.tree.add(v, st.addr ? st.addr(v) : VarPlace{false, false, v.value, false, {}}, head);
        }
        break;
    }
    case 632:
        // Without debug information the tree keeps whatever it held.
        if (st.di) fillglobals(p.tree, *st.di, 0, st.addr, true);
        break;
    default: break;
    }
}

// The pane is filled before it is stored; the pointer returned stays valid until close or closeall
// destroys it.
BrowserPane* VarBrowsers::open(int kind, bool values, bool locations, const BrowseState& st) {
    if (isopen(kind)) return nullptr;
    auto p = std::make_unique<BrowserPane>(kind, src, formats);
    p->tree.showvalues = values;
    p->tree.showlocations = locations;
    fill(*p, st);
    panes.push_back(std::move(p));
    return panes.back().get();
}

BrowserPane* VarBrowsers::openfuncvars(int id, const BrowseState& st) {
    // 382 gives names only, 383 values, 384 values and locations; any other id opens nothing.
    if (id < 382 || id > 384) return nullptr;
    return open(630, id >= 383, id == 384, st);
}

// Matches by pointer, so the pane is destroyed and its slot frees because isopen scans the panes;
// an unknown pointer removes nothing.
void VarBrowsers::close(BrowserPane* pane) {
    std::erase_if(panes, [&](const std::unique_ptr<BrowserPane>& p) { return p.get() == pane; });
}

// Frozen panes and the kind 1 pane are skipped; 630 rebuilds when its fill reports a change, 631
// when the source file differs from the one shown, and 632 only ever recomputes texts.
void VarBrowsers::refresh(const BrowseState& st) {
    for (auto& p : panes) {
        if (!p->autorefresh || p->kind == 1) continue;
        bool rebuild = false;
        if (p->kind == 630) rebuild = p->shown.change(st.frame);
        else if (p->kind == 631) rebuild = st.srcfile != p->lastfile;
        if (rebuild) fill(*p, st);
        else p->tree.refresh();
    }
}

// A zero address gives the error text, when error is given, and no window.
AggregateWindow* AggregateWindows::show(const VarRecord& var, uint32_t address, const std::string& text,
                                        uint32_t cycles, const VarSource& src, std::string* error) {
    if (address == 0) {
        if (error) *error = "Object " + text + " has NULL address";
        return nullptr;
    }
    auto w = std::make_unique<AggregateWindow>();
    w->record = var;
    w->title = text + "  [" + hextextb(address) + "] (Time: " + std::to_string(cycles) + ")";
    w->tree = std::make_unique<VarTree>(TreeKind::Aggregate, src);
    // The root is built from the window's own copy of the record, not the caller's.
    VarTree::Node* root = w->tree->add(w->record, address);
    w->tree->expand(root);
    wins.push_back(std::move(w));
    // Told after the window is stored, so wins already holds it.
    if (opened) opened(*wins.back());
    return wins.back().get();
}

// i advances only past kept windows; after an erase the next window moves into slot i. Closing is
// told before the window is destroyed.
void AggregateWindows::dropall() {
    for (size_t i = 0; i < wins.size();) {
        AggregateWindow& w = *wins[i];
        if (!w.autoremove) {
            w.frozen = true;
            ++i;
            continue;
        }
        if (closing) closing(w);
        wins.erase(wins.begin() + std::ptrdiff_t(i));
    }
}

// Every window closes, auto-remove or not, last first.
void AggregateWindows::closeall() {
    while (!wins.empty()) {
        if (closing) closing(*wins.back());
        wins.pop_back();
    }
}

}  // namespace vek

namespace vek {

// The type description keeps only the steps from the cursor on: with three steps and cursor 2 one
// step remains; a cursor of 5 is clamped to 3 and removes all.
VarRecord aggregaterecord(const ExprValue& v) {
    VarRecord r;
    r.name = v.text;
    r.type = v.type;
    r.sclass = v.kind;
    r.core = v.core;
    r.value = v.address;
    r.value2 = v.value2;
    r.owner = const_cast<FunctionRecord*>(v.owner);
    if (v.desc) {
        r.desc = *v.desc;
        size_t c = std::min(v.cursor, r.desc.steps.size());
        r.desc.steps.erase(r.desc.steps.begin(), r.desc.steps.begin() + std::ptrdiff_t(c));
    }
    return r;
}

void installaggregates(AggregateWindows& wins, VarSource src, std::function<uint32_t()> cycles,
                       std::function<void(const std::string&)> error) {
    // The hook holds wins by reference, so wins must outlive it; it returns true whether or not a
    // window opened, and an unset cycles gives time 0.
    exprenv().hooks.aggregatewindow = [&wins, src, cycles, error](const ExprValue& v, char) {
        std::string err;
        VarRecord r = aggregaterecord(v);
        if (!wins.show(r, v.address, v.text, cycles ? cycles() : 0, src, &err) && error) error(err);
        return true;
    };
}

}  // namespace vek
