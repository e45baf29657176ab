// Stop symbol and printed words of a run (see stop.h).
#include "tools/vekrun/stop.h"

#include "toollib/quit.h"
#include "toollib/services.h"

namespace vekrun {

namespace {

constexpr const char* kDefaultStop = "__stop";
constexpr int32_t kMaxWords = 65536;

std::optional<uint32_t> programsym(vek::Session& s, const std::string& name) {
    return s.symbolport.findsym(name);
}

// A name as C writes it (main for _main), else as the program spells it.
std::optional<uint32_t> cname(vek::Session& s, const std::string& name) {
    // Tries the underscored symbol first, so "main" resolves to "_main" when that exists and only
    // falls back to "main" itself.
    if (auto at = programsym(s, "_" + name)) return at;
    return programsym(s, name);
}

}  // namespace

// With no stop name and no __stop symbol, plan.name stays empty; armstop, disarmstop and the exit
// code then treat the run as having no stop.
bool planstop(vek::Session& s, const char* stopname, const tl::CountdownList& prints, StopPlan& plan) {
    if (stopname) {
        auto at = cname(s, stopname);
        if (!at) {
            tl::puterr(std::string("vekrun: unknown stop symbol ") + stopname + "\n");
            return false;
        }
        plan.name = stopname;
        plan.address = *at;
    } else if (auto at = programsym(s, kDefaultStop)) {
        plan.name = kDefaultStop;
        plan.address = *at;
    }
    for (const std::string& item : prints.items) {
        WordPrint p;
        // The last colon splits the count, so "buf:4" gives name "buf" and count 4; with no colon,
        // substr takes the whole item and count stays 1.
        size_t colon = item.rfind(':');
        p.name = item.substr(0, colon);
        if (colon != std::string::npos) {
            int32_t n = 0;
            const char* text = item.c_str() + colon + 1;
            bool fits = true;  // a count past 32 bits must not wrap to a small one
            const char* end = tl::parsenum(text, n, 1, fits);
            // Rejects a count with no digits, trailing text or 32-bit overflow, and any count
            // outside 1..65536.
            if (end == text || *end || !fits || n < 1 || n > kMaxWords) {
                tl::puterr("vekrun: bad word count in -p " + item + "\n");
                return false;
            }
            p.count = static_cast<uint32_t>(n);
        }
        auto at = cname(s, p.name);
        // An item such as ":3" leaves an empty name, which is refused like an unknown one.
        if (p.name.empty() || !at) {
            tl::puterr("vekrun: unknown symbol " + p.name + "\n");
            return false;
        }
        p.address = *at;
        plan.prints.push_back(p);
    }
    return true;
}

void armstop(vek::Session& s, StopPlan& plan) {
    if (plan.name.empty()) return;
    plan.original = static_cast<uint16_t>(s.target.mem.getword(plan.address));
    // The zero halfword is the breakpoint; a halfword that is already zero is left alone, and
    // disarmstop restores nothing for it.
    if (plan.original != 0) s.target.mem.putword(plan.address, 0);
    plan.errmsg = s.target.report.errmsg;
    // Captures s by reference, so the session must outlive the armed run; it drops only the
    // illegal-instruction message at the stop address and passes every other message to the saved
    // report.
    s.target.report.errmsg = [&s, inner = plan.errmsg, address = plan.address](int number, std::string_view tail) {
        if (number == vek::MsgIllegalInstruction && s.target.regs.getpc() == address) return;
        if (inner) inner(number, tail);
    };
}

bool disarmstop(vek::Session& s, StopPlan& plan) {
    if (plan.name.empty()) return false;
    s.target.report.errmsg = plan.errmsg;
    if (plan.original != 0) s.target.mem.putword(plan.address, plan.original);
    // True only when the pc rests exactly on the stop address.
    return s.target.regs.getpc() == plan.address;
}

std::string resulttext(vek::Session& s, const StopPlan& plan, bool atstop) {
    std::string text;
    if (atstop && plan.name == kDefaultStop)
        text += s.programendtext() + "\n";
    for (const WordPrint& p : plan.prints) {
        text += p.name + " =";
        for (uint32_t k = 0; k < p.count; ++k)
            text += " " + std::to_string(int32_t(s.target.mem.getlong(p.address + 4 * k)));
        text += "\n";
    }
    return text;
}

}  // namespace vekrun
