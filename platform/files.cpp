// File-system stand-ins over POSIX: see files.h.
#include "platform/files.h"
#include "platform/output.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace platform {

// Backslashes become forward slashes and nothing else is changed.
std::string hostpath(const std::string& path) {
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

PathKind pathkind(const std::string& path) {
    struct stat st;
    // An empty path is None without a system call. stat follows links, so a link reports its
    // target's kind and a dangling link gives None.
    if (path.empty() || ::stat(hostpath(path).c_str(), &st) != 0) return PathKind::None;
    if (S_ISREG(st.st_mode)) return PathKind::File;
    if (S_ISDIR(st.st_mode)) return PathKind::Directory;
    return PathKind::Other;
}

bool nameinuse(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a dangling link still counts as in use.
    return !path.empty() && ::lstat(hostpath(path).c_str(), &st) == 0;
}

bool issymlink(const std::string& path) {
    struct stat st;
    return !path.empty() && ::lstat(hostpath(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

TextReader::~TextReader() { close(); }

bool TextReader::open(const std::string& path) {
    close();
    // A directory is refused up front, as fopen in read mode may succeed on one.
    if (pathkind(path) == PathKind::Directory) return false;
    fp_ = std::fopen(hostpath(path).c_str(), "rb");
    return fp_ != nullptr;
}

void TextReader::close() {
    if (fp_) std::fclose(fp_);
    fp_ = nullptr;
}

bool TextReader::getline(std::string& line) {
    line.clear();
    if (!fp_) return false;
    int c;
    bool any = false;
    // Reads byte by byte up to the newline, which is dropped; a last line with no newline is still
    // returned.
    while ((c = std::getc(fp_)) != EOF) {
        any = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    // False only when nothing was read, so an empty line before the end still returns true.
    if (!any) return false;
    // A carriage return before the newline is removed.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool TextReader::geterror() const { return fp_ && std::ferror(fp_); }

bool writefile(const std::string& path, const std::string& text, std::string* why) {
    OutputFile out;
    // The text goes through OutputFile with Links::Replace and counts only once commit succeeds.
    // On failure, why gets the output's reason.
    bool ok = out.open(path, OutputFile::Links::Replace) &&
              std::fwrite(text.data(), 1, text.size(), out.fp()) == text.size() && out.commit();
    if (!ok && why) *why = out.why();
    return ok;
}

namespace {

// The rest of an open file, which is closed; nothing when a read failed.
std::optional<std::string> readrest(std::FILE* fp) {
    std::string data;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) data.append(buf, n);
    // The error flag is read before the close, and the file is closed whatever the outcome.
    bool bad = std::ferror(fp);
    std::fclose(fp);
    if (bad) return std::nullopt;
    return data;
}

}  // namespace

std::optional<std::string> readfile(const std::string& path) {
    if (pathkind(path) == PathKind::Directory) return std::nullopt;
    std::FILE* fp = std::fopen(hostpath(path).c_str(), "rb");
    if (!fp) return std::nullopt;
    return readrest(fp);
}

std::FILE* openregular(const std::string& path, std::string* why) {
    // Not blocking: the open of a FIFO with no writer returns at once.
    if (why) why->clear();
    // O_CLOEXEC keeps the descriptor out of child processes, and O_NOCTTY keeps a terminal from
    // becoming the controlling one.
    const int fd = ::open(hostpath(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (why) *why = "not a regular file";
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Blocking is restored before the stream is made, now that the file is known to be regular. If
    // fdopen fails, the descriptor is closed here.
    std::FILE* fp = ::fdopen(fd, "rb");
    if (!fp) ::close(fd);
    return fp;
}

std::optional<std::string> readregular(const std::string& path, std::string* why) {
    std::FILE* fp = openregular(path, why);
    if (!fp) return std::nullopt;
    return readrest(fp);
}

std::vector<std::string> findfiles(const std::string& pattern) {
    std::string p = hostpath(pattern);
    std::string dir = ".", last = p;
    // Only the last component is a pattern. The folder before it is used as given; a pattern with
    // no slash is matched in the current folder, and a leading slash alone means the root.
    if (auto slash = p.rfind('/'); slash != std::string::npos) {
        dir = slash == 0 ? "/" : p.substr(0, slash);
        last = p.substr(slash + 1);
    }
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return names;
    while (struct dirent* e = ::readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        // FNM_PERIOD keeps a pattern from matching a leading dot unless the pattern itself starts
        // with one. Names are returned without their folder.
        if (::fnmatch(last.c_str(), e->d_name, FNM_PERIOD) == 0) names.emplace_back(e->d_name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

std::string fullpath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    // An empty path or a failure returns the input unchanged.
    return error || path.empty() ? path : full.lexically_normal().string();
}

std::string joinpath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    // A folder that already ends in either separator gets no extra one.
    if (dir.back() == '/' || dir.back() == '\\') return dir + name;
    return dir + "/" + name;
}

std::optional<std::string> envvar(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

}  // namespace platform
