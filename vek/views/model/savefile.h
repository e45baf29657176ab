// The save files of the windows (Monitors, the variable windows, memory
// dumps, the lists, the event list, registers, stack): one writer to a
// file, as for the command language's own files.
#pragma once

#include <string>

namespace vek::views {

// Writes a window's text into path, whole or not at all; a file that the
// debugger holds (the output, the journal, a channel, or a command file
// being read) is left alone. False when nothing was written, with
// "Can't write " and the path (and why the file is held) in error.
bool savewindowfile(const std::string& path, const std::string& text, std::string& error);

}  // namespace vek::views
