// The line directives (".dline") of generated assembly text that no code
// follows before the next one. The code generator writes one per statement
// and the optimizer moves and deletes code between them, so a statement
// that left no code (a goto that became its condition's branch, a break
// that falls out of its loop) can stand right before the statement whose
// code follows. Two line records at one address leave a debugger only the
// first, and the line with the code would have none: the later directive
// is the one that describes the address, the earlier one goes; but a
// function's closing brace (a line without columns) gives way to a
// statement before it.
#pragma once

#include <string>
#include <string_view>

namespace tl {

class LineDirectiveHold {
public:
    // One whole line of text without its end: appends to out what is to be
    // written now (the line, with the directive held before it), or holds
    // the line when it is a line directive.
    void line(std::string_view text, std::string& out);
    // Writes the held directive, if any (at the end of the text).
    void flush(std::string& out);
    // A directive waits for code: the statement it describes has none yet.
    bool holding() const { return !held_.empty(); }

private:
    std::string held_;
};

}  // namespace tl
