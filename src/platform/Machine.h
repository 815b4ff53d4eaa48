#pragma once
// What the program asks of the machine it runs on.
#include <cstdint>
#include <string>

namespace kaze {

// The machine's host name (empty when it has none): it names the station in
// the session log and the writer of a temporary file on a shared folder.
std::string HostName();

// Whether a process of this number runs on this machine; a number of 0 or
// less is not ours to judge and counts as running.
bool ProcessRuns(long pid);

// Free bytes of the file system holding the working directory; -1 when unknown.
std::int64_t FreeDiskBytes();

// The system's available memory in bytes; -1 when unknown.
std::int64_t FreeMemoryBytes();

}  // namespace kaze
