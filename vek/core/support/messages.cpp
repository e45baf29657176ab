// List blocks, the numbered message table and the message boxes.
//
// The message table is data: one row per id, in id order. Numbers that have
// no row (47, 48, 50, ...) read as " **** Err <id> ****", so an error code
// can always be shown. Boxes join their pieces into one bounded text and go
// to the window host; errorbox gives way to an extension that is capturing a
// command's output and keeps the text instead.
#include "vek/core/support/messages.h"

#include <cstdlib>
#include <cstring>

#include "vek/core/support/output.h"
#include "vek/core/support/text.h"

namespace vek {

namespace {

// id | text (the system's own words, misspellings included)
struct MessageRow {
    // The id a caller asks msgtext for; ids absent from the table fall through to the numbered
    // fallback.
    int32_t id;
    const char* text;
};
// msgtext scans this table from the top and takes the first row whose id matches, so a duplicated
// id would never show its later row.
constexpr MessageRow kMessages[] = {
    {1, "SOURCE DEBUGGER FOR"},
    {2, "are you sure ?"},
    {3, "no debug symbol table"},
    {4, "reserved message"},
    {5, "can't open: "},
    {6, "***** absolute *****"},
    {7, "bad processor or relocatable"},
    {8, "read error"},
    {9, "memory file overflow"},
    {10, "write error"},
    {11, "unknown command"},
    {12, "zero divide"},
    {13, "syntax error"},
    {14, "name too long"},
    {15, "symbol not found"},
    {16, "unknown register"},
    {17, "illegal instruction"},
    {18, "***** breakpoint"},
    {19, "seek error"},
    {20, "incorrect symbol name"},
    {21, "incomplete instruction"},
    {22, "cannot redirect"},
    {23, "offset too large"},
    {24, "incompatible registers"},
    {25, "value too large"},
    {26, "incorrect index register"},
    {27, "incorrect addressing mode"},
    {28, "incompatible addressing mode"},
    {29, "incorrect size modifier"},
    {30, "stack overflow"},
    {31, "address out of bounds"},
    {32, "incorrect argument"},
    {33, "too many arguments"},
    {34, "string too long"},
    {35, "command not supported"},
    {36, "log file already opened"},
    {37, "cannot create file"},
    {38, "Loading debug symbols"},
    {39, "L"},
    {40, "C source display /on/off/not available/"},
    {41, "source line not found"},
    {42, "Loading user program"},
    {43, "Startup file: "},
    {44, "missing input file name "},
    {45, "no C source defined"},
    {46, "no frame defined"},
    {49, "Enter a command: "},
    {51, "internal error"},
    {52, "incorrect variable"},
    {53, "not an addressable variable"},
    {54, "variable can't be accessed"},
    {55, "illegal type"},
    {56, "unknown field"},
    {57, "illegal operator"},
    {58, "illegal extension for command"},
    {59, "illegal breakpoint"},
    {60, "incorrect function name"},
    {61, "expression not updatable"},
    {62, "first C line at"},
    {63, "entry point at"},
    {64, "invalid entry point"},
    {65, "monitor already declared"},
    {66, "monitor not found"},
    {67, "incorrect function"},
    {68, "missing "},
    {69, " on line: cannot remove"},
    {70, " modified"},
    {71, "breakpoint already set"},
    {72, "any line"},
    {73, "breakpoint not found"},
    {74, "no breakpoint"},
    {75, "file not found"},
    {76, "function not found"},
    {77, "line not found"},
    {78, "Functions in file"},
    {79, " Can't access the emulator, strike any key to continue"},
    {80, "Set up the emulator and strike \\ when ready"},
    {81, "WARNING !!! Leaving entry function. "},
    {82, "Enter EXIT to return to RURA"},
    {83, "Strike any key to continue..."},
    {84, "WARNING !!! Timeout on emulator link"},
    {85, "no code at that location"},
    {86, "function in stack frame"},
    {87, "Transparent Mode Not Available. Strike any key to continue."},
    {88, "at address "},
    {89, " Can't communicate with the monitor, strike any key to exit."},
    {90, "Illegal port: "},
    {91, "Illegal speed: "},
    {92, "Can't communicate with the emulator"},
    {93, "Illegal address: "},
    {94, " Loading emulator code"},
    {95, " calls"},
    {96, " Communication port:"},
    {97, "assertion not found "},
    {98, "function has too complex return type or arguments"},
    {99, " illegal term "},
    {100, "ambiguous variable name"},
    {101, "unknown struct, union or enum tag"},
};

// Every msgtext result is copied into this one buffer, which strjoin bounds by its size, so each
// call overwrites the text the previous call returned.
constexpr size_t kMsgBufferSize = 255;
// A box's text is capped at this many bytes. For example, pieces of 32760 and 20 bytes keep only 7
// bytes of the second.
constexpr size_t kMaxBoxText = 32767;
char msgbuffer[kMsgBufferSize];

// Shared with the output code through errorkeeping(): whether an extension is capturing, and the
// last error text kept for it.
ErrorKeeping keeping;

// Pieces are appended in order until the cap; the last piece that fits is cut short, and the
// remaining pieces are skipped.
std::string joinpieces(Pieces pieces) {
    std::string text;
    for (std::string_view piece : pieces) {
        if (text.size() >= kMaxBoxText) break;
        text.append(piece.substr(0, kMaxBoxText - text.size()));
    }
    return text;
}

// Every box in this file goes through here, so the text cap applies to all of them; the window
// host's answer is handed back unchanged.
platform::BoxAnswer showbox(platform::WindowHandle owner, const char* caption, Pieces pieces,
                            platform::BoxIcon icon, platform::BoxButtons buttons, bool foreground) {
    platform::BoxRequest box;
    box.owner = owner;
    box.caption = caption;
    box.text = joinpieces(pieces);
    box.icon = icon;
    box.buttons = buttons;
    box.foreground = foreground;
    return platform::windowhost().messagebox(box);
}

}  // namespace

// The block is zeroed and at least one pointer wide, because its first word holds link, which
// chains blocks into a list. A request for 2 bytes still gets sizeof(void*). Allocation failure
// goes to fatal rather than returning null.
void* allocnode(size_t size, void* link) {
    void* block = std::calloc(1, size < sizeof(void*) ? sizeof(void*) : size);
    if (block == nullptr) fatal("no memory");
    *static_cast<void**>(block) = link;
    return block;
}

// Returns value so that a caller can free a node and yield a result in one expression.
void* freenode(void* block, void* value) {
    std::free(block);
    return value;
}

// For an id with no row, such as 47, the result is " **** Err 47 ****", built from the id in
// decimal.
const char* msgtext(int32_t id) {
    for (const MessageRow& row : kMessages) {
        if (row.id == id) {
            strjoin(msgbuffer, sizeof msgbuffer, {row.text});
            return msgbuffer;
        }
    }
    char number[16];
    int32_t n = numtext(number, static_cast<uint32_t>(id), 10);
    strjoin(msgbuffer, sizeof msgbuffer, {" **** Err ", std::string_view(number, static_cast<size_t>(n)), " ****"});
    return msgbuffer;
}

// Always returns 1. The message goes through puterror, so it is counted among the errors and takes
// that function's route: a "#error: " line or the Error box.
int errmsg(int32_t id) {
    puterror({msgtext(id)});
    return 1;
}

ErrorKeeping& errorkeeping() { return keeping; }

// There are three routes, checked in order. A notice during a capture becomes ordinary output. A
// real error during a capture replaces any kept text and sets kept. Otherwise a foreground Error
// box opens with no owner window.
void errorbox(Pieces pieces) {
    // what fails nothing is output to an extension that captures it
    if (keeping.capturing && outstate().notice) {
        std::string line = joinpieces(pieces);
        // A line feed is added only when the joined text lacks one, so an empty error still yields
        // one line.
        if (line.empty() || line.back() != '\n') line += '\n';
        writeout(line);
        return;
    }
    if (keeping.capturing) {
        keeping.text = joinpieces(pieces);
        keeping.kept = true;
        return;
    }
    showbox(nullptr, "Error", pieces, platform::BoxIcon::Warning, platform::BoxButtons::Ok, true);
}

// Unlike errorbox, this ignores capturing: the box always opens, owned by the given window and not
// brought to the foreground.
void errorboxw(platform::WindowHandle owner, Pieces pieces) {
    showbox(owner, "Error", pieces, platform::BoxIcon::Warning, platform::BoxButtons::Ok, false);
}

void warningbox(Pieces pieces) {
    showbox(nullptr, "Warning", pieces, platform::BoxIcon::Warning, platform::BoxButtons::Ok, false);
}

void infobox(Pieces pieces) {
    showbox(nullptr, "Info", pieces, platform::BoxIcon::Information, platform::BoxButtons::Ok, false);
}

// Yes gives 1; No, or any other answer the host returns, gives 0.
int askerrorbox(Pieces pieces) {
    return showbox(nullptr, "Error", pieces, platform::BoxIcon::Warning, platform::BoxButtons::YesNo, false) ==
                   platform::BoxAnswer::Yes
               ? 1
               : 0;
}

void beep() { platform::windowhost().beep(); }

// A null caption shows as empty. A nonzero iconflag gives the Information icon, and a nonzero
// secondbutton asks for OkMore buttons.
int MyMultMessShow(platform::WindowHandle owner, int iconflag, int secondbutton, const char* caption,
                   Pieces pieces) {
    platform::BoxAnswer answer =
        showbox(owner, caption ? caption : "", pieces,
                iconflag ? platform::BoxIcon::Information : platform::BoxIcon::None,
                secondbutton ? platform::BoxButtons::OkMore : platform::BoxButtons::Ok, false);
    // Ok or Yes gives 0. Any other answer, including the second button of OkMore, gives 1.
    return answer == platform::BoxAnswer::Ok || answer == platform::BoxAnswer::Yes ? 0 : 1;
}

void initmbox() {}
void endmbox() {}

// Splits text at each line feed into lines of colour runs, and always returns at least one line. A
// trailing line feed leaves an empty last line. The colour carries over from line to line. For
// example, "A", byte 0x01, byte 5, "B" gives one line with runs {0,"A"} and {5,"B"}.
std::vector<BoxLine> mboxlines(std::string_view text) {
    constexpr int kDefaultColour = 0;
    constexpr unsigned char kColour = 0x01, kTagFirst = 19, kTagLast = 22, kLastColour = 18;
    std::vector<BoxLine> lines(1);
    int colour = kDefaultColour;
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            lines.emplace_back();
            continue;
        }
        // Byte 0x01 and bytes 19 to 22 each consume the byte after them, and neither byte is
        // shown. If one of these bytes comes last, the loop ends there.
        if (c == kColour || (c >= kTagFirst && c <= kTagLast)) {
            if (++i >= text.size()) break;
            if (c == kColour) {
                auto index = static_cast<unsigned char>(text[i]);
                // A colour index above 18 falls back to colour 1.
                colour = index > kLastColour ? 1 : index;
            }
            continue;
        }
        auto& runs = lines.back().runs;
        if (runs.empty() || runs.back().colour != colour) runs.push_back({colour, {}});
        runs.back().text += static_cast<char>(c);
    }
    return lines;
}

