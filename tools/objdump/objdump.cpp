// The object-file dumper: the description and the problems of the checked
// walk over each file (toollib/objwalk.h).
#include "tools/objdump/objdump.h"

#include <cstdio>
#include <optional>
#include <sys/stat.h>

#include "platform/files.h"
#include "toollib/options.h"
#include "toollib/quit.h"

namespace objdump {

DumpResult dump(const std::vector<uint8_t>& img) { return tl::walkobject(img, true); }

namespace {

// The file's bytes, as many as its length says: a device or a pipe has no
// length and gives nothing, however much it could deliver.
std::optional<std::vector<uint8_t>> readimage(const std::string& path) {
    // a FIFO would wait for a writer: only a regular file is read
    std::FILE* fp = platform::openregular(path);
    if (!fp) return std::nullopt;
    struct stat st;
    std::vector<uint8_t> img;
    bool ok = ::fstat(::fileno(fp), &st) == 0 && !S_ISDIR(st.st_mode);
    if (ok && S_ISREG(st.st_mode) && st.st_size > 0) {
        img.resize(static_cast<size_t>(st.st_size));
        img.resize(std::fread(img.data(), 1, img.size(), fp));
        ok = !std::ferror(fp);
    }
    std::fclose(fp);
    if (!ok) return std::nullopt;
    return img;
}

}  // namespace

int run(int argc, char** argv) {
    tl::setversion("V1.0", "");
    tl::parseopts(argc, argv, "Object Dumper", "files", {});
    int status = 0;
    for (int i = 0; i < argc; i++) {
        std::optional<std::vector<uint8_t>> img = readimage(argv[i]);
        if (!img) {
            tl::puterr(std::string("qvobjdump: can't open ") + argv[i] + "\n");
            status = 1;
            continue;
        }
        DumpResult r = dump(*img);
        if (!r.text.empty()) tl::putout((argc > 1 ? std::string(argv[i]) + ":\n" : std::string()) + r.text);
        for (const std::string& p : r.problems) tl::puterr(std::string("qvobjdump: ") + argv[i] + ": " + p + "\n");
        if (!r.problems.empty()) status = 1;
    }
    return status;
}

}  // namespace objdump
