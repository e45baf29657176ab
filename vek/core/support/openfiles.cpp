// The files the debugger holds open, by device and inode.
#include "vek/core/support/openfiles.h"

#include <algorithm>
#include <sys/stat.h>

#include "platform/files.h"
#include "vek/core/support/output.h"

namespace vek {

namespace {

// Always returns true, so holdidentified can call it without checking.
bool identify(const struct stat& st, HeldFile& h) {
    h.device = uint64_t(st.st_dev);
    h.inode = uint64_t(st.st_ino);
    return true;
}

// Records a file already identified by stat as held by its owner.
bool holdidentified(const struct stat& st, const void* owner, FileUse use, const std::string& as = {}) {
    // Nothing checks for an existing entry, so holding the same file twice leaves two entries. The
    // newest goes last.
    HeldFile h;
    identify(st, h);
    h.use = use;
    h.owner = owner;
    h.as = as;
    openfiles().held.push_back(h);
    return true;
}

}  // namespace

OpenFiles& openfiles() { return outstate().files; }

// A null f, or a failed fstat, returns false before anything is recorded.
bool holdfile(const void* owner, std::FILE* f, FileUse use, const std::string& as) {
    struct stat st;
    return f && ::fstat(fileno(f), &st) == 0 && holdidentified(st, owner, use, as);
}

// The path is mapped through platform::hostpath before stat, the same way heldfile looks paths up.
bool holdpath(const void* owner, const std::string& path, FileUse use) {
    struct stat st;
    return ::stat(platform::hostpath(path).c_str(), &st) == 0 && holdidentified(st, owner, use);
}

// Removes every entry with this owner, however many there are; an owner with none leaves the list
// unchanged.
void releasefile(const void* owner) {
    auto& held = openfiles().held;
    held.erase(std::remove_if(held.begin(), held.end(), [owner](const HeldFile& h) { return h.owner == owner; }),
               held.end());
}

// Returns the oldest matching entry. The pointer points into the vector, so any later hold or
// release can invalidate it.
const HeldFile* heldfile(const std::string& path) {
    struct stat st;
    if (::stat(platform::hostpath(path).c_str(), &st) != 0) return nullptr;
    for (const HeldFile& h : openfiles().held)
        if (h.device == uint64_t(st.st_dev) && h.inode == uint64_t(st.st_ino)) return &h;
    return nullptr;
}

const char* usetext(FileUse use) {
    switch (use) {
    case FileUse::Reading: return "being read";
    case FileUse::Output: return "open for output";
    case FileUse::Journal: return "the command journal";
    case FileUse::Channel: return "open as a channel";
    }
    return "";
}

// An empty path, or one that stat cannot find, yields "".
std::string heldreason(const std::string& path) {
    const HeldFile* h = path.empty() ? nullptr : heldfile(path);
    if (!h) return {};
    if (!h->as.empty()) return "the file is open as " + h->as;
    return std::string("the file is ") + usetext(h->use);
}

}  // namespace vek
