// The help text "On Vek" (see help.h): the commands, windows and keys
// written here, the menus, tool bar and bindable commands taken from their
// tables.
#include "vek/resources/help.h"

#include <string>

#include "vek/resources/menus.h"

namespace vek::resources {

namespace {

// The commands of the Command window and of command files.
constexpr HelpRow kCommands[] = {
    {"go, g [count | location]", "Runs the program until an event, the end, the location (go main.c:12, go @0x1000, go _main) or the time point (the program's .btime; u $time = 0 passes it)."},
    {"step, s [count | location]", "Steps one source line, into called functions; with a location (step main.c:30, step f():12, step @0x1234) steps until it is reached, at most 32000 steps."},
    {"istep, si [count | location]", "Steps one machine instruction; with a location, until it is reached."},
    {"ostep, so [count | location]", "Steps one source line over called functions; with a location, until it is reached."},
    {"finish [count | location]", "Runs until the current function returns."},
    {"tgo, tigo [count | location]", "Runs while tracing the source lines or the instructions."},
    {"break, b [/C:n] [/I] [/E] [/A] [/S] location [{commands}]", "Sets a breakpoint: a line, an address, a function's entry (break main()) or a variable's change. A go in its commands passes it: break n {if (n < 3) go} stops once n is 3 or more; a go to a place stops at the next arrival there, at once where the run stands at the place before its first instruction ran. A variable is the one C's scope gives the name at the current frame: break cnt in two files' functions, or break r at two depths of a recursion, makes two events."},
    {"watch, w location", "Sets a watchpoint: the run reports the location and goes on."},
    {"dbreak, db /T:R|W|A variable [{commands}]", "Stops at each read, write or access of the variable; a go in its commands passes it, as in break's. A double is stored as two words: a write of one stops twice, the first time showing its new high word beside the old low one, and /C:n counts the halves. A bit-field stops at a write of any field of its word."},
    {"dwatch, dw /T:R|W|A variable", "Reports each read, write or access of the variable."},
    {"delete, del [/M] number | * | location | variable, ...", "Deletes events by number, all of them (*), those of a line, function or address, or the data events (break, watch, dbreak, dwatch) of the variable the name means at the current frame, however the event names it (b.c:cnt as cnt): an event on another file's cnt, or another call's r, stays. With /M the monitors by their text. With nothing after it, nothing is deleted."},
    {"activ, a, deact function", "Lets stepping enter a function, or step over it."},
    {"monit [/x] expression", "Adds an expression to the Monitors window."},
    {"x, eval [/Q] [/F:B|W|L] expression", "Shows the value of an expression or variable; an array of char as its text, as gdb shows one (\"abc\", '\\000' <repeats 17 times>), with /c as characters. A floating value becomes an integer (a cast, a display letter) as the compiled program converts it; a cast may name an enumeration (x (enum color)1); a floating division by zero gives an infinity. A dot variable (.v) is the program's own symbol of that name (.btime) when it has one, else vek's."},
    {"updat, update, u variable = value", "Gives a variable a new value (an integer from a floating value as the compiled program converts it). A register, counter or dot variable needs no line records (u $time = 0, u .btime = 50). A float or double takes nan, inf and -inf (u f = nan)."},
    {"move /u|d|t|b", "Moves the current frame up, down, to the top or to the bottom."},
    {"frame", "Lists the line where each caller waits (nothing when the stop is in main)."},
    {"stack, wstack", "Lists the active calls; wstack opens the Stack window."},
    {"regs, r, wregs", "Shows the registers; wregs opens the Registers window."},
    {"vars, v", "Opens a browser of the current function's variables (in the windows; nothing with -c)."},
    {"files, funcs [/v]", "Lists the source files or the functions."},
    {"print [/a] [/p] file:line[:line]", "Lists source lines with their code and counts."},
    {"perf [/z]", "Shows (or zeroes) the performance analysis."},
    {"load, l [/O:address] file", "Loads a program file."},
    {"zero [/e] [/m] [/r]", "Restarts the program without loading it again (/r: from reset)."},
    {"reset", "Resets the target."},
    {"session [/l] file, layout [/l] file", "Writes (or with /l reads) a session or a window layout."},
    {"path \"dir|dir\"", "Sets the source search path."},
    {"record file, input file, output file", "Records the commands typed, runs a command file, sends the output to a file."},
    {"write [/e] [/m] [/f] file", "Writes the events (/e), the monitors (/m) and the user commands (/f, of which vek keeps none) as a command file; with no option all of them."},
    {"dump [/b|/w|/l] [/a] start, count", "Shows memory."},
    {"fill [/w] [/v] [/r] start end value", "Fills memory with a value."},
    {"mm /l address value", "Modifies memory."},
    {"mess \"format\" values", "Prints a formatted message."},
    {"fopen, fclose, fread, fwrite, rewind, remove", "Host files for command files."},
    {"pause ms", "Waits."},
    {"sys command", "Runs a host command."},
    {"cmdwin, disa, m, maximize, minimize", "Opens or arranges windows."},
    {"if, while, do, { ... }", "Statements around commands in command files."},
    {"rem, *", "A comment."},
    {"quit", "Ends vek."},
    {"internals [off], status, stop", "With internals on: whether the target runs, and a stop request."},
};

// The windows of the Show and Browse menus.
constexpr HelpRow kWindows[] = {
    {"Source", "The program's source at the stop. A double click on a line number sets or removes a breakpoint; a right press on a word opens its popup (Evaluate, Monitor, Info, Update, breaks). Its menu, as every source window's: Search (Find, Find Next, Cancel), Show (the window's own Address or Code Coverage column), Print."},
    {"Disassembly", "The instructions around the program counter; the current instruction and source line are highlighted. A click on an address sets a breakpoint; a right press on a symbol opens its popup. Its menu: Dump (the Memory Code Dump dialog, From and To preset to the first and last line shown)."},
    {"Registers", "The registers, the instructions run and the cycles of the last step or run and in all. A double click on a value edits it in place; on a name opens its update dialog."},
    {"Stack", "The active calls; a double click shows a call's source."},
    {"Locals, Globals", "The variables of the current function, and the program's global variables, as trees."},
    {"Monitors", "The expressions added by monit or the popups, updated at each stop."},
    {"Memory", "Code or data at an address; data values are edited in place. Its menu: Address, Format, Dump, Fill, S-Records."},
    {"Command", "Command lines and their output; File Input and File Output run or record command files."},
    {"Project Tree", "The program's files, functions and variables; a double click on a function shows its definition, on a variable monitors it."},
    {"Browsers", "Files, functions, symbols, events and variables in lists (Browse menu)."},
    {"Update dialogs", "Ok on the text proposed writes nothing: the value is there already. Format offers only the formats that show the value whole: Binary, Octal, Decimal, Unsigned and Hexadecimal for integers, enumerations and pointers, Character for a char, String for a char pointer; none for a float or a double. String through a pointer writes the text typed and its NUL, and refuses a text longer than the string there."},
    {"Variable windows' Format", "Locals, Globals, the browsers and the Monitors window offer the formats that change what an item shows: those of the Update dialog, Character too on a number; an array's apply to its elements; none on a float or a double."},
    {"Code and Data Event Editors", "The event is on the function or variable chosen with its file: a variable is named with its file (dbreak /T:A b.c:cnt), a static function that its bare name does not find by its file and lines."},
};

// Keys of the windows.
constexpr HelpRow kKeys[] = {
    {"Escape", "Stops a running program."},
    {"F1 to F12", "The commands bound to them (Setup, Key Binding; with Shift or Ctrl as well)."},
    {"F10", "Opens the menu bar when it has no binding."},
    {"g, s, i, o (Source)", "Go, step, step one instruction, step over."},
    {"g, G, i, s (Disassembly)", "Go, go with tracing, step one instruction."},
    {"A, R, W held at a right press", "An access, read or write break on the word."},
    {"W held at a click on a line", "A watchpoint in place of a breakpoint."},
    {"Shift, Ctrl at a right press", "Evaluate, Monitor, or Update (both) at once."},
    {"Up, Down, Page Up, Page Down", "Scroll; arrows move the caret while editing memory."},
};

// Appends text to out, writing '<', '>' and '&' as entities. Every other byte passes through
// unchanged, including quotes and UTF-8 sequences. That is enough here because each escaped string
// lands between tags, never inside an attribute.
void escape(std::string& out, std::string_view text) {
    for (char c : text) {
        // Each character is tested once, so the tables must hold plain text, not markup: an
        // "&amp;" already in a text would come out as "&amp;amp;".
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else out += c;
    }
}

// A menu text without its accelerator marks.
std::string plain(std::string_view text) {
    // Builds a new string rather than erasing in place, so the caller's view of the table text is
    // never touched.
    std::string t;
    for (size_t i = 0; i < text.size(); ++i) {
        // An '&' is dropped when a character other than '&' follows it, so "&File" gives "File"
        // and "Sa&ve Session..." gives "Save Session...". For "A&&B" the first '&' is kept,
        // because its follower is '&'. The second is dropped, because its follower is 'B', giving
        // "A&B". A trailing '&' has no follower and stays.
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] != '&') continue;
        t += text[i];
    }
    return t;
}

