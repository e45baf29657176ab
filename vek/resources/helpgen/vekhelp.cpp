// Writes the help text "On Vek" to the file named by its argument.
#include <cstdio>

#include "vek/resources/help.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vekhelp file\n");
        return 1;
    }
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::fprintf(stderr, "can't open file %s\n", argv[1]);
        return 1;
    }
    const std::string text = vek::resources::usehelp();
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "can't write file %s\n", argv[1]);
        std::remove(argv[1]);  // no part of a file that a build would take as made
        return 1;
    }
    return 0;
}
