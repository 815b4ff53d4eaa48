#pragma once
// What the program asks of the machine it runs on.
#include <chrono>
#include <cstdint>
#include <string>

namespace kaze {

// The machine's host name (empty when it has none): it names the station in
// the session log and the writer of a temporary file on a shared folder.
std::string HostName();

// Whether a process of this number runs on this machine; a number of 0 or
// less is not ours to judge and counts as running.
bool ProcessRuns(long pid);

// What names one run of the program among every run on every machine that
// shares a folder: HOST-YYYYMMDDTHHMMSSZ-PID, the host name with every
// character but a letter, a digit and '-' made '_' ("station" for none), the
// run's start in UTC and the process id. It goes into file names.
std::string RunName(std::chrono::system_clock::time_point started);

// Free bytes of the file system holding the working directory; -1 when unknown.
std::int64_t FreeDiskBytes();

// The system's available memory in bytes; -1 when unknown.
std::int64_t FreeMemoryBytes();

// Gives the memory freed so far back to the system: after millions of small
// blocks are freed, the next step's large ones do not add to what the
// process holds.
void ReturnFreedMemory();

}  // namespace kaze
