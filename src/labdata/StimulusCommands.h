#pragma once
// The kaze-data commands that make and convert the objects of stimuli:
// make-figures, import-model and export-model, added to the command line and
// run when one of them was given.
#include <iosfwd>
#include <optional>

#include "labdata/MakeFigures.h"
#include "labdata/ModelExport.h"
#include "labdata/ModelImport.h"

namespace CLI {
class App;
}

namespace kaze::labdata {

class StimulusCommands {
 public:
  explicit StimulusCommands(CLI::App& app);
  StimulusCommands(const StimulusCommands&) = delete;
  StimulusCommands& operator=(const StimulusCommands&) = delete;

  // The exit status of the one of them that was given; none for another command.
  std::optional<int> Run(std::ostream& out, std::ostream& err) const;

 private:
  MakeFiguresOptions figures_;
  ImportOptions import_;
  ExportModelOptions export_;
  CLI::App* make_figures_ = nullptr;
  CLI::App* import_model_ = nullptr;
  CLI::App* export_model_ = nullptr;
};

}  // namespace kaze::labdata
