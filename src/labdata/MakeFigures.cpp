/*
 * Builds a new object base of cube figures with their mirror images, together with the file that
 * declares the mirror pairs. RunMakeFigures checks the base name, makes the figures, makes sure
 * that neither file exists, and composes both texts in memory before it writes the first.
 * FigureBase and FigurePairs number from 1 through the same two name functions, which keeps the
 * names in the pairs file equal to those in the base. The two files stand or fall together: if the
 * second cannot be written, the first is removed.
 */
#include "labdata/MakeFigures.h"

#include <algorithm>
#include <ostream>

#include "labdata/CommandNames.h"
#include "labdata/ShippedObjects.h"
#include "objects/ObjectFile.h"
#include "platform/AtomicWrite.h"
#include "platform/ExitCodes.h"
#include "platform/FileNames.h"
#include "platform/NumberFormat.h"
#include "platform/ReadFile.h"

namespace kaze::labdata {

namespace {

constexpr int kNameDigits = 3;

// The number is padded to kNameDigits, so figure 7 is f007 and its mirror image m007.
std::string FigureName(std::size_t n) { return "f" + FormatDigits(static_cast<std::int64_t>(n), kNameDigits); }
std::string MirrorName(std::size_t n) { return "m" + FormatDigits(static_cast<std::int64_t>(n), kNameDigits); }

// The empty name needs its own test, since all_of holds for an empty range. Refusing '/' keeps the
// name from reaching into another directory.
bool ValidBaseName(const std::string& name) {
  return !name.empty() && name.size() <= ShortName::kMaxLength &&
         std::all_of(name.begin(), name.end(), [](char c) { return c > ' ' && c != 127 && c != '/'; });
}

}  // namespace

// The list is taken by value and moved, because it owns its definitions through unique_ptr and
// cannot be copied.
ObjectList FigureBase(ObjectList title_and_cube, const std::vector<CubeArm>& figures) {
  ObjectList base = std::move(title_and_cube);
  for (std::size_t n = 0; n < figures.size(); ++n)
    base.push_back(std::make_unique<ObjectDef>(CubeFigureDefinition(FigureName(n + 1), figures[n])));
  // A second loop puts the mirror images after the last figure: two figures give f001, f002, m001,
  // m002.
  for (std::size_t n = 0; n < figures.size(); ++n)
    base.push_back(std::make_unique<ObjectDef>(CubeFigureDefinition(MirrorName(n + 1), Mirrored(figures[n]))));
  return base;
}

std::vector<NamedMirrorPair> FigurePairs(std::size_t count) {
  std::vector<NamedMirrorPair> pairs;
  pairs.reserve(count);
  for (std::size_t n = 1; n <= count; ++n) pairs.push_back({FigureName(n), MirrorName(n)});
  return pairs;
}

int RunMakeFigures(const MakeFiguresOptions& options, std::ostream& out, std::ostream& err) {
  if (!ValidBaseName(options.base)) {
    err << MessageStart(command::kMakeFigures) << "the base name \"" << options.base
        << "\" must be 1 to 5 characters, none a blank, so that the workstation can load it\n";
    return exit_code::kUsage;
  }
  const FigureRequest& r = options.request;
  const auto figures = MakeFigures(r);
  if (!figures) {
    err << MessageStart(command::kMakeFigures) << figures.error().Message() << "; nothing written\n";
    return exit_code::kDataProblem;
  }
  const std::string objects = ObjectFileName(options.base);
  const std::string pairs = MirrorPairsFileName(options.base);
  // Both names are tested before either file is written, so a leftover pairs file cannot stop the
  // run halfway. A name that differs only in case counts as present.
  for (const std::string& file : {objects, pairs}) {
    if (files::FindIgnoringCase(file)) {
      err << MessageStart(command::kMakeFigures) << file
          << " is there already; it is never written over; nothing written\n";
      return exit_code::kDataProblem;
    }
  }
  auto head = ShippedTitleAndCube();
  if (!head) {
    err << MessageStart(command::kMakeFigures) << head.error().Message() << "; nothing written\n";
    return exit_code::kDataProblem;
  }
  const std::string objects_text = FormatObjectFile(FigureBase(std::move(*head), *figures));
  // Records the whole request with its seed, so that the command can be repeated from the pairs
  // file.
  const std::string made_by = "made by kaze-data make-figures --count " + std::to_string(r.count) + " --cubes " +
                              std::to_string(r.cubes) + " --bends " + std::to_string(r.bends) + " --seed " +
                              std::to_string(r.seed) + " " + options.base;
  const std::string pairs_text =
      FormatMirrorPairs(FigurePairs(figures->size()),
                        {"Mirror pairs of " + objects + ": FIGURE MIRROR, the mirror image with X negated.", made_by});
  if (auto written = files::WriteNew(objects, objects_text.data(), objects_text.size()); !written) {
    err << MessageStart(command::kMakeFigures) << written.error().Message() << "\n";
    return exit_code::kDataProblem;
  }
  if (auto written = files::WriteNew(pairs, pairs_text.data(), pairs_text.size()); !written) {
    files::Remove(objects);  // the base alone would have no pairs
    err << MessageStart(command::kMakeFigures) << written.error().Message() << "; nothing written\n";
    return exit_code::kDataProblem;
  }
  out << figures->size() << " figures of " << r.cubes << " cubes with " << r.bends << " bends and their mirror images"
      << " written to " << objects << " (f001-" << FigureName(figures->size()) << ", m001-"
      << MirrorName(figures->size()) << "); the pairs in " << pairs << "\n";
  return exit_code::kDone;
}

}  // namespace kaze::labdata
