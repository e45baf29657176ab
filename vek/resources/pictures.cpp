// The debugger's pictures (see pictures.h).
#include "vek/resources/pictures.h"

namespace vek::resources {

namespace {

// the colours the pictures share
constexpr uint32_t Ink = 0x505050, Grey = 0x808080, Paper = 0xFFFFFF, Edge = 0x606060;
// The darker shade of each pair is the outline and the lighter one the filling, as in kDot, kGo
// and kStop.
constexpr uint32_t Red = 0xE03030, DarkRed = 0x901010, Green = 0x30B040, DarkGreen = 0x107020;
// Blue draws the step arrows and text lines; Steel outlines and Sky fills the boxes of kDataBreak,
// kProject and kProgram.
constexpr uint32_t Blue = 0x1E64C8, Steel = 0x3A5A8A, Sky = 0xC8DCF0;

// a red breakpoint dot at the left
constexpr PictureStroke kDot = {Stroke::Ellipse, DarkRed, Red, 1, 4, {4.5f, 8, 3.5f, 3.5f}};

// A breakpoint dot followed by three bars of source text. The bars are filled rectangles with no
// pen and whole-number corners, so they cover whole pixels without the half-coordinate shift an
// outline needs.
constexpr PictureStroke kCodeBreak[] = {
    kDot,
    {Stroke::Rect, None, Ink, 0, 4, {9, 3, 6, 1}},
    {Stroke::Rect, None, Ink, 0, 4, {9, 7, 5, 1}},
    {Stroke::Rect, None, Ink, 0, 4, {9, 11, 6, 1}},
};

// The dot followed by three outlined cells stacked from top to bottom. Their 1-unit outlines sit
// on x.5 coordinates, so each edge fills one pixel column or row at 1x.
constexpr PictureStroke kDataBreak[] = {
    kDot,
    {Stroke::Rect, Steel, Sky, 1, 4, {9.5f, 1.5f, 5, 3}},
    {Stroke::Rect, Steel, Sky, 1, 4, {9.5f, 6.5f, 5, 3}},
    {Stroke::Rect, Steel, Sky, 1, 4, {9.5f, 11.5f, 5, 3}},
};

// an arrow down into the instruction's bytes
constexpr PictureStroke kInstructionStep[] = {
    {Stroke::Line, Blue, None, 2, 4, {8, 1, 8, 6}},
    {Stroke::Polygon, None, Blue, 0, 6, {4.5f, 5.5f, 11.5f, 5.5f, 8, 9}},
    {Stroke::Rect, Ink, 0xE8E8E8, 1, 4, {2.5f, 10.5f, 3, 4}},
    {Stroke::Rect, Ink, 0xE8E8E8, 1, 4, {6.5f, 10.5f, 3, 4}},
    {Stroke::Rect, Ink, 0xE8E8E8, 1, 4, {10.5f, 10.5f, 3, 4}},
};

// an arrow down into a line of C
constexpr PictureStroke kCStep[] = {
    {Stroke::Line, Blue, None, 2, 4, {8, 1, 8, 5}},
    {Stroke::Polygon, None, Blue, 0, 6, {4.5f, 4.5f, 11.5f, 4.5f, 8, 8.5f}},
    {Stroke::Rect, None, Ink, 0, 4, {1, 10, 14, 2}},
    {Stroke::Rect, None, Grey, 0, 4, {1, 13, 9, 2}},
};

// an arc over a line of C, down after it
constexpr PictureStroke kStepOver[] = {
    {Stroke::Arc, Blue, None, 2, 6, {8, 10, 5.5f, 6.5f, 180, -180}},
    {Stroke::Polygon, None, Blue, 0, 6, {10.5f, 9, 16, 9, 13.5f, 12.5f}},
    {Stroke::Rect, None, Ink, 0, 4, {5, 12, 6, 2}},
};

// One right-pointing triangle: six numbers give the three corners (4.5,2), (14,8) and (4.5,14).
constexpr PictureStroke kGo[] = {
    {Stroke::Polygon, DarkGreen, Green, 1, 6, {4.5f, 2, 14, 8, 4.5f, 14}},
};

// An octagon (sixteen numbers, eight corners) crossed by a paper-coloured bar 8 units wide and 2
// high at y 7.
constexpr PictureStroke kStop[] = {
    {Stroke::Polygon, DarkRed, Red, 1, 16, {5, 1.5f, 11, 1.5f, 14.5f, 5, 14.5f, 11, 11, 14.5f, 5, 14.5f, 1.5f, 11, 1.5f, 5}},
    {Stroke::Rect, None, Paper, 0, 4, {4, 7, 8, 2}},
};

// a root and two branches
constexpr PictureStroke kProject[] = {
    {Stroke::Line, Ink, None, 1, 4, {3.5f, 5.5f, 3.5f, 13}},
    {Stroke::Line, Ink, None, 1, 4, {3.5f, 8.5f, 7.5f, 8.5f}},
    {Stroke::Line, Ink, None, 1, 4, {3.5f, 13, 7.5f, 13}},
    {Stroke::Rect, 0x806020, 0xF0C860, 1, 4, {1.5f, 1.5f, 5, 4}},
    {Stroke::Rect, Steel, Sky, 1, 4, {7.5f, 6.5f, 7, 4}},
    {Stroke::Rect, Steel, Sky, 1, 4, {7.5f, 11.5f, 7, 3}},
};

// a console with its prompt
constexpr PictureStroke kCommand[] = {
    {Stroke::Rect, 0x303030, 0x202830, 1, 4, {1.5f, 2.5f, 13, 11}},
    {Stroke::Polyline, Paper, None, 1.2f, 6, {4.5f, 5.5f, 7, 8, 4.5f, 10.5f}},
    {Stroke::Line, Paper, None, 1, 4, {8, 10.5f, 12, 10.5f}},
};

// a page of addresses and mnemonics
constexpr PictureStroke kDisassembly[] = {
    {Stroke::Rect, Edge, Paper, 1, 4, {1.5f, 1.5f, 13, 13}},
    {Stroke::Rect, None, Grey, 0, 4, {3, 4, 3, 1}},
    {Stroke::Rect, None, Grey, 0, 4, {3, 7, 3, 1}},
    {Stroke::Rect, None, Grey, 0, 4, {3, 10, 3, 1}},
    {Stroke::Rect, None, Blue, 0, 4, {7, 4, 4, 1}},
    {Stroke::Rect, None, Blue, 0, 4, {7, 7, 6, 1}},
    {Stroke::Rect, None, Blue, 0, 4, {7, 10, 5, 1}},
};

// a grid of registers, one of them changed
constexpr PictureStroke kRegisters[] = {
    {Stroke::Rect, Ink, 0xF4F4F4, 1, 4, {1.5f, 1.5f, 13, 13}},
    {Stroke::Rect, None, 0x4080E0, 0, 4, {8, 6, 6, 3}},
    {Stroke::Line, Ink, None, 1, 4, {7.5f, 2, 7.5f, 14}},
    {Stroke::Line, Ink, None, 1, 4, {2, 5.5f, 14, 5.5f}},
    {Stroke::Line, Ink, None, 1, 4, {2, 9.5f, 14, 9.5f}},
};

// frames on frames
constexpr PictureStroke kStack[] = {
    {Stroke::Rect, Ink, 0xB0C4DE, 1, 4, {2.5f, 11.5f, 11, 3}},
    {Stroke::Rect, Ink, 0xC8D8EC, 1, 4, {2.5f, 7.5f, 11, 3}},
    {Stroke::Rect, Ink, 0xE0EAF6, 1, 4, {2.5f, 3.5f, 11, 3}},
};

// a variable between a function's braces
constexpr PictureStroke kLocals[] = {
    {Stroke::Polyline, Ink, None, 1, 12, {5.5f, 1.5f, 3.5f, 2.5f, 3.5f, 6.5f, 2, 8, 3.5f, 9.5f, 3.5f, 13.5f}},
    {Stroke::Line, Ink, None, 1, 4, {3.5f, 13.5f, 5.5f, 14.5f}},
    {Stroke::Polyline, Ink, None, 1, 12, {10.5f, 1.5f, 12.5f, 2.5f, 12.5f, 6.5f, 14, 8, 12.5f, 9.5f, 12.5f, 13.5f}},
    {Stroke::Line, Ink, None, 1, 4, {12.5f, 13.5f, 10.5f, 14.5f}},
    {Stroke::Line, Blue, None, 1.5f, 4, {6, 5.5f, 10, 10.5f}},
    {Stroke::Line, Blue, None, 1.5f, 4, {10, 5.5f, 6, 10.5f}},
};

// the whole world
constexpr PictureStroke kGlobals[] = {
    {Stroke::Ellipse, 0x2060A0, 0xD0E4F8, 1, 4, {8, 8, 6.5f, 6.5f}},
    {Stroke::Ellipse, 0x2060A0, None, 1, 4, {8, 8, 3, 6.5f}},
    {Stroke::Line, 0x2060A0, None, 1, 4, {1.5f, 7.5f, 14.5f, 7.5f}},
};

// an eye on a value
constexpr PictureStroke kMonitors[] = {
    {Stroke::Ellipse, Ink, Paper, 1, 4, {8, 8, 7, 4.5f}},
    {Stroke::Ellipse, None, Blue, 0, 4, {8, 8, 2.8f, 2.8f}},
    {Stroke::Ellipse, None, 0x000000, 0, 4, {8, 8, 1.2f, 1.2f}},
};

// a memory chip
constexpr PictureStroke kMemory[] = {
    {Stroke::Line, Grey, None, 1, 4, {1, 4.5f, 4, 4.5f}},
    {Stroke::Line, Grey, None, 1, 4, {1, 7.5f, 4, 7.5f}},
    {Stroke::Line, Grey, None, 1, 4, {1, 10.5f, 4, 10.5f}},
    {Stroke::Line, Grey, None, 1, 4, {12, 4.5f, 15, 4.5f}},
    {Stroke::Line, Grey, None, 1, 4, {12, 7.5f, 15, 7.5f}},
    {Stroke::Line, Grey, None, 1, 4, {12, 10.5f, 15, 10.5f}},
    {Stroke::Rect, None, 0x404040, 0, 4, {4, 2, 8, 12}},
    {Stroke::Ellipse, None, 0x909090, 0, 4, {8, 4, 1.2f, 1.2f}},
};

// a page of text (source and list windows)
constexpr PictureStroke kView[] = {
    {Stroke::Polygon, Edge, Paper, 1, 10, {2.5f, 1.5f, 10.5f, 1.5f, 13.5f, 4.5f, 13.5f, 14.5f, 2.5f, 14.5f}},
    {Stroke::Rect, None, Ink, 0, 4, {4, 5, 6, 1}},
    {Stroke::Rect, None, Ink, 0, 4, {4, 8, 8, 1}},
    {Stroke::Rect, None, Ink, 0, 4, {4, 11, 7, 1}},
};

// the program: a chip with its pins and a V on it
constexpr PictureStroke kProgram[] = {
    {Stroke::Rect, Steel, Sky, 1, 4, {3.5f, 2.5f, 9, 11}},
    {Stroke::Rect, None, Ink, 0, 4, {1, 4, 2, 1}},
    {Stroke::Rect, None, Ink, 0, 4, {1, 7, 2, 1}},
    {Stroke::Rect, None, Ink, 0, 4, {1, 10, 2, 1}},
    {Stroke::Rect, None, Ink, 0, 4, {13, 4, 2, 1}},
    {Stroke::Rect, None, Ink, 0, 4, {13, 7, 2, 1}},
    {Stroke::Rect, None, Ink, 0, 4, {13, 10, 2, 1}},
    {Stroke::Polyline, Blue, None, 1.5f, 6, {5.5f, 5, 8, 11, 10.5f, 5}},
};

// Pairs a lookup name with its stroke array; the span keeps the array's length, so picture() needs
// no separate count.
struct Named {
    // Compared exactly and case-sensitively against the name asked for.
    std::string_view name;
    // Views a constexpr array of this file, so the span stays valid for the whole run.
    std::span<const PictureStroke> strokes;
};
// Names ending in "map" are tool-bar bitmaps and those ending in "Icon" are window icons. If a
// name appeared twice, the first row would win.
constexpr Named kPictures[] = {
    {"CBREAKmap", kCodeBreak},    {"DBREAKmap", kDataBreak}, {"ISTEPmap", kInstructionStep},
    {"CSTEPmap", kCStep},         {"OSTEPmap", kStepOver},   {"GOmap", kGo},
    {"STOPmap", kStop},           {"PROJECTmap", kProject},  {"COMMANDmap", kCommand},
    {"DISAmap", kDisassembly},    {"REGSmap", kRegisters},   {"STACKmap", kStack},
    {"LOCSmap", kLocals},         {"GLOBSmap", kGlobals},    {"MONITmap", kMonitors},
    {"MEMORYmap", kMemory},       {"VIEWIcon", kView},       {"VEKIcon", kProgram},
};

}  // namespace

// Scans kPictures in order and returns the strokes of the first row whose name matches exactly.
std::span<const PictureStroke> picture(std::string_view name) {
    // The whole name must match: "GOmap" matches, but "GO" and "gomap" do not.
    for (const Named& p : kPictures)
        if (p.name == name) return p.strokes;
    // An empty span stands for an unknown name.
    return {};
}

}  // namespace vek::resources
