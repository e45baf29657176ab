// Lines that reach the host behind a text that a command's argument reader
// and a reading of the same line elsewhere might split differently: every
// command that takes a quoted or unquoted text, followed by a text holding
// \", \\, ; or }, and then a command that reaches the host. The table is
// tests/hostreach.txt (the test target defines HOSTREACH_TABLE), which the
// fuzzer's fixed inputs read too. Run in a folder holding KEEP (and
// evil.in, a command file that removes it), each of those commands would
// create MARK, remove KEEP or start a shell.
#pragma once

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace hostreach {

// The items of one section of the table ("commands", "quotings", "reachers").
inline const std::vector<std::string>& section(const std::string& name) {
    static const std::map<std::string, std::vector<std::string>> table = [] {
        std::map<std::string, std::vector<std::string>> t;
        std::ifstream in(HOSTREACH_TABLE);
        std::string line, current;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            if (line.front() == '[' && line.back() == ']')
                current = line.substr(1, line.size() - 2);
            else
                t[current].push_back(line);
        }
        return t;
    }();
    static const std::vector<std::string> none;
    auto at = table.find(name);
    return at == table.end() ? none : at->second;
}

inline const std::vector<std::string>& commands() { return section("commands"); }
// What follows the command word; '@' stands for the host-reaching command.
inline const std::vector<std::string>& quotings() { return section("quotings"); }
inline const std::vector<std::string>& reachers() { return section("reachers"); }
// Source paths a session file may set, each leading to .hidden.
inline const std::vector<std::string>& paths() { return section("paths"); }
// Settings-file keys a session file may hold: "section key=value".
inline const std::vector<std::string>& settings() { return section("settings"); }

// Every command with every quoting, the host commands taken in turn.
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
