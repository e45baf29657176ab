// The files the debugger holds open: the command files and sessions being
// read, the output redirection, the command journal and the channels.
//
// The one idea: a file is known by its device and inode, not by its name,
// so "j.in", "./j.in" and a link to it are one file. A command that would
// read a file the debugger writes (output, journal, channel), or one that
// is already being read, is refused before anything runs: reading a file
// while appending to it, or a command file that runs itself, never ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vek {

enum class FileUse : uint8_t { Reading, Output, Journal, Channel };

struct HeldFile {
    uint64_t device = 0, inode = 0;
    FileUse use = FileUse::Reading;
    const void* owner = nullptr;   // what releases it (the FILE, or the reader)
    std::string as;                // what holds it, where the use alone does not say ("channel 2")
};

struct OpenFiles {
    std::vector<HeldFile> held;    // the newest last
};

// The held files of this debugger (part of its output state: resetoutput
// starts with none).
OpenFiles& openfiles();

// Holds the open file f (or the file at path) for the owner; as names the
// holder where several share the use (a channel's "channel 2"). False when
// the file cannot be identified (then nothing is held).
bool holdfile(const void* owner, std::FILE* f, FileUse use, const std::string& as = {});
bool holdpath(const void* owner, const std::string& path, FileUse use);
// Lets go of every file of the owner.
void releasefile(const void* owner);

// The held file that path names, or nullptr (also when path names no file).
const HeldFile* heldfile(const std::string& path);
// "being read", "open for output", "the command journal", "open as a channel".
const char* usetext(FileUse use);
// Why path may not be opened again or removed: "the file is " and its use,
// or "open as " and the holder's name where it has one ("open as channel
// 2"), or "" when the debugger does not hold it.
std::string heldreason(const std::string& path);

}  // namespace vek
