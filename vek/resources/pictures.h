// The debugger's pictures (tool bar, window icons) as drawings: a few
// strokes each on a 16 by 16 grid, so that the shell paints them sharp at
// any size and scale. A 1-pixel line along a grid line lies on a half
// coordinate (x.5), so that it covers whole pixels at 1x and 2x.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vek::resources {

enum class Stroke : uint8_t {
    Line,      // x1 y1 x2 y2
    Polyline,  // x y pairs
    Polygon,   // x y pairs, closed
    Rect,      // x y w h
    Ellipse,   // centre x y, radii x y
    Arc,       // centre x y, radii x y, start and span in degrees (counter-clockwise)
};

// Colours are 0xRRGGBB; None draws no outline or no filling.
constexpr uint32_t None = 0xFFFFFFFFu;

struct PictureStroke {
    Stroke kind;
    uint32_t pen;    // outline colour
    uint32_t fill;   // filling colour
    float width;     // outline width in grid units
    uint8_t count;   // numbers used in at
    float at[16];
};

// The drawing named by a tool-bar entry's bitmap name ("GOmap") or a
// window's icon name ("VIEWIcon"); empty for an unknown name.
std::span<const PictureStroke> picture(std::string_view name);

}  // namespace vek::resources
