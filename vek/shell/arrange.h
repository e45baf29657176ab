// Where the MDI children go when the user cascades or tiles them, and where
// a new child opens: plain rectangle arithmetic, no toolkit.
//
// Every rule keeps each window at least at its minimum size and, as long as
// that fits, wholly inside the MDI area: a cascade shrinks the windows only
// down to their minimum, a tiling gives each row (or column) at least what
// its largest minimum needs and lets windows overlap only when the area is
// too small for all minimums side by side.
#pragma once

#include <cstdint>
#include <vector>

namespace vek::shell {

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Box&) const = default;
};
struct Extent {
    int w = 0, h = 0;
};

// Cascade: window i (in stacking order, bottom first) steps by (step, step)
// from the top left corner; all are as large as the last one's step leaves
// room for, at least their minimum.
std::vector<Box> cascaderects(const std::vector<Extent>& minimums, Extent area, int step);

// Tiling: horizontal tiling makes wide strips one above the other, as few
// windows side by side in a row as the minimums allow; vertical tiling makes
// tall strips side by side. The windows keep their order.
std::vector<Box> tilerects(const std::vector<Extent>& minimums, Extent area, bool horizontal);

// A window opened while the windows are cascaded: at the cascade place after
// the count windows already there, in its default size (at least its
// minimum, at most the area), inside the area.
Box cascadeslot(Extent size, Extent minimum, Extent area, int count, int step);

// Moves a box (at least its minimum, at most the area or, where the area is
// smaller, that minimum) inside the area.
Box keepinside(Box b, Extent minimum, Extent area);

// A rectangle as a settings, session or layout file gives it (left, top,
// right, bottom: any 32-bit values) as a box whose size is right - left
// and bottom - top less inset, at least 1: computed without overflow, and
// no larger than an int holds.
Box rectbox(int32_t left, int32_t top, int32_t right, int32_t bottom, int inset = 0);

}  // namespace vek::shell
