// Lines that reach the host behind a text that a command's argument reader
// and a reading of the same line elsewhere might split differently: every
// command that takes a quoted or unquoted text, followed by a text holding
// \", \\, ; or }, and then a command that reaches the host. Run in a folder
// holding KEEP (and evil.in, a command file that removes it), each of
// those commands would create MARK, remove KEEP or start a shell.
#pragma once

#include <string>
#include <vector>

namespace hostreach {

// Commands that read a text, a name, a location or an expression.
inline const std::vector<std::string>& commands() {
    static const std::vector<std::string> words = {
        "path",   "mess",  "x",      "eval",  "u",      "updat", "update", "monit", "m",      "dump",
        "fill",   "mm",    "print",  "files", "funcs",  "perf",  "a",      "activ", "deact",  "move",
        "delete", "del",   "b",      "break", "w",      "watch", "db",     "dbreak", "dw",    "dwatch",
        "rem",    "*",     "zero",   "cmdwin", "go",    "step",  "istep",  "input", "output", "record",
        "write",  "fopen", "fwrite", "fread", "rewind", "fclose", "remove", "session", "layout", "load",
        "sys"};
    return words;
}

// What follows the command word; '@' stands for the host-reaching command.
inline const std::vector<std::string>& quotings() {
    static const std::vector<std::string> texts = {
        R"("a\"; @; x "b")",  R"("a\\"; @; x "b")", R"(a\"; @; x "b")",    R"("a\\\"; @; x "b")",
        R"('a\'; @; x 'b')",  R"("a;"; @)",          R"("a}"; @)",          R"(a}; @)",
        R"("a\"}; @; {x "b"})", R"(a;@)",            R"("a" ; if (1) @)",   R"("a\"; do @; while (0);)",
        R"(/c:1 "a\"; else @)", R"("%d\"", 1; @)",    R"(a\\; @)",           R"("a\" } ; @ ; x "b")"};
    return texts;
}

// Commands that reach the host, each leaving a mark in the folder.
inline const std::vector<std::string>& reachers() {
    static const std::vector<std::string> lines = {
        "sys touch MARK", "remove KEEP", "output MARK",    "record MARK", "write MARK",
        "fopen /c:7 MARK", "session MARK", "layout MARK", "input evil.in", "SYS touch MARK"};
    return lines;
}

// Every command with every quoting, the reachers taken in turn.
inline std::vector<std::string> lines() {
    std::vector<std::string> out;
    size_t n = 0;
    for (const std::string& c : commands())
        for (const std::string& q : quotings()) {
            std::string text = c + " " + q;
            const std::string& reach = reachers()[n++ % reachers().size()];
            text.replace(text.find('@'), 1, reach);
            out.push_back(text);
        }
    return out;
}

}  // namespace hostreach
