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

// The labels the user chose by name, from NAME=LABEL words (the last "="
// splits them): an error for a word without "=", an empty name, a label that
// is not letters and digits, or a name given twice.
using ChosenLabels = std::map<std::string, std::string>;
Expected<ChosenLabels, Error> ParseLabelChoices(const std::vector<std::string>& words);

// Each subject's label, the chosen one or BidsLabel of the name; an error
// naming both names when two map to one label (compared ignoring case, as a
// file system may), naming a name without a letter or digit, or naming a
// chosen name that no row has.
Expected<std::map<std::string, std::string>, Error> BidsLabels(const std::vector<CsvRecord>& rows,
                                                               const ChosenLabels& chosen = {});

struct BidsReport {
  std::vector<std::string> files;  // written, relative to the data set's folder, in writing order
  std::vector<std::string> notes;  // pictures that could not be made (their stim_file is n/a)
};

// Writes the data set into out_dir (the subjects labelled as BidsLabels gives), which must not exist or be empty (its
// parent must exist). The pictures come from images/ of the working directory.
Expected<BidsReport, Error> ExportBids(const PooledLog& pooled, const std::filesystem::path& out_dir,
                                       std::string_view program_version, const ChosenLabels& chosen = {});

}  // namespace kaze::labdata