// Only shown characters count toward width, since control bytes never reach a run. Each byte is
// one character width.
BoxLayout mboxlayout(std::string_view text, int iconflag, int secondbutton, const BoxMetrics& m) {
    size_t widest = 0;
    std::vector<BoxLine> lines = mboxlines(text);
    for (const BoxLine& line : lines) {
        size_t n = 0;
        for (const ColourRun& run : line.runs) n += run.text.size();
        if (n > widest) widest = n;
    }
    BoxLayout box;
    int drops = static_cast<int>(lines.size()) - 1;  // one line height per line feed
    // With widest 10, charwidth 8 and borderwidth 3, the width is 80 + 6 + 40 = 126. A
    // templatewidth of 200 then raises it to 200.
    box.width = static_cast<int>(widest) * m.charwidth + 2 * m.borderwidth + 40;
    if (iconflag) box.width += m.iconwidth + 20;
    if (box.width < m.templatewidth) box.width = m.templatewidth;
    box.buttondrop = drops * m.lineheight;
    box.height = m.templateheight + box.buttondrop;
    if (secondbutton) {
        // With width 200 and buttonwidth 60, the first button goes at 80/3 - 5 = 21 and the second
        // at 80/6 + 100 - 5 = 108, using integer division.
        box.button500x = (box.width - 2 * m.buttonwidth) / 3 - 5;
        box.button502x = (box.width - 2 * m.buttonwidth) / 6 + box.width / 2 - 5;
    } else {
        // A single button is centred and shifted 5 left: with width 200 and buttonwidth 60 it sits
        // at 65.
        box.button500x = (box.width - m.buttonwidth) / 2 - 5;
    }
    return box;
}

}  // namespace vek
