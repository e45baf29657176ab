// OutputFile over POSIX: stat to tell what the name is, readlink to follow
// links, mkstemp and rename for regular files, a non-blocking open for
// devices and FIFOs; see output.h.
#include "platform/output.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

namespace platform {

namespace {

// The name with every symbolic link along the last component followed
// (a bounded number of times, as the system does).
std::string followlinks(std::string p) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        char buf[PATH_MAX];
        ssize_t n = ::readlink(p.c_str(), buf, sizeof buf - 1);
        if (n <= 0) return p;
        std::string to(buf, static_cast<size_t>(n));
        size_t slash = p.rfind('/');
        if (to[0] != '/' && slash != std::string::npos) to = p.substr(0, slash + 1) + to;
        p = to;
    }
    return p;
}

// Something at the name that is not a regular file (links followed): a
// directory is refused; a device or a FIFO is opened where it is without
// waiting (a FIFO nobody reads is refused: its open would wait for a
// reader); -1 when refused, why set.
int openinplace(const std::string& p, const struct stat& st, int flags, std::string& why) {
    if (S_ISDIR(st.st_mode)) {
        why = std::strerror(EISDIR);
        return -1;
    }
    int fd = ::open(p.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why = errno == ENXIO ? "not a regular file (no reader)" : std::strerror(errno);
        return -1;
    }
    int fl = ::fcntl(fd, F_GETFL);
    if (fl != -1) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

std::FILE* streamof(int fd, const char* mode, std::string& why) {
    std::FILE* fp = ::fdopen(fd, mode);
    if (!fp) {
        why = std::strerror(errno);
        ::close(fd);
    }
    return fp;
}

// A new file under a unique temporary name beside target, with the mode of
// the regular file that target is (else what the umask leaves); -1 when it
// cannot be made.
int maketemp(const std::string& target, std::string& temp, std::string& why) {
    size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // the temporary name is 8 bytes longer than the name: a name near the
    // longest the system takes gives its temporary a shorter part of it
    long most = ::pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
    if (most <= 8) most = NAME_MAX;
    if (base.size() + 8 > size_t(most)) base.resize(size_t(most) - 8);
    temp = dir + "." + base + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        why = std::strerror(errno);
        temp.clear();
        return -1;
    }
    struct stat st;
    mode_t mode;
    if (::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    return fd;
}

}  // namespace

bool OutputFile::open(const std::string& path, Links links) {
    discard();
    why_.clear();
    const std::string p = hostpath(path);
    struct stat st;
    if (!p.empty() && ::stat(p.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        target_ = p;
        int fd = openinplace(p, st, O_WRONLY, why_);
        if (fd >= 0) fp_ = streamof(fd, "wb", why_);
        return fp_ != nullptr;
    }
    target_ = links == Links::Follow ? followlinks(p) : p;
    std::string temp;
    int fd = maketemp(target_, temp, why_);
    if (fd < 0) return false;
    fp_ = streamof(fd, "wb", why_);
    if (!fp_) {
        ::unlink(temp.c_str());
        return false;
    }
    temp_ = temp;
    return true;
}

bool OutputFile::commit() {
    if (!fp_) return false;
    errno = 0;
    bool ok = std::fflush(fp_) == 0 && !std::ferror(fp_);
    if (!ok) why_ = std::strerror(errno ? errno : EIO);
    if (std::fclose(fp_) != 0 && ok) {
        ok = false;
        why_ = std::strerror(errno);
    }
    fp_ = nullptr;
    if (!temp_.empty()) {
        if (ok && std::rename(temp_.c_str(), target_.c_str()) != 0) {
            ok = false;
            why_ = std::strerror(errno);
        }
        if (!ok) ::unlink(temp_.c_str());
        temp_.clear();
    }
    return ok;
}

void OutputFile::discard() {
    if (fp_) std::fclose(fp_);
    fp_ = nullptr;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

std::FILE* openstream(const std::string& path, bool append, std::string* why) {
    std::string reason;
    const std::string p = hostpath(path);
    std::FILE* fp = nullptr;
    struct stat st;
    if (p.empty()) {
        reason = std::strerror(ENOENT);
    } else if (::stat(p.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        int fd = openinplace(p, st, O_WRONLY | (append ? O_APPEND : 0), reason);
        if (fd >= 0) fp = streamof(fd, append ? "ab" : "wb", reason);
    } else if (append && ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // appending continues a file: one that a link names is not written
        // through the link, nor is the link replaced by a file of the
        // additions alone
        reason = "a symbolic link (not appended to through it)";
    } else if (append && ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        int fd = ::open(p.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            reason = std::strerror(errno);
        else if ((fp = streamof(fd, "a+b", reason)))
            std::fseek(fp, 0, SEEK_END);  // ftell then says where the additions start
    } else {
        // a new file at the name: made aside and put there at once
        std::string temp;
        int fd = maketemp(p, temp, reason);
        if (fd >= 0 && ::rename(temp.c_str(), p.c_str()) != 0) {
            reason = std::strerror(errno);
            ::close(fd);
            ::unlink(temp.c_str());
            fd = -1;
        }
        if (fd >= 0) fp = streamof(fd, "w+b", reason);
    }
    if (!fp && why) *why = reason;
    return fp;
}

void closecut(std::FILE* fp, long offset) {
    if (!fp) return;
    __fpurge(fp);
    struct stat st;
    if (offset >= 0 && ::fstat(fileno(fp), &st) == 0 && S_ISREG(st.st_mode)) {
        if (::ftruncate(fileno(fp), offset) != 0) {
            // nothing more can be done for it: it stays as the failed write left it
        }
    }
    std::fclose(fp);
}

bool removeregularfile(const std::string& path) {
    std::string p = hostpath(path);
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return ::unlink(p.c_str()) == 0;
}

}  // namespace platform
