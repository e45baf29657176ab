// Output files that are either complete or absent, written without
// replacing what the name stands for.
//
// What the name is decides how it is written, for every program alike:
// - a regular file, or a name that does not exist yet, is written under a
//   unique temporary name in the same directory and renamed over the name
//   only when every write and the close succeeded; a failed or abandoned
//   file leaves no partial output and the old file as it was (other hard
//   links to it keep it too);
// - a symbolic link is followed (its target written so, the link stays) or
//   replaced (the link goes, its target stays), as the caller says;
// - a device is written in place, and so is a FIFO that a reader holds open;
//   a FIFO without a reader is refused at once (an open would wait for one
//   for ever), and so are directories and sockets. Nothing is created beside
//   them and nothing is removed.
#pragma once

#include <cstdio>
#include <string>

namespace platform {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { discard(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // What a symbolic link named as the output stands for: the file it
    // names (written, the link stays), or nothing (a generated file put
    // beside a user's sources replaces the link and never writes through it).
    // A link to a device or FIFO (/dev/stdout) is written through either way.
    enum class Links { Follow, Replace };
    // Opens path for writing (binary, or text with "\n" as written); false
    // when it cannot be created (why() says why).
    bool open(const std::string& path, Links links = Links::Follow);
    std::FILE* fp() const { return fp_; }
    bool isopen() const { return fp_ != nullptr; }
    // Flushes and closes the file and puts it in place; false when a write,
    // the flush or the close failed (the temporary is then removed).
    bool commit();
    // Closes and removes what was written under the temporary name.
    void discard();
    // The file finally written (links followed where they are).
    const std::string& target() const { return target_; }
    // Why the last open or commit failed.
    const std::string& why() const { return why_; }

private:
    std::FILE* fp_ = nullptr;
    std::string target_;   // the file finally written (links followed)
    std::string temp_;     // empty when written in place
    std::string why_;
};

// Opens path for a file written as it goes and read by others meanwhile (a
// log, a journal), by the rules above but in place: a regular file or new
// name is a new file put at the name at once (a link there is replaced, a
// hard link's other names keep the old file); with append an existing
// regular file is added to, and a link is refused (neither appended to
// through it nor replaced by a file of the additions alone). A device or a FIFO with a reader is written in
// place; a directory or a FIFO without a reader is refused. Nothing when it
// cannot be opened; why (when given) then says why.
std::FILE* openstream(const std::string& path, bool append, std::string* why = nullptr);
// Closes a stream file whose last write failed, dropping what its buffer
// still holds, and cuts a regular file back to offset (where that write
// began), so that what it keeps ends with a whole write.
void closecut(std::FILE* fp, long offset);

// Removes path when it is a regular file; a device, FIFO, directory or
// symbolic link named as an output stays. True when a file was removed.
bool removeregularfile(const std::string& path);

}  // namespace platform
