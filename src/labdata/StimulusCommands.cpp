/*
 * Declares three subcommands on a CLI11 app and dispatches to the function behind the one that was
 * parsed. The constructor ties each option to a field of the member request structs, so parsing
 * the app fills them directly, and Run then hands them on. The order is therefore: construct,
 * parse the app, call Run, with both this object and the app alive throughout.
 */
#include "labdata/StimulusCommands.h"

#include <CLI/CLI.hpp>

#include <map>
#include <string>

#include "labdata/CommandNames.h"
#include "labdata/CommandOptions.h"

namespace kaze::labdata {

// CLI11 keeps references to the option fields, so this object must stay at its address until
// parsing is over; the deleted copy operations help to keep that rule.
StimulusCommands::StimulusCommands(CLI::App& app) {
  make_figures_ =
      app.add_subcommand(std::string(command::kMakeFigures),
                         "Write a new object base NAME.STR of figures of cubes (f001...) and their mirror images "
                         "(m001...), every figure chiral and of its own shape, and the mirror pairs in NAME.MIR");
  // capture_default_str reads the field now, so the help shows the value its struct was
  // initialised with.
  make_figures_->add_option("--count", figures_.request.count, "Figures (each with its mirror image)")
      ->check(CLI::Range(1, kMaxFigures))
      ->option_text("N")
      ->capture_default_str();
  make_figures_->add_option("--cubes", figures_.request.cubes, "Cubes per figure")
      ->check(CLI::Range(4, kMaxCubes))
      ->option_text("N")
      ->capture_default_str();
  make_figures_->add_option("--bends", figures_.request.bends, "Bends of each figure's arm (at least 2)")
      ->option_text("N")
      ->capture_default_str();
  make_figures_->add_option("--seed", figures_.request.seed, "The same seed makes the same files")
      ->option_text("S")
      ->capture_default_str();
  make_figures_->add_option("NAME", figures_.base, "The new base's name (at most 5 characters)")->required();

  import_model_ =
      app.add_subcommand(std::string(command::kImportModel),
                         "Add a 3-D model file (OBJ, STL, PLY, glTF, ...) to an object base as one object, each face a "
                         "surface, centred and scaled to fit the object file");
  import_model_->add_option("FILE", import_.model, "The model file")->required();
  import_model_->add_option("--base", import_.base, "The object base NAME.STR (made when missing)")
      ->option_text("NAME")
      ->required();
  import_model_->add_option("--name", import_.name, "The object's name (default: the file's, cut to 5 characters)")
      ->option_text("OBJ");

  export_model_ =
      app.add_subcommand(std::string(command::kExportModel),
                         "Write an object with everything it includes as OBJ or ASCII STL; faces two cubes share are "
                         "left out");
  export_model_->add_option("--base", export_.base, "The object base NAME.STR")->option_text("NAME")->required();
  export_model_->add_option("--object", export_.object, "The object's name")->option_text("OBJ")->required();
  // CheckedTransformer replaces the typed word by the enum value before it is stored, so "OBJ" and
  // "obj" both give kObj, while a word such as "ply" is a parse error.
  const std::map<std::string, ModelFormat> formats{{"obj", ModelFormat::kObj}, {"stl", ModelFormat::kStl}};
  export_model_->add_option("--format", export_.format, "obj or stl")
      ->transform(CLI::CheckedTransformer(formats, CLI::ignore_case))
      ->option_text("obj|stl")
      ->required();
  export_model_->add_option("OUT", export_.out, "The file to write")->required();
  AddForceFlag(*export_model_, export_.force);

  for (CLI::App* sub : {make_figures_, import_model_, export_model_}) sub->fallthrough();  // -C after them too
}

// Valid only after the app has been parsed: until then parsed() is false for all three and the
// result is none, the same as for another command.
std::optional<int> StimulusCommands::Run(std::ostream& out, std::ostream& err) const {
  if (make_figures_->parsed()) return RunMakeFigures(figures_, out, err);
  if (import_model_->parsed()) return RunImportModel(import_, out, err);
  if (export_model_->parsed()) return RunExportModel(export_, out, err);
  return std::nullopt;
}

}  // namespace kaze::labdata
