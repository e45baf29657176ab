// Menu, tool-bar, binding and help tables of the debugger.
#include "vek/resources/menus.h"

namespace vek::resources {

namespace {

using K = MenuKind;
// One-letter aliases for the kinds, so each table row fits its depth, kind, id and text columns on
// one line.
constexpr K P = K::Popup, I = K::Item, S = K::Separator;

// depth  kind  id     text
constexpr MenuRow kMainMenu[] = {
    {0, P, 19901, "&File"},
    {1, I, 101, "&Load (Code and Symbols)"},
    {1, I, 103, "Load and &Start"},
    {1, I, 104, "Load and Start &from..."},
    {1, I, 146, "Reload Se&gment..."},
    {1, S, 0, ""},
    {1, I, 131, "Load Sess&ion..."},
    {1, I, 132, "Sa&ve Session..."},
    {1, S, 0, ""},
    {1, I, 133, "Load La&yout..."},
    {1, I, 134, "Save Layo&ut..."},
    {1, S, 0, ""},
    {1, I, 130, "Application &Map"},
    {1, S, 0, ""},
    {1, I, 117, "E&xit"},
    {1, S, 0, ""},
    {0, P, 19902, "&Events"},
    {1, I, 621, "&Browse"},
    {1, S, 0, ""},
    {1, I, 805, "&Code Event..."},
    {1, I, 806, "&Data Event..."},
    {1, I, 807, "&Time Event..."},
    // (no complex event: nothing defines an editor for one, so neither the
    // menu nor the bindable commands offer it)
    {0, P, 19903, "&Browse"},
    {1, I, 620, "&File..."},
    {1, I, 622, "F&unction..."},
    {1, I, 625, "&Any Source"},
    {1, S, 0, ""},
    {1, I, 640, "File &List"},
    {1, I, 650, "Functio&n List"},
    {1, S, 0, ""},
    {1, P, 19935, "&Symbols"},
    {2, I, 670, "&Symbols"},
    {2, I, 671, "Sort by &Address"},
    {2, I, 672, "Sort by &Name"},
    {1, I, 626, "Application &Tree"},
    {1, S, 0, ""},
    {1, I, 360, "&Memory..."},
    {1, S, 0, ""},
    {1, P, 19905, "&Variables"},
    {2, I, 630, "in Current &Function"},
    {2, I, 631, "in Current F&ile"},
    {2, I, 632, "&Global List"},
    {2, S, 0, ""},
    {2, I, 382, "&Brief View"},
    {2, I, 383, "&Standard View"},
    {2, I, 384, "&Expanded View"},
    {1, P, 19906, "F&ormat"},
    {2, I, 633, "&Brief"},
    {2, I, 634, "&Standard"},
    {2, I, 635, "&Full"},
    {0, P, 19911, "&Debug"},
    {1, I, 201, "&Go"},
    {1, I, 202, "Go Ti&ll..."},
    {1, I, 207, "Go &from"},
    {1, I, 208, "Go from &Reset"},
    {1, I, 212, "Go To Function &Entry..."},
    {1, S, 0, ""},
    {1, I, 203, "&Step"},
    {1, I, 204, "Step &Instruction"},
    {1, I, 205, "Step &Over"},
    {1, I, 206, "Step &Until..."},
    {1, I, 213, "Step To Function E&ntry..."},
    {1, I, 210, "Ani&mate"},
    {1, S, 0, ""},
    {1, I, 107, "Rest&art"},
    {1, I, 209, "Rese&t"},
    {0, P, 19916, "&Setup"},
    {1, P, 19921, "Load &Options  (Code and Symbols)"},
    {2, I, 109, "&Code and Symbols"},
    {2, I, 110, "&Symbols Only"},
    {1, P, 19920, "&Fonts"},
    {2, I, 401, "&Source..."},
    {2, I, 402, "&Disassembly..."},
    {2, I, 403, "&Registers..."},
    {2, I, 404, "&Monitors..."},
    {2, I, 405, "S&tack..."},
    {2, I, 406, "&Commands..."},
    {2, I, 408, "M&emory..."},
    {2, I, 409, "&Browser..."},
    {2, S, 0, ""},
    {2, I, 407, "&All..."},
    {1, P, 19917, "&Colors"},
    {2, I, 411, "&Source..."},
    {2, I, 412, "&Disassembly..."},
    {2, I, 413, "&Instruction..."},
    {2, P, 19918, "&Events"},
    {3, I, 414, "&Active..."},
    {3, I, 415, "&Suspended..."},
    {2, I, 416, "&Memory..."},
    {2, P, 19919, "C&hroma Coding"},
    {3, I, 417, "C &Keyword..."},
    {3, I, 420, "C &Library function..."},
    {3, I, 421, "C &Comments..."},
    {3, I, 422, "&Mnemonics..."},
    {3, I, 423, "&Preprocessor..."},
    {3, I, 424, "&Defines..."},
    {3, I, 425, "&Typedefs..."},
    {3, I, 426, "&Search..."},
    {1, I, 440, "&Path..."},
    {1, I, 1310, "&Key Binding..."},
    {1, I, 111, "&Save Configuration"},
    {1, I, 112, "Save Configuration on E&xit"},
    {1, P, 19950, "Default &Int Format"},
    {2, I, 460, "&Decimal"},
    {2, I, 461, "&Octal"},
    {2, I, 462, "&Hexadecimal"},
    {2, I, 463, "&Binary"},
    {0, P, 19953, "&Target"},
    {1, I, 209, "&Reset"},
    {0, P, 19928, "Sh&ow"},
    {1, I, 300, "&Command"},
    {1, I, 301, "&Project Tree"},
    {1, I, 310, "&Registers"},
    {1, I, 320, "&Disassembly"},
    {1, I, 340, "&Monitors"},
    {1, I, 335, "&Locals"},
    {1, I, 336, "&Globals"},
    {1, I, 330, "&Stack"},
    {1, I, 360, "M&emory..."},
    {1, I, 390, "Status &Bar"},
    {1, S, 0, ""},
    {1, I, 10000, "S&yntax Coloring"},
    {1, P, 19951, "Source &Information"},
    {2, I, 10014, "&Address"},
    {2, P, 19952, "Code &Coverage"},
    {3, I, 10013, "&None"},
    {3, I, 10010, "&Iconic"},
    {3, I, 10011, "&Timing"},
    {3, I, 10012, "&Executions"},
    {0, P, 19922, "&Windows"},
    {1, I, 190, "&Cascade"},
    {1, I, 191, "&Horizontal Tile"},
    {1, I, 192, "&Vertical Tile"},
    {1, I, 193, "&Free"},
    {0, P, 19933, "E&xtensions"},
    {1, I, 1350, "Show &Available Extensions"},
    {1, I, 1351, "Show &Current Extensions"},
    {1, I, 1352, "Extensions &Path..."},
    {0, P, 19931, "&Help"},
    {1, I, 13001, "On &Vek"},
    {1, I, 13002, "On &C"},
    {1, I, 13003, "On C &Library"},
    {1, S, 0, ""},
    {1, I, 14000, "&Main Page"},
    {1, S, 0, ""},
    {1, I, 113, "&About..."},
};

// The Command window's strip, holding File Input and File Output. Its popup has id 0, which finds
// no help line: menuhelp skips the help table's closing {0, ""} row because that row's text is
// empty.
constexpr MenuRow kCmdMenu[] = {
    {0, P, 0, "&File"},
    {1, I, 139, "File &Input..."},
    {1, I, 140, "File &Output..."},
};

// "CSRC_MENU": the strip of every source window: search, print, and the
// window's own address and coverage columns (the popup's id is its help id).
constexpr MenuRow kSrcMenu[] = {
    {0, P, 0, "&Search"},
    {1, I, 127, "&Find..."},
    {1, I, 128, "Find &Next"},
    {1, I, 129, "&Cancel"},
    {0, P, 0, "S&how"},
    {1, I, 10014, "&Address"},
    {1, P, 19952, "&Code Coverage"},
    {2, I, 10013, "&None"},
    {2, I, 10010, "&Iconic"},
    {2, I, 10011, "&Timing"},
    {2, I, 10012, "&Executions"},
    {0, I, 121, "&Print"},
};

// "LBLPOPUP": a label's popup (its address as the value); the first entry
// is renamed after the label. A label has no update entries.
constexpr MenuRow kLblPopup[] = {
    {0, I, 960, "Address &of"},
    {0, P, 0, "&Evaluate as..."},
    {1, I, 961, "&Byte"},
    {1, I, 962, "&Word"},
    {1, I, 963, "&Long"},
    {0, P, 0, "&Monitor as..."},
    {1, I, 967, "&Byte"},
    {1, I, 968, "&Word"},
    {1, I, 969, "&Long"},
    {0, S, 0, ""},
    {0, I, 970, "Show &Code"},
    {0, I, 971, "Show &Data"},
    {0, S, 0, ""},
    {0, I, 972, "Set &Breakpoint"},
    {0, I, 973, "Set &Watchpoint"},
};

// "ASMPOPUP": a program symbol's popup; the first entry is renamed after
// the symbol.
constexpr MenuRow kAsmPopup[] = {
    {0, I, 920, "Address &of"},
    {0, P, 0, "&Evaluate as..."},
    {1, I, 921, "&Byte"},
    {1, I, 922, "&Word"},
    {1, I, 923, "&Long"},
    {0, P, 0, "&Update as..."},
    {1, I, 924, "&Byte"},
    {1, I, 925, "&Word"},
    {1, I, 926, "&Long"},
    {0, P, 0, "&Monitor as..."},
    {1, I, 927, "&Byte"},
    {1, I, 928, "&Word"},
    {1, I, 929, "&Long"},
    {0, S, 0, ""},
    {0, I, 930, "Show &Code"},
    {0, I, 931, "Show &Data"},
    {0, S, 0, ""},
    {0, I, 932, "Set &Breakpoint"},
    {0, I, 933, "Set &Watchpoint"},
};

// "FMTPOPUP": the display formats of the update dialogs' Format button.
constexpr MenuRow kFmtPopup[] = {
    {0, I, 710, "&Character"}, {0, I, 717, "&Binary"},      {0, I, 711, "&Octal"},  {0, I, 712, "&Decimal"},
    {0, I, 713, "&Unsigned"},  {0, I, 714, "&Hexadecimal"}, {0, I, 715, "&String"},
};

// id    picture       check
constexpr ToolRow kToolBar[] = {
    {0, "", false},
    {101, "", false},
    {0, "", false},
    {805, "CBREAKmap", false},
    {806, "DBREAKmap", false},
    {0, "", false},
    {204, "ISTEPmap", false},
    {0, "", false},
    {203, "CSTEPmap", false},
    {205, "OSTEPmap", false},
    {0, "", false},
    {201, "GOmap", false},
    {1, "STOPmap", false},
    {0, "", false},
    {301, "PROJECTmap", true},
    {300, "COMMANDmap", true},
    {0, "", false},
    {320, "DISAmap", true},
    {310, "REGSmap", true},
    {330, "STACKmap", true},
    {0, "", false},
    {335, "LOCSmap", true},
    {336, "GLOBSmap", true},
    {340, "MONITmap", true},
    {0, "", false},
    {360, "MEMORYmap", false},
};

// An id paired with a line of text. Both the tooltip table and the help table use this type, and
// lookups compare the id only.
struct TipRow {
    int32_t id;
    const char* text;
};
// Tool-bar tooltips by command id, one row per id. tooltip scans the rows in order, so a row
// serves any caller that asks for its id, with or without a button.
constexpr TipRow kTips[] = {
    {1, "Stop Execution"},
    {101, "Load File"},
    {201, "Go"},
    {203, "C Step"},
    {204, "Assembler Step"},
    {205, "Step Over"},
    {211, "Assembler Step Interrupts Masked"},
    {216, "C Step Interrupts Masked"},
    {300, "Toggle Command Window"},
    {301, "Toggle Project Window"},
    {310, "Toggle Registers Window"},
    {320, "Toggle Disassembly Window"},
    {330, "Toggle Stack Window"},
    {335, "Toggle Locals Window"},
    {336, "Toggle Globals Window"},
    {340, "Toggle Monitor Window"},
    {360, "Memory Window"},
    {805, "Set Breakpoint"},
    {806, "Set Data Breakpoint"},
    {1200, "Toggle Terminal Window"},
};

// (only what runs when its key is pressed: complex events and a function
// chronology have no command here, so they are not offered)
constexpr BindableRow kBindables[] = {
    {130, "Application Map"},
    {621, "Browse Breakpoints"},
    {640, "Browse Files in Program"},
    {650, "Browse Functions in Program"},
    {360, "Browse Memory (Code or Data)"},
    {625, "Browse Sources"},
    {414, "Change Color for Active Breakpoints"},
    {415, "Change Color for Suspended Breakpoints"},
    {412, "Change Color for Assembler Highlight"},
    {413, "Change Color for Current Machine Instruction"},
    {416, "Change Color for Memory Highlight"},
    {411, "Change Color for Current C Instruction"},
    {421, "Change Color for C Comments"},
    {417, "Change Color for C Keywords"},
    {420, "Change Color for C Library Functions"},
    {422, "Change Color for Mnemonics (disassembly)"},
    {423, "Change Color for Preprocessor Directives"},
    {407, "Change all Fonts"},
    {409, "Change Font for Browser Windows"},
    {406, "Change Font for Command Window"},
    {402, "Change Font for disassembly Window"},
    {408, "Change Font for memory Windows"},
    {404, "Change Font for Monitor Window"},
    {403, "Change Font for Register Window"},
    {401, "Change Font for Source Windows"},
    {405, "Change Font for Stack Window"},
    {360, "Create Memory Window"},
    {620, "Display Source for Selected File"},
    {622, "Display Source for Selected Function"},
    {117, "Exit Vek"},
    {201, "Go. Resume Execution"},
    {212, "Go To Function Entry"},
    {202, "Go Until a Condition is Met"},
    {208, "Go from Reset"},
    {13001, "Help on VEK Usage"},
    {13002, "Help on C Language"},
    {13003, "Help on C Library"},
    {101, "Load File"},
    {103, "Load Program and Start Execution"},
    {133, "Load Layout"},
    {131, "Load Session"},
    {440, "Modify Path for Source Files"},
    {146, "Reload Segment"},
    {209, "Reset Target"},
    {107, "Restart"},
    {134, "Save Layout"},
    {132, "Save Session"},
    {1010, "Select File Performance Analysis"},
    {1001, "Show Performance Analysis"},
    {630, "Show Variables in Current Function"},
    {631, "Show Variables in Current File"},
    {632, "Show all Variables"},
    {382, "Show Variables in Brief Format"},
    {384, "Show Variables in Expanded Format"},
    {633, "Show Variables with Storage Class and Type"},
    {634, "Show Variables with Storage Class, Type and Value"},
    {635, "Show Variables with Storage Class, Type, Address and Value"},
    {203, "Step one C Instruction"},
    {204, "Step one Machine Instruction"},
    {205, "Step Over a C Function Call"},
    {206, "Step Until a Condition is Met"},
    {1002, "Zero Performance Analysis Data"},
};

// Searched from the top: the first row with the id wins.
constexpr TipRow kHelp[] = {
    {101, " Load Program "},
    {146, " Reload Segment "},
    {130, " Browse Application Map "},
    {133, " Load Layout from file "},
    {134, " Save Layout in file "},
    {131, " Load Session "},
    {132, " Save Session "},
    {107, " Restart Program without Reloading "},
    {108, " Setup load Options (Code, Symbols, ...)"},
    {109, " Load Code And Symbols "},
    {110, " Load Symbols Only "},
    {113, " About Vek "},
    {112, " Save Configuration on Exit "},
    {111, " Save Configuration Now "},
    {117, " Exit Vek "},
    {621, " Browse Events "},
    {805, " Edit a Code Event "},
    {806, " Edit a Data Event "},
    {807, " Edit a Time Event "},
    {640, " Browse Files in Program "},
    {650, " Browse Functions in Program "},
    {360, " Browse Memory (Code or Data) "},
    {620, " Display Source for Selected File "},
    {622, " Display Source for Selected Function "},
    {626, " Browse Application "},
    {625, " Browse Sources "},
    {630, " Show Variables in Current Function "},
    {631, " Show Variables in Current File "},
    {632, " Show all Variables "},
    {633, " Show Variables with Storage Class and Type "},
    {634, " Show Variables with Storage Class, Type and Value "},
    {635, " Show Variables with Storage Class, Type, Address and Value "},
    {671, " Show Symbols by Value "},
    {672, " Show Symbols by Value "},
    {670, " Show Symbols for Selection "},
    {203, " Step one High Level Instruction "},
    {210, " Step Program Forever"},
    {211, " Step one Machine Instruction Interrupts Masked"},
    {204, " Step one Machine Instruction "},
    {213, " Step To Function Entry "},
    {212, " Go To Function Entry "},
    {205, " Step Over a C Function Call "},
    {206, " Step Until a Condition is Met "},
    {201, " Go. Resume Execution "},
    {202, " Go Until a Condition is Met "},
    {207, " Go from "},
    {208, " Go from Reset "},
    {463, "Set Binary Format "},
    {461, "Set Octal Format "},
    {460, "Set Decimal Format "},
    {462, "Set Hexadecimal Format "},
    {209, " Reset Target "},
    {414, " Change Color for Active Event "},
    {415, " Change Color for Suspended Event "},
    {412, " Change Color for Assembler Highlight "},
    {413, " Change Color for Current Machine Instruction "},
    {416, " Change Color for Memory Highlight "},
    {411, " Change Color for Current C Instruction "},
    {421, " Change Color for C Comments "},
    {417, " Change Color for C Keywords "},
    {420, " Change Color for C Library Functions "},
    {422, " Change Color for Mnemonics (disassembly) "},
    {423, " Change Color for Preprocessor Directives "},
    {407, " Change all Fonts "},
    {409, " Change Font for Browser Windows"},
    {406, " Change Font for Command Window"},
    {402, " Change Font for disassembly Window "},
    {408, " Change Font for memory Windows "},
    {404, " Change Font for Monitor Window "},
    {403, " Change Font for Register Window "},
    {401, " Change Font for Source Windows "},
    {405, " Change Font for Stack Window "},
    {1310, " Update Key Bindings "},
    {440, " Modify Path for Source Files "},
    {1, " Stop Program Execution "},
    {1010, " Select File Performance Analysis "},
    {1001, " Show Performance Analysis "},
    {1002, " Zero Performance Analysis Data "},
    {300, " Toggle Command Window "},
    {1200, " Toggle Terminal Window "},
    {320, " Toggle Disassembly Window "},
    {360, " Create Memory Window "},
    {310, " Toggle Register Window "},
    {340, " Toggle Monitor Window "},
    {330, " Toggle Stack Window "},
    {390, " Toggle Status Window "},
    {392, " Toggle Button Ribbon "},
    {382, " Show Variables in Brief Format "},
    {384, " Show Variables in Expanded Format "},
    {10000, " Toggle Chroma Coding "},
    {10014, " Add Address Information to Source Display "},
    {10013, " Remove Code Coverage Display "},
    {10010, " Add Code Coverage Display as Icon "},
    {10012, " Add Code Coverage Display (Execs) "},
    {10011, " Add Code Coverage Display (Timing)"},
    {13001, " Get Help on VEK Usage "},
    {193, " Position Windows Freely "},
    {190, " Cascade Windows "},
    {191, " Horizontal Windows Tiling"},
    {192, " Vertical Windows Tiling"},
    {13002, " Get Help on C Language "},
    {13003, " Get Help on C Library "},
    {19901, " File Menu "},
    {19902, " Handle Events "},
    {19903, " Browse Various Objects "},
    {19904, " Browse Sources in Program "},
    {19905, " Browse Variables in Various Formats "},
    {19906, " Define Format for Variable Browser "},
    {19911, " Debug Program "},
    {19916, " Set Up Various Options "},
    {19950, " Set Default Int Format for Display "},
    {19917, " Set Colors "},
    {19921, " Set Load Option (Code/Symbols) "},
    {19918, " Set Colors for Breakpoint Highlight "},
    {19919, " Set Colors for Chroma Coding "},
    {19920, " Set Fonts "},
    {19922, " Set Main Window Layout "},
    {19928, " View Windows "},
    {19930, " Show Variables "},
    {19951, " Select Information Added to Source Display "},
    {19952, " Select Coverage Info Format in Source Display "},
    {19935, " Browse Symbol List "},
    {19933, " Tools Interface"},
    {19931, " Help functions "},
    {214, " Start Data Refresh "},
    {215, " Set Frequency for Data Refresh "},
    {19953, " Target Specific Options"},
    {19954, " Vek Web Page "},
    {14000, " Vek Web Page "},
    {0, ""},
};

// File and Debug as wholes; Setup's Default Int Format and Load Options
// popups; Events' Code and Data Event; Browse's Memory and Variables;
// Show's Registers, Disassembly and Stack.
constexpr MenuPlace kRunningGreys[] = {
    {DebugMenu, -1}, {FileMenu, -1}, {SetupMenu, 7}, {SetupMenu, 0}, {EventsMenu, 2}, {EventsMenu, 3},
    {BrowseMenu, 10}, {BrowseMenu, 12}, {ShowMenu, 2}, {ShowMenu, 3}, {ShowMenu, 7},
};

// Evaluate, Monitor, Update.
constexpr int32_t kRunningVarPopup[] = {901, 902, 906};

}  // namespace

// The span views a static table and stays valid for the whole run. Entries count the depth-1 rows
// of kMainMenu from 0, separators included: Events' 2 is Code Event (after Browse and a
// separator), Browse's 12 is Variables, and Setup's 7 is Default Int Format. An entry of -1 stands
// for the menu as a whole.
std::span<const MenuPlace> runninggreys() { return kRunningGreys; }
// These are the variable popup's Evaluate, Monitor and Update ids, which popupenabled turns off
// while the target runs.
std::span<const int32_t> runningvarpopup() { return kRunningVarPopup; }

// The checks run in order. Without line records, Browse and Show as whole menus (entry below 0)
// are off whether or not the target runs; their single entries pass that test. When stopped,
// everything else is on. While running, the ShowCommandPlace place follows cmdopen, and any place
// in kRunningGreys is off. Example: {ShowMenu, 2}, Registers, is on when stopped and off while
// running.
bool MenuState::enabled(MenuPlace place) const {
    if (!haslines && place.entry < 0 && (place.menu == BrowseMenu || place.menu == ShowMenu)) return false;
    // Once the target is stopped, every place is on apart from the whole Browse and Show menus
    // refused just above.
    if (!running) return true;
    // Compared on menu and entry alike. While running, this place's state comes from cmdopen
    // alone, decided before the grey list is read, even if the place were also listed there.
    if (place.menu == ShowCommandPlace.menu && place.entry == ShowCommandPlace.entry) return cmdopen;
    // The match must be exact. {DebugMenu, -1} turns off a query for the Debug menu with entry -1,
    // but a query for one of its entries falls through to true unless that entry is listed itself.
    for (const MenuPlace& p : kRunningGreys)
        if (p.menu == place.menu && p.entry == place.entry) return false;
    return true;
}

// Only the three ids of kRunningVarPopup are turned off, and only while running. Other ids, such
// as the label popup's 961 or 972, stay on.
bool MenuState::popupenabled(int32_t id) const {
    // When stopped, every popup entry is on.
    if (!running) return true;
    for (int32_t each : kRunningVarPopup)
        if (each == id) return false;
    return true;
}

// These spans view the static menu tables. Each row gives depth, kind, id and text, and a popup's
// rows follow it one depth deeper.
std::span<const MenuRow> mainmenu() { return kMainMenu; }
std::span<const MenuRow> cmdmenu() { return kCmdMenu; }
// The strip shared by source windows. Its Show rows repeat the main menu's Source Information ids
// (10010 to 10014). Its Code Coverage popup keeps 19952, which has a help line, while its other
// popups carry 0.
std::span<const MenuRow> srcmenu() { return kSrcMenu; }
std::span<const MenuRow> lblpopup() { return kLblPopup; }
// The symbol popup differs from the label popup by its Update as... popup and by its ids, 920 to
// 933 against 960 to 973.
std::span<const MenuRow> asmpopup() { return kAsmPopup; }
// The rows are in display order, not id order: Binary, 717, comes second.
std::span<const MenuRow> fmtpopup() { return kFmtPopup; }

// Turns an id of the Format popup into its display letter: 714, Hexadecimal, gives 'x'; 717,
// Binary, gives 'b'; and 715, String, gives an upper-case 'S'.
char fmtletter(int32_t id) {
    switch (id) {
    case 710: return 'c';
    case 717: return 'b';
    case 711: return 'o';
    case 712: return 'd';
    case 713: return 'u';
    case 714: return 'x';
    case 715: return 'S';
    // Any other id, 0 included, gives the NUL character, which a caller can test as false.
    default: return 0;
    }
}
// The tool bar in display order. An id of 0 marks a spacer. check is true for the window toggles
// from 301 to 340 and false for commands such as Go (201) and Memory (360).
std::span<const ToolRow> toolbar() { return kToolBar; }
// The commands offered for key binding, in table order. Id 360 appears twice, as "Browse Memory
// (Code or Data)" and as "Create Memory Window".
std::span<const BindableRow> bindables() { return kBindables; }

// A linear search in which the first row with the id wins. An id absent from kTips, 0 included,
// gives nullptr rather than an empty string; usehelp then falls back to the help line.
const char* tooltip(int32_t id) {
    for (const TipRow& row : kTips)
        if (row.id == id) return row.text;
    return nullptr;
}

// A linear search from the top in which the first row with the id and non-empty text wins, so 360
// gives " Browse Memory (Code or Data) " and never " Create Memory Window ". The closing {0, ""}
// row never matches, so menuhelp(0) is nullptr, as is any unlisted id such as 103. Texts keep
// their padding blanks, which usehelp trims.
const char* menuhelp(int32_t id) {
    for (const TipRow& row : kHelp)
        if (row.id == id && row.text[0]) return row.text;
    return nullptr;
}

}  // namespace vek::resources
