// The Update dialogs' rule, in one place for every window that updates a
// value (Locals, Globals, Monitors, aggregates, the Evaluate and Update
// dialogs, the project tree, the symbol popup): Ok on the text the dialog
// proposed writes nothing, the value is there already; the Format menu
// offers only the formats that show the value whole, so that a text edited
// from it starts from the value and not from a part of it; a text written
// through a string pointer keeps its NUL and stays within the string.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vek {

// What the dialog updates, as the debugger sees it when the dialog opens.
struct UpdateTarget {
    bool known = false;      // the expression evaluated
    uint32_t type = 0;       // its TypeWord
    std::string exact;       // a floating value as the shortest text that reads back as it
    // a string target (a char pointer or array): the bytes a text may take
    // with its NUL (the array's size, or the string's length and its NUL at
    // the pointer); 0 when it takes none
    bool string = false;
    uint32_t room = 0;
};

// The format letters (of "cbodux" and 'S') whose text shows a value of the
// type whole: the integer ones for integers, enumerations and pointers;
// Character for a character type; String for a string type; none for
// floating values (an integer format shows them truncated).
std::string updateformats(uint32_t type);
bool offersformat(const std::string& formats, char letter);
// The format letters a variable tree's or the Monitors window's Format menu
// offers for a value of the type: those that change what is shown. The
// update formats, Character too wherever the integer ones are (a number's
// low byte as a character); an array's are its elements' (String also for
// characters); none for floating values, structures and unions.
std::string displayformats(uint32_t type);
// The format letter of a variable tree's or the Monitors window's Format
// item (344 'c', 352 'b', 345 'o', 346 'd', 347 'u', 348 'x', 349 'S'), 0
// for another id.
char formatitemletter(int id);

// Whether Ok on field writes: not when it is empty or the text proposed.
bool updatewrites(const std::string& field, const std::string& proposed);

// A field that is one string literal, written through a string target: the
// update command's text with its NUL, or "" with the reason in error when
// the text (with its NUL) is longer than the room there is. A field of any
// other kind is returned as it is.
std::string stringupdate(const std::string& expr, const std::string& field, const UpdateTarget& target,
                         std::string& error);

// The update dialog of a variable or monitor expression.
struct UpdateDialogLogic {
    // run: the command runner with the output captured (it returns the
    // output); write: the runner of the update command (run when unset);
    // describe: the target of an expression; refuse: a text not written.
    std::function<std::string(const std::string& line)> run;
    std::function<void(const std::string& line)> write;
    std::function<UpdateTarget(const std::string& expr)> describe;
    std::function<void(const std::string& why)> refuse;
    std::string expr, field, proposed, formats = "cbodxuS";
    UpdateTarget target;
    // shown: the format letter the window shows the value in; a string
    // shown as one ('S') proposes the string, which a string typed replaces
    void open(const std::string& e, char shown = 0);
    // A format the dialog does not offer changes nothing.
    void format(char letter);
    // "&Ok": false with an empty field or a text refused (the dialog stays);
    // true when it closes, having written the field unless it is the text
    // proposed.
    bool ok();
};

}  // namespace vek
