#pragma once
// The figures of a mental-rotation analysis: mean answer time of the correct
// answers against the angle, with standard-error bars and each series' fitted
// line, axis titles and a legend; drawn by PLplot's cairo PNG driver.
#include <filesystem>
#include <string>
#include <vector>

#include "labdata/RotationAnalysis.h"
#include "platform/Error.h"
#include "platform/Expected.h"

namespace kaze::labdata {

// Writes the PNG (through a temporary file, so a failure leaves an old file
// as it was). A series without any mean time is left out of the figure; an
// error when none has one.
Expected<void, Error> PlotRotation(const std::vector<const SeriesFigures*>& series, const std::filesystem::path& png);

// The accuracy of the same-object slides against the angle, one line per
// series through the angles that had a trial; written the same way. An error
// when no series has a trial.
Expected<void, Error> PlotAccuracy(const std::vector<const SeriesFigures*>& series, const std::filesystem::path& png);

// The group figure: per angle the mean of the subjects' mean times with the
// within-subject (thick) and between-subject (thin) 95 % intervals, the mirror
// slides beside (when they have angles), and the line of the mean intercept
// and slope. An error with fewer than two subjects with a time at two angles.
Expected<void, Error> PlotGroupRotation(const Analysis& analysis, const std::filesystem::path& png);
// The same of the accuracy.
Expected<void, Error> PlotGroupAccuracy(const Analysis& analysis, const std::filesystem::path& png);

}  // namespace kaze::labdata
