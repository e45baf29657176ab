// The windows' save files (see savefile.h).
#include "vek/views/model/savefile.h"

#include "platform/files.h"
#include "vek/core/support/openfiles.h"

namespace vek::views {

bool savewindowfile(const std::string& path, const std::string& text, std::string& error) {
    // what another writer puts there would be lost, and it would go on
    // writing into a file no name reaches
    if (const std::string held = heldreason(path); !held.empty()) {
        error = "Can't write " + path + ": " + held;
        return false;
    }
    if (platform::writefile(path, text)) return true;
    error = "Can't write " + path;
    return false;
}

}  // namespace vek::views
