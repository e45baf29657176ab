// What the shell asks of a command interpreter.
#include "vek/shell/commands.h"

#include <cstdio>
#include <vector>

#include "platform/files.h"
#include "vek/core/support/messages.h"
#include "vek/core/support/output.h"

namespace vek::shell {

// Every line is read into memory before any of them runs, so the file is already closed while the
// commands execute.
void CommandHost::runcmdfile(const std::string& path) {
    std::string why;
    std::FILE* f = platform::openregular(path, &why);
    if (!f) {
        // The ": " separator is added only when openregular gave a reason.
        puterror({msgtext(5), path, why.empty() ? "" : ": ", why});
        return;
    }
    std::string line;
    int c;
    std::vector<std::string> lines;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '\n') {
            // Drops a carriage return before the newline, so CRLF files yield the same lines as LF
            // files.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    // A last line with no newline after it still counts.
    if (!line.empty()) lines.push_back(line);
    std::fclose(f);
    // Blank lines are skipped; each other line goes through doblock, the path for typed lines.
    for (const std::string& l : lines)
        if (!l.empty()) doblock(l);
}

}  // namespace vek::shell
