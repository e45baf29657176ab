// The extension manager (see ext.h).
#include "vek/command/ext/ext.h"

#include <algorithm>
#include <utility>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

#include "vek/command/control/srcpath.h"
#include "vek/command/ext/exports.h"
#include "vek/core/support/callbacks.h"
#include "vek/core/support/output.h"

namespace vek {

namespace {

// The program's extension state: made on first use by extensions() and replaced whole by
// resetextensions.
Extensions* state = nullptr;

using AbiFn = int (*)();
using InitFn = int (*)(void* mainwindow, void* program, void* library);
using CheckFn = int (*)(const char* processor, int exectype);
using TextFn = const char* (*)();
using LoadTypeFn = int (*)();

// Reports go to the error output as "Extension <path>: <why>", one line each.
void report(const std::string& path, const std::string& why) {
    puterror({"Extension ", path, ": ", why, "\n"});
}

// Calls a looked-up symbol as a text function; a missing symbol or a null answer both give an
// empty string, so optional entries need no separate check.
std::string copytext(void* fn) {
    if (!fn) return {};
    const char* t = reinterpret_cast<TextFn>(fn)();
    return t ? std::string(t) : std::string();
}

void setstatus(const std::string& text) {
    if (state->status) state->status(text);
}

// stat follows symbolic links, so a link to a regular file counts as a plain file and a link to a
// directory does not.
bool isplainfile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Every "*.so" of a directory that is a regular file and no dot file, in
// name order.
std::vector<std::string> libraries(const std::string& directory) {
    std::vector<std::string> names;
    DIR* dir = opendir(directory.c_str());
    if (!dir) return names;
    while (const dirent* e = readdir(dir)) {
        const std::string name(e->d_name);
        // A name needs at least one character before ".so": "a.so" passes, while ".so" and any
        // hidden name are skipped by the dot test.
        if (name.empty() || name[0] == '.' || name.size() < 4 || name.compare(name.size() - 3, 3, ".so") != 0)
            continue;
        // directory is joined as given, so callers pass it with its trailing slash.
        if (isplainfile(directory + name)) names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// Backslashes become slashes and a slash is added unless the text is empty: "lib\ext" gives
// "lib/ext/".
std::string withslash(std::string dir) {
    for (char& c : dir)
        if (c == '\\') c = '/';
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace

std::vector<std::string> copyxpm(const char* const* xpm) {
    std::vector<std::string> lines;
    if (!xpm || !xpm[0]) return lines;
    unsigned w = 0, h = 0, colours = 0, cpp = 0;
    // The header must give all four numbers within these bounds; "16 16 4 1" passes and asks for 1
    // + 4 + 16 = 21 lines.
    if (std::sscanf(xpm[0], "%u %u %u %u", &w, &h, &colours, &cpp) != 4 || w == 0 || h == 0 || w > 256 ||
        h > 256 || colours == 0 || colours > 4096 || cpp == 0 || cpp > 4)
        return lines;
    const unsigned count = 1 + colours + h;
    for (unsigned i = 0; i < count; ++i) {
        // A null line before the expected count discards the whole picture rather than keeping
        // part of it.
        if (!xpm[i]) return {};
        lines.emplace_back(xpm[i]);
    }
    return lines;
}


Extensions& extensions() {
    if (!state) state = new Extensions;
    return *state;
}

void resetextensions(Debugger* d) {
    // The old records are dropped without calling any CloseExtension.
    delete state;
    state = new Extensions;
    state->d = d;
}

const std::vector<std::string>& extfolders() {
    static const std::vector<std::string> folders{"IOREGS",  "INTERRUPTS", "ANALYZER", "AUTOLOAD",      "EXTENSIONS",
                                                  "GRAPHICS", "KERNELS",   "PANELS",   "PPC-EXTENSIONS"};
    return folders;
}

void scanextfolder(const std::string& folder) {
    const std::string dir = platform::programdir() + folder + "/";
    for (const std::string& name : libraries(dir)) probeext(dir, name, false);
}

void scanextpath() {
    // Each directory of the path is normalised before searching, since the path may use
    // backslashes and omit trailing slashes.
    for (std::string dir : pathdirs(extensions().extenpath)) {
        dir = withslash(dir);
        setstatus("Searching " + dir + "*.so");
        for (const std::string& name : libraries(dir)) probeext(dir, name, true);
    }
}

void scanextensions() {
    for (const std::string& f : extfolders()) {
        setstatus("Searching " + f);
        scanextfolder(f);
    }
    scanextpath();
    setstatus(" Command");
}

void probeext(const std::string& directory, const std::string& name, bool frompath) {
    Extensions& x = extensions();
    const std::string path = directory + name;
    // One library reached twice (two folders, a symbolic link) is probed once.
    const std::string real = platform::realpathof(path);
    // The real path is recorded before the library is opened, so one that fails to load or is
    // refused is not tried again either.
    if (std::find(x.probed.begin(), x.probed.end(), real) != x.probed.end()) return;
    x.probed.push_back(real);
    std::string error;
    platform::Library lib = platform::openlibrary(path, error);
    if (!lib) return report(path, error);
    auto abi = reinterpret_cast<AbiFn>(platform::findsymbol(lib, "VekExtensionAbi"));
    if (!abi) {
        platform::closelibrary(lib);
        return report(path, "no VekExtensionAbi");
    }
    if (const int v = abi(); v != ExtensionAbi) {
        platform::closelibrary(lib);
        return report(path, "built for extension interface " + std::to_string(v) + ", this debugger serves " +
                                std::to_string(ExtensionAbi));
    }
    static const char* const required[] = {"InitExtension", "CheckExtension", "GetExtensionDescription",
                                           "GetExtensionLoadType", "GetExtensionHelp"};
    void* entries[5];
    for (int i = 0; i < 5; ++i) {
        entries[i] = platform::findsymbol(lib, required[i]);
        if (!entries[i]) {
            platform::closelibrary(lib);
            return report(path, std::string("no ") + required[i]);
        }
    }
    // CheckExtension is asked about processor "PPC" with exec type 1; a zero answer drops the
    // library without a report.
    if (!reinterpret_cast<CheckFn>(entries[1])("PPC", 1)) {
        platform::closelibrary(lib);
        return;
    }
    auto desc = std::make_shared<ExtensionDescriptor>();
    desc->frompath = frompath;
    desc->path = path;
    desc->realpath = real;
    desc->description = copytext(entries[2]);
    desc->help = copytext(entries[4]);
    desc->options = copytext(platform::findsymbol(lib, "GetCommandOptions"));
    desc->word = copytext(platform::findsymbol(lib, "GetCommandName"));
    desc->version = copytext(platform::findsymbol(lib, "GetExtensionVersion"));
    // ICONDEF is a data symbol, read as an array of XPM strings rather than called.
    desc->icon = copyxpm(static_cast<const char* const*>(platform::findsymbol(lib, "ICONDEF")));
    // The load type is read while the library is still open; bit 4 loads it now, anything else
    // only lists it.
    const int loadtype = reinterpret_cast<LoadTypeFn>(entries[3])();
    platform::closelibrary(lib);  // loadext holds its own
    if (loadtype & 4) {
        setstatus("Loading: " + name);
        loadext(desc, true);
        setstatus("Command");
    } else {
        // Inserted at the front so available stays newest first.
        x.available.insert(x.available.begin(), desc);
    }
}

bool loadext(const std::shared_ptr<ExtensionDescriptor>& desc, bool autoload) {
    Extensions& x = extensions();
    std::string error;
    platform::Library lib = platform::openlibrary(desc->path, error);
    if (!lib) {
        report(desc->path, error);
        return false;
    }
    auto init = reinterpret_cast<InitFn>(platform::findsymbol(lib, "InitExtension"));
    if (!init) {
        platform::closelibrary(lib);
        report(desc->path, "no InitExtension");
        return false;
    }
    // CallExtension is looked up only for a descriptor with a command word; the pointer lives on
    // the shared descriptor.
    if (!desc->word.empty()) desc->call = reinterpret_cast<ExtCallFn>(platform::findsymbol(lib, "CallExtension"));
    auto rec = std::make_unique<LoadedExtension>();
    rec->desc = desc;
    rec->autoload = autoload;
    rec->close = reinterpret_cast<ExtCloseFn>(platform::findsymbol(lib, "CloseExtension"));
    rec->lib = lib;
    // The record is in the list before InitExtension runs, so the extension already counts as
    // loaded while it initialises.
    x.loaded.insert(x.loaded.begin(), std::move(rec));
    platform::Library self = platform::programlibrary();
    const int ok = [&] {
        // CallOut marks the debugger's thread as being in extension code for the length of the
        // call (see rundebugger).
        CallOut out;
        return init(x.mainwindow, self.handle, lib.handle);
    }();
    // The program's own handle is only needed for the call and is closed whatever init returned.
    platform::closelibrary(self);
    if (ok) return true;
    // The extension may have loaded another one meanwhile: find its record.
    for (auto it = x.loaded.begin(); it != x.loaded.end(); ++it)
        if ((*it)->lib.handle == lib.handle && (*it)->desc == desc) {
            x.loaded.erase(it);
            break;
        }
    platform::closelibrary(lib);
    return false;
}

// Prefix match against each loaded word, newest first: with word "go", the line "goto 5" also
// matches; the first match wins.
int extcmd(Cursor line) {
    Extensions& x = extensions();
    for (size_t i = 0; i < x.loaded.size(); ++i) {
        LoadedExtension* e = x.loaded[i].get();
        const std::string& w = e->desc->word;
        if (w.empty() || std::strncmp(line, w.c_str(), w.size()) != 0) continue;
        // The line is recorded and counted as handled even when the extension has no
        // CallExtension.
        e->calls.emplace_back(line);
        if (e->desc->call) {
            CallOut out;
            e->desc->call(line);
        }
        return 1;
    }
    return 0;
}

int isextcmd(const char* word) {
    for (const auto& e : extensions().loaded) {
        const std::string& w = e->desc->word;
        if (!w.empty() && std::strncmp(word, w.c_str(), w.size()) == 0) return 1;
    }
    return 0;
}

void closeextensions() {
    Extensions& x = extensions();
    // Newest first; a CloseExtension that touches the list sees it whole.
    // Each is closed once, also when the program's end asks again.
    std::vector<ExtCloseFn> closers;
    for (const auto& e : x.loaded)
        if (e->close) closers.push_back(std::exchange(e->close, nullptr));
    // A CloseExtension may wait for a thread of its own that waits for us:
    // from here on such a thread's calls return at once.
    endexports();
    for (ExtCloseFn f : closers) {
        CallOut out;
        f();
    }
}

bool closeextension(LoadedExtension* ext) {
    Extensions& x = extensions();
    auto it = std::find_if(x.loaded.begin(), x.loaded.end(), [&](const auto& e) { return e.get() == ext; });
    // Refused for an unknown record, one loaded at start-up, or one without CloseExtension.
    if (it == x.loaded.end() || ext->autoload || !ext->close) return false;
    // The pointer is taken before erase, which destroys the record ext points at; the library is
    // not closed here.
    ExtCloseFn close = ext->close;
    x.loaded.erase(it);
    // Other threads' calls return at once while CloseExtension runs, since it may wait on a thread
    // that waits for the debugger.
    shutexports(true);
    {
        CallOut out;
        close();
    }
    shutexports(false);
    return true;
}

}  // namespace vek
