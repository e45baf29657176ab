// A source line's counts (see linecounts.h).
#include "vek/core/debuginfo/linecounts.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace vek {

bool countsline(const LineRecord& r) { return r.kind == kind::Line || r.kind == kind::Start; }

uint32_t linehits(const std::vector<LineRecord*>& records) {
    // (columns, end columns) -> address -> the runs of the code there
    std::map<std::pair<uint32_t, uint32_t>, std::map<uint32_t, uint32_t>> statements;
    for (const LineRecord* r : records) {
        // Records at one address are one piece of code, so their largest hit count stands for it,
        // not their sum.
        uint32_t& at = statements[{r->column, r->endcolumn}][r->address];
        at = std::max(at, r->hits);
    }
    uint32_t most = 0;
    for (const auto& [columns, places] : statements) {
        uint32_t runs = 0;
        // A statement's places add up, and the line takes its most run statement: a test hit 1 at
        // one address and 10 at another gives 11, which beats a body run 10 times.
        for (const auto& [address, hits] : places) runs += hits;
        most = std::max(most, runs);
    }
    return most;
}

int32_t linecycles(const std::vector<LineRecord*>& records) {
    std::map<uint32_t, uint32_t> places;
    // Cycles also take the largest value per address, and then every address adds in.
    for (const LineRecord* r : records) places[r->address] = std::max(places[r->address], uint32_t(r->cycles));
    uint32_t all = 0;
    for (const auto& [address, cycles] : places) all += cycles;
    return int32_t(all);
}

}  // namespace vek
