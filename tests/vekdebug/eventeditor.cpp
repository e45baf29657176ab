// The command line that the Code and Data Event Editors run for the fields
// they are given, from the same model the dialogs call on OK: the table of
// event bodies (tools/debugprog/axes.py) makes its events this way too.
//
//   vekeditor code [--watch] [--count N] [--function F] [--file F]
//                  [--address A] [--start N] [--end N] [--action TEXT]
//                  [--symbol NAME]...
//   vekeditor data [--watch] [--kind A|R|W] [--count N] --variable V
//                  [--action TEXT]
//
// The command on standard output, status 0; the dialog's error text on
// standard error, status 1; a bad argument, status 2. --symbol names what
// the address field takes as a program symbol (the dialog asks the loaded
// program).
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "vek/views/model/eventview.h"

namespace {

int usage() {
    std::fputs("usage: vekeditor code|data [--FIELD VALUE]... (see eventeditor.cpp)\n", stderr);
    return 2;
}

bool known(const std::string& name, void* symbols) {
    return static_cast<std::set<std::string>*>(symbols)->count(name) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string dialog = argv[1];
    vek::views::CodeEventFields code;
    std::set<std::string> symbols;
    std::string variable, kind = "A";
    for (int i = 2; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--watch") {
            code.watch = true;
            continue;
        }
        if (i + 1 >= argc) return usage();
        const std::string value = argv[++i];
        if (flag == "--count") code.count = value;
        else if (flag == "--function") code.function = value;
        else if (flag == "--file") code.file = value;
        else if (flag == "--address") code.address = value;
        else if (flag == "--start") code.start = value;
        else if (flag == "--end") code.end = value;
        else if (flag == "--action") code.action = value;
        else if (flag == "--symbol") symbols.insert(value);
        else if (flag == "--variable") variable = value;
        else if (flag == "--kind" && value.size() == 1 && std::strchr("ARW", value[0])) kind = value;
        else return usage();
    }
    std::string command;
    if (dialog == "code") {
        if (!vek::views::buildcodeevent(code, known, &symbols, command)) {
            std::fprintf(stderr, "%s\n", command.c_str());
            return 1;
        }
    } else if (dialog == "data" && !variable.empty()) {
        command = vek::views::builddataevent(code.watch, kind[0], code.count, variable, code.action);
    } else {
        return usage();
    }
    std::printf("%s\n", command.c_str());
    return 0;
}