// Strips only blanks, not tabs or newlines, from both ends. The help texts in menus.cpp are padded
// with blanks, so " Load Program " becomes "Load Program". An empty or all-blank text gives an
// empty string.
std::string trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return std::string(text);
}

// Writes one section: an h2 heading, then a two-column table with one row per HelpRow and the name
// in bold. The title goes out unescaped, so it must hold no '<' or '&'; the callers here pass
// fixed words. An empty span still gives the heading and an empty table.
void table(std::string& out, const char* title, std::span<const HelpRow> rows) {
    out += "<h2>";
    out += title;
    out += "</h2>\n<table>\n";
    for (const HelpRow& r : rows) {
        out += "<tr><td><b>";
        escape(out, r.name);
        out += "</b></td><td>";
        // Escaping matters for the texts: the break row's "break n {if (n < 3) go}" would
        // otherwise open a tag at "< 3".
        escape(out, r.text);
        out += "</td></tr>\n";
    }
    out += "</table>\n";
}

}  // namespace

// The span views the static table, so it stays valid for the whole run. Rows come in table order,
// each name beginning with its command words.
std::span<const HelpRow> helpcommands() { return kCommands; }

// Builds the page as one string in a fixed order: head and introduction, then the Commands,
// Windows and Keys tables, then the Menus, Tool bar and function-key lists. Those last three are
// generated from the tables in menus.cpp, so a changed menu row, tip or help line shows here
// without editing this file. The result is a whole document with its closing tags.
std::string usehelp() {
    // The declared charset matters because escape passes non-ASCII bytes through as they are.
    std::string out = "<html><head><meta charset=\"utf-8\"><title>On Vek</title></head><body>\n<h1>On Vek</h1>\n";
    out += "<p>Vek loads a program built for the PowerPC VLE microcontroller and runs it on its simulator: "
           "at source level when the program was built with line records (qvbuild +debug), else by its "
           "instructions. Commands are typed in the Command window or read from command files; the menus, "
           "the tool bar and the function keys send the same commands.</p>\n";
    table(out, "Commands", kCommands);
    table(out, "Windows", kWindows);
    table(out, "Keys", kKeys);
    // the menus as the menu bar shows them, with the help line of each entry
    out += "<h2>Menus</h2>\n";
    // Tracks whether a ul for the current top-level menu is still open. It is closed when the next
    // depth-0 row starts and once more after the loop, so each menu's entries sit in exactly one
    // list.
    bool open = false;
    for (const MenuRow& row : mainmenu()) {
        // Separators are skipped at any depth, so they leave no mark in the help.
        if (row.kind == MenuKind::Separator) continue;
        // A depth-0 row is a menu-bar title such as "&File". It becomes the h3 heading "File" and
        // opens the list for the rows after it.
        if (row.depth == 0) {
            if (open) out += "</ul>\n";
            out += "<h3>";
            escape(out, plain(row.text));
            out += "</h3>\n<ul>\n";
            open = true;
            continue;
        }
        out += "<li>";
        // Nested popups are not nested lists; depth shows as indentation instead. Depth 1 gets
        // none, depth 2 gets four non-breaking spaces (Browse, Symbols, "Sort by Address"), and
        // depth 3 gets eight (Show, Source Information, Code Coverage, "None"). A popup row is
        // listed like an item.
        for (int i = 1; i < row.depth; ++i) out += "&nbsp;&nbsp;&nbsp;&nbsp;";
        out += "<b>";
        escape(out, plain(row.text));
        out += "</b>";
        // Help is looked up by the row's id. A row without a help entry, such as 103 "Load and
        // Start", shows its name alone. The Memory rows of Browse and Show share id 360, so both
        // read "Browse Memory (Code or Data)", the first help row for that id.
        if (const char* h = menuhelp(row.id)) {
            out += ": ";
            escape(out, trimmed(h));
        }
        out += "</li>\n";
    }
    // Closes the last menu's list. With no depth-0 row none was opened, and nothing is written.
    if (open) out += "</ul>\n";
    out += "<h2>Tool bar</h2>\n<ul>\n";
    for (const ToolRow& t : toolbar()) {
        // Rows with id 0 are the tool bar's spacers and get no entry.
        if (!t.id) continue;
        const char* tip = tooltip(t.id);
        const char* h = menuhelp(t.id);
        out += "<li>";
        // Prefers the tooltip, then the trimmed help line, then the id as a number; with the
        // current tables each nonzero tool-bar id has a tooltip (805 gives "Set Breakpoint"). The
        // branches meet as a std::string temporary, which lives until escape has read it.
        escape(out, tip ? tip : h ? trimmed(h) : std::to_string(t.id));
        out += "</li>\n";
    }
    out += "</ul>\n<h2>Commands for function keys</h2>\n<ul>\n";
    // Bindable commands are listed by their text alone, in table order, which is not sorted by id.
    for (const BindableRow& b : bindables()) {
        out += "<li>";
        escape(out, b.text);
        out += "</li>\n";
    }
    out += "</ul>\n</body></html>\n";
    return out;
}

// A string literal with static storage, so the pointer stays valid. vekhelp itself writes to
// whatever path its argument names.
const char* usehelpfile() { return "VEKUSE.html"; }

}  // namespace vek::resources
