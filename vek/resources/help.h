// The debugger's own help text "On Vek" (Help menu): its commands, windows
// and keys, with the menus, tool bar and bindable commands taken from their
// tables. The build writes it beside the programs (vekhelp).
#pragma once

#include <span>
#include <string>

namespace vek::resources {

struct HelpRow {
    const char* name;
    const char* text;
};

// The command lines described, each naming its command words first.
std::span<const HelpRow> helpcommands();
// The whole text as an HTML page.
std::string usehelp();
// Its file name beside the programs.
const char* usehelpfile();

}  // namespace vek::resources
