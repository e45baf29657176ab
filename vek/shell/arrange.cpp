// Cascading and tiling rectangles (see arrange.h).
#include "vek/shell/arrange.h"

#include <algorithm>
#include <limits>

namespace vek::shell {

namespace {

// Shares total among parts as evenly as their minimums allow: a part whose
// minimum is above an even share gets its minimum, the others share the
// rest (the last one takes what division leaves over). When the minimums
// do not fit, every part gets its minimum.
std::vector<int> share(const std::vector<int>& minimums, int total) {
    const size_t n = minimums.size();
    std::vector<int> out(n, -1);
    int remaining = total;
    size_t open = n;
    for (bool changed = true; changed && open > 0;) {
        changed = false;
        const int even = remaining / int(open);
        for (size_t i = 0; i < n; ++i)
            if (out[i] < 0 && minimums[i] > even) {
                out[i] = minimums[i];
                remaining -= minimums[i];
                --open;
                changed = true;
            }
    }
    if (open == 0) return out;
    const int even = remaining / int(open);
    size_t last = n;
    for (size_t i = 0; i < n; ++i)
        if (out[i] < 0) out[i] = std::max(minimums[i], even), last = i;
    out[last] = std::max(minimums[last], remaining - even * int(open - 1));
    return out;
}

}  // namespace

Box rectbox(int32_t left, int32_t top, int32_t right, int32_t bottom, int inset) {
    auto size = [inset](int32_t low, int32_t high) {
        const int64_t n = int64_t(high) - int64_t(low) - inset;
        return int(std::clamp<int64_t>(n, 1, std::numeric_limits<int>::max()));
    };
    return {left, top, size(left, right), size(top, bottom)};
}

Box keepinside(Box b, Extent minimum, Extent area) {
    b.w = std::max(b.w, minimum.w);
    b.h = std::max(b.h, minimum.h);
    // (an area smaller than the minimum: the minimum)
    b.w = std::min(b.w, std::max(area.w, minimum.w));
    b.h = std::min(b.h, std::max(area.h, minimum.h));
    b.x = std::max(0, std::min(b.x, area.w - b.w));
    b.y = std::max(0, std::min(b.y, area.h - b.h));
    return b;
}

std::vector<Box> cascaderects(const std::vector<Extent>& minimums, Extent area, int step) {
    const int n = int(minimums.size());
    std::vector<Box> out;
    for (int i = 0; i < n; ++i) {
        const Extent m = minimums[size_t(i)];
        Box b{i * step, i * step, area.w - (n - 1) * step, area.h - (n - 1) * step};
        out.push_back(keepinside(b, m, area));
    }
    return out;
}

Box cascadeslot(Extent size, Extent minimum, Extent area, int count, int step) {
    return keepinside({count * step, count * step, size.w, size.h}, minimum, area);
}

std::vector<Box> tilerects(const std::vector<Extent>& minimums, Extent area, bool horizontal) {
    // In lines and places: a horizontal tiling's lines are rows, each row's
    // windows lie along it; a vertical tiling's lines are columns.
    const size_t n = minimums.size();
    if (n == 0) return {};
    auto along = [horizontal](Extent e) { return horizontal ? e.w : e.h; };
    auto across = [horizontal](Extent e) { return horizontal ? e.h : e.w; };
    const int length = along(area), depth = across(area);

    // the fewest windows per line whose minimums fit; else the least overflow
    size_t perline = n;
    long best = std::numeric_limits<long>::max();
    for (size_t k = 1; k <= n; ++k) {
        long overflow = 0, thick = 0;
        for (size_t first = 0; first < n; first += k) {
            long line = 0, lineacross = 0;
            for (size_t i = first; i < std::min(n, first + k); ++i) {
                line += along(minimums[i]);
                lineacross = std::max<long>(lineacross, across(minimums[i]));
            }
            overflow += std::max<long>(0, line - length);
            thick += lineacross;
        }
        overflow += std::max<long>(0, thick - depth);
        if (overflow < best) best = overflow, perline = k;
        if (overflow == 0) break;
    }

    std::vector<int> linemins;
    for (size_t first = 0; first < n; first += perline) {
        int m = 0;
        for (size_t i = first; i < std::min(n, first + perline); ++i) m = std::max(m, across(minimums[i]));
        linemins.push_back(m);
    }
    const std::vector<int> thickness = share(linemins, depth);
    std::vector<Box> out;
    int offset = 0;
    for (size_t line = 0; line < linemins.size(); ++line) {
        const size_t first = line * perline, end = std::min(n, first + perline);
        std::vector<int> placemins;
        for (size_t i = first; i < end; ++i) placemins.push_back(along(minimums[i]));
        const std::vector<int> lengths = share(placemins, length);
        int at = 0;
        for (size_t i = first; i < end; ++i) {
            const int l = lengths[i - first], t = thickness[line];
            Box b = horizontal ? Box{at, offset, l, t} : Box{offset, at, t, l};
            out.push_back(keepinside(b, minimums[i], area));
            at += l;
        }
        offset += thickness[line];
    }
    return out;
}

}  // namespace vek::shell
