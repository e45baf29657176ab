// Binding of the variable windows to the expression environment.
#include "vek/views/varmodel/varbind.h"

#include <memory>

#include "vek/command/expr/expr.h"
#include "vek/core/exec/hooks.h"
#include "vek/core/target/memory.h"
#include "vek/views/varmodel/vartree.h"

namespace vek {

VarSource exprsource() {
    VarSource s;
    s.getbyte = [](uint32_t a) -> uint8_t { return exprenv().mem ? exprenv().mem->getbyte(a) : 0; };
    s.getreg = [](uint32_t r, uint8_t) -> uint32_t { return exprenv().regs ? dbgreg(*exprenv().regs, r) : 0; };
    return s;
}

LocalsFrame currentlocals(int core) {
    const FrameAccess& f = exprenv().frames;
    if (!f.current || !f.at) return {};
    int cur = f.current(core);
    if (cur < 0) return {};
    FrameView v = f.at(core, cur);
    return {v.func, v.base, v.setup, v.line};
}

VarAddrFn frameaddr(int core) {
    auto views = std::make_shared<std::vector<FrameView>>();
    const FrameAccess& f = exprenv().frames;
    if (f.current && f.at && f.depth) {
        int cur = f.current(core), depth = f.depth(core);
        for (int i = cur < 0 ? depth : cur; i < depth; ++i) views->push_back(f.at(core, i));
    }
    return [views](const VarRecord& v) {
        // the first frame of the chain whose function has the variable
        for (const FrameView& fv : *views)
            if (onvarlist(fv.func, v.name)) {
                const FrameRef ref{fv.func, fv.base, fv.setup, &fv.saved};
                return varplace(v, &ref);
            }
        return varplace(v, nullptr);
    };
}

std::string updatecommand(const VarTree& tree, const VarTree::Node& node, const std::string& text,
                          std::string& error) {
    const std::string path = tree.path(&node);
    const std::string line = "updat " + path + "=" + text;
    const char* p = path.c_str();
    int err = 0;
    ExprPtr v(xexpr(p, err, 1));
    // (what the evaluator cannot find, the command reports)
    if (!v || err) return line;
    // where the window reads the item: the place it drew it with, in a
    // register while its storage class is there for the frame shown
    const VarRecord& var = node.var();
    const bool frameset = tree.kind() == TreeKind::Aggregate || tree.frameset;
    const bool inreg = !node.saved && livesinreg(var.sclass, frameset);
    if (valueinreg(*v) == inreg && v->address == node.address) return line;
    error = path + " is not the " + var.name + " the window shows";
    return {};
}

UpdateTarget updatetarget(const std::string& expr) {
    UpdateTarget t;
    const char* p = expr.c_str();
    int err = 0;
    ExprPtr v(xexpr(p, err, 1));
    if (!v || err) return t;
    t.known = true;
    t.type = v->type;
    if (v->isfloat()) t.exact = exacttext(v->dbl(), v->base() == tc::Float);
    if (!isstrtype(*v)) return t;
    t.string = true;
    if (step::top(v->type) == step::Arr) {
        t.room = typesizeof(*v);
    } else if (Memory* mem = exprenv().mem; mem && v->u32()) {
        // the string there and its NUL (one longer than a page of text
        // is taken as long enough)
        constexpr uint32_t Longest = 4096;
        const uint32_t at = v->u32();
        uint32_t n = 0;
        while (n < Longest && !Memory::pastthetop(at, n + 1) && mem->getbyte(at + n)) ++n;
        t.room = n + 1;
    }
    return t;
}

}  // namespace vek
