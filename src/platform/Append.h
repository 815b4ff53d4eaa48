#pragma once
// Appends to the lab's logs: each under the file's lock (FileLock.h), so
// writers on one folder (several processes, several machines) never lose or
// mix each other's records, and synced before they are reported written.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Error.h"
#include "platform/Expected.h"

namespace kaze::files {

// Whether a log's last record (`piece`: from the last line end outside double
// quotes to the end of the file, quoted line breaks and all) is provably the
// piece of a record whose write never returned, judged by the caller who knows
// the format; `first_line` is the file's first line, none when the file has no
// line end at all.
using CutShortTest = std::function<bool(const std::optional<std::string>& first_line, std::string_view piece)>;

// Appends one record (ending in a line end) to a log file and syncs it to disk
// before returning, so a record reported written survives a crash or a power
// cut. The file (found ignoring case) is created under the given spelling when
// missing. Only a regular file is appended to: a symbolic link, a device or a
// pipe at the name is refused. Every writer holds an exclusive lock on the
// file from looking at its tail to the sync. The writer that finds the file
// empty writes `header` first. Records are CSV's: lines may end in LF, CR LF
// or a lone CR, and a line end inside double quotes ends no record. A last
// record without a line end is kept and given one, unless `cut_short` proves
// it the piece of a record cut short (by a kill or a full disk), which is cut
// off before the new record goes in (one longer than 16 MiB only when its
// quotes never close). To find the last record
// the file is read through once. A short write of this
// call is cut off again at once.
Expected<void, Error> AppendRecord(std::string_view name, std::string_view record, std::string_view header = {},
                                   const CutShortTest& cut_short = {});

// The sync an append left to do: the appended file, still open (no longer
// locked), and the directory of a file the append made. Complete() does it
// once; one dropped undone is done then, its outcome unheard.
class PendingSync {
 public:
  PendingSync() = default;
  PendingSync(int fd, std::string name, std::optional<std::filesystem::path> new_file_directory, off_t record_at = 0);
  PendingSync(PendingSync&& other) noexcept;
  PendingSync& operator=(PendingSync&& other) noexcept;
  PendingSync(const PendingSync&) = delete;
  PendingSync& operator=(const PendingSync&) = delete;
  ~PendingSync();

  // Nothing to do for one already completed or moved from.
  Expected<void, Error> Complete();
  // Where in the file the record begins.
  off_t RecordAt() const { return record_at_; }

 private:
  int fd_ = -1;
  std::string name_;
  std::optional<std::filesystem::path> new_file_directory_;
  off_t record_at_ = 0;
};

// AppendRecord up to the sync: the record is written (a killed program loses
// nothing) and the lock given back; the caller syncs when it suits it.
Expected<PendingSync, Error> AppendRecordUnsynced(std::string_view name, std::string_view record,
                                                  std::string_view header = {}, const CutShortTest& cut_short = {});

// Appends what `addition` makes of the file's current content (empty for a
// missing file) under the lock held across the read, the write and the
// fsync, so two programs appending at once both keep their lines and neither
// writes from a stale copy. A write cut short is cut off again; the old
// content is never rewritten.
// Whether the file `name` holds `bytes` at `at`, read back through a
// descriptor of its own: the error names the file when it does not.
Expected<void, Error> CheckWrittenAt(std::string_view name, off_t at, std::string_view bytes);

Expected<void, Error> AppendUnderLock(std::string_view name,
                                      const std::function<std::string(std::string_view current)>& addition);

}  // namespace kaze::files
