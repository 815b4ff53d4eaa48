#pragma once
// The behavioural data as a BIDS data set (the beh datatype), for publishing:
// dataset_description.json, participants.tsv and .json, one _beh.tsv per
// session with its sidecar (the session record), the columns described in
// task-mentalrotation_beh.json, and the slides' pictures in stimuli/.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "labdata/Pooling.h"
#include "platform/Error.h"
#include "platform/Expected.h"

namespace kaze::labdata {

constexpr std::string_view kBidsTask = "mentalrotation";

// The BIDS label of a typed subject name: its ASCII letters and digits.
std::string BidsLabel(std::string_view name);

// Each subject's label, in order of the first row; an error naming both
// names when two map to one label (compared ignoring case, as a file system
// may), or naming a name without a letter or digit.
Expected<std::map<std::string, std::string>, Error> BidsLabels(const std::vector<CsvRecord>& rows);

struct BidsReport {
  std::vector<std::string> files;  // written, relative to the data set's folder, in writing order
  std::vector<std::string> notes;  // pictures that could not be made (their stim_file is n/a)
};

// Writes the data set into out_dir, which must not exist or be empty (its
// parent must exist). The pictures come from images/ of the working directory.
Expected<BidsReport, Error> ExportBids(const PooledLog& pooled, const std::filesystem::path& out_dir,
                                       std::string_view program_version);

}  // namespace kaze::labdata
