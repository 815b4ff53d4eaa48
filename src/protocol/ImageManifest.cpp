/*
 * Writes the image manifest's rows and reads them back into a map keyed by image number. Writing
 * turns a row into one CSV line and appends it, which needs an ImagesLock acquired beforehand.
 * Reading, from text or from a file, gives the table reader a Collector that converts row by row
 * and stops at the first bad one; Finished then chooses between the reader's error, the row's
 * error and the filled manifest.
 */
#include "protocol/ImageManifest.h"

#include <limits>
#include <optional>
#include <utility>

#include "platform/Append.h"
#include "platform/Csv.h"
#include "platform/FileNames.h"
#include "platform/NumberFormat.h"
#include "platform/NumberRead.h"
#include "slides/SlideBase.h"

namespace kaze {

namespace {

constexpr std::string_view kImagesDirectory = "images";
constexpr std::string_view kImagesLockFile = "images/.kaze-images.lock";
constexpr int kRealDecimals = 4;

// A zoom or perspective with its decimals up to the fourth, trailing zeros dropped: 20, 23.8471.
std::string Real(double value) {
  std::string text = FormatFixed(value, 0, kRealDecimals);
  // Stripping zeros stops at the decimal point, so "20.0000" becomes "20." and then "20", never
  // "2". A tiny negative value rounded to "-0.0000" ends as "-0", which the last line turns into
  // "0".
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text == "-0" ? "0" : text;
}

bool IsCutShortManifestRow(const std::optional<std::string>& first_line, std::string_view piece) {
  return IsCutShortTableRow(kImageManifestSchema, first_line, piece);
}

// One field of a row read back; `what` names it in the error.
class RowReader {
 public:
  // Keeps references only: the row and the file name must outlive the reader, as they do within
  // ReadRow.
  RowReader(const TableRow& row, const std::string& file) : row_(row), file_(file) {}

  std::string_view Field(std::string_view column) const { return row_.fields[Position(column)]; }

  Expected<std::int64_t, Error> Integer(std::string_view column, std::int64_t low, std::int64_t high) const {
    const auto value = ParseInteger(Field(column));
    // The range test is what makes the callers' casts to int16_t lossless.
    if (!value || *value < low || *value > high)
      return Unexpected(Fault(std::string(column) + " is " + Quoted(Field(column)) + ", not a whole number from " +
                              FormatInteger(low) + " to " + FormatInteger(high)));
    return *value;
  }

  // An empty field (a manifest written by hand without the column) reads as 0.
  Expected<double, Error> Real(std::string_view column) const {
    if (Field(column).empty()) return 0.0;
    const auto value = ParseReal(Field(column));
    if (!value) return Unexpected(Fault(std::string(column) + " is " + Quoted(Field(column)) + ", not a number"));
    return *value;
  }

  Error Fault(std::string reason) const { return Error{file_, row_.line, std::move(reason)}; }

 private:
  // The place in kImageManifestColumns is the index into the row's fields. A name not listed there
  // gives 0, the image column, so callers must spell the names exactly as listed.
  static std::size_t Position(std::string_view column) {
    for (std::size_t i = 0; i < std::size(kImageManifestColumns); ++i)
      if (kImageManifestColumns[i] == column) return i;
    return 0;
  }
  static std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

  const TableRow& row_;
  const std::string& file_;
};

Expected<ImageManifestRow, Error> ReadRow(const TableRow& row, const std::string& file) {
  const RowReader read(row, file);
  // Angles are stored as int16_t, so these limits refuse 32768 with an error where the cast below
  // would wrap it to -32768.
  constexpr std::int64_t kLowAngle = std::numeric_limits<std::int16_t>::min();
  constexpr std::int64_t kHighAngle = std::numeric_limits<std::int16_t>::max();
  const auto image = read.Integer("image", 1, kMaxImageNumber);
  if (!image) return Unexpected(image.error());
  ImageManifestRow made;
  made.image = static_cast<std::int16_t>(*image);
  made.object = std::string(read.Field("object"));
  // Paired by index with kAngleColumns: both lists must keep the same X, Y, Z order, or an angle
  // lands on the wrong axis.
  std::int16_t* angles[] = {&made.angles.X, &made.angles.Y, &made.angles.Z};
  constexpr std::string_view kAngleColumns[] = {"x_deg", "y_deg", "z_deg"};
  for (std::size_t axis = 0; axis < 3; ++axis) {
    const auto angle = read.Integer(kAngleColumns[axis], kLowAngle, kHighAngle);
    if (!angle) return Unexpected(angle.error());
    *angles[axis] = static_cast<std::int16_t>(*angle);
  }
  const auto zoom = read.Real("zoom");
  if (!zoom) return Unexpected(zoom.error());
  const auto perspective = read.Real("perspective");
  if (!perspective) return Unexpected(perspective.error());
  made.zoom = *zoom;
  made.perspective = *perspective;
  made.source = std::string(read.Field("source"));
  made.line = row.line;
  return made;
}

// The reader's handler: rows into the manifest until the first bad one, kept.
std::function<bool(const TableRow&)> Collector(ImageManifest& manifest, std::optional<Error>& bad, std::string file) {
  return [&manifest, &bad, file = std::move(file)](const TableRow& row) {
    auto read = ReadRow(row, file);
    if (!read) {
      bad = read.error();
      return false;
    }
    const std::int16_t image = read->image;
    // Replaces an earlier row of the same number: rows for images 12, 13 and 12 leave two entries,
    // with 12 as the third row describes it.
    manifest.rows.insert_or_assign(image, std::move(*read));
    return true;
  };
}

// The summary is tested first because its notes can be taken only when it holds a value. A row the
// Collector refused is reported through bad, and the rows gathered before it are dropped with the
// manifest.
Expected<ImageManifest, Error> Finished(Expected<TableSummary, Error> summary, ImageManifest manifest,
                                        const std::optional<Error>& bad) {
  if (!summary) return Unexpected(summary.error());
  if (bad) return Unexpected(*bad);
  manifest.notes = summary->Notes();
  return manifest;
}

}  // namespace

std::string ManifestObjectName(std::string_view name) {
  const std::size_t end = name.find_last_not_of(' ');
  // "cube  " has its last non-blank at 3, so four characters stay; an empty name or one of blanks
  // alone gives an empty string.
  return std::string(name.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

std::string ImageMakerSource() { return "image maker"; }

std::string DescriptionSource(std::string_view file, std::size_t line) {
  return std::string(file) + " line " + FormatInteger(static_cast<std::int64_t>(line));
}

std::string DesignSource(std::string_view name) { return "kaze-data design " + std::string(name); }

// The order must stay that of kImageManifestColumns, by which RowReader finds each field again.
std::vector<std::string> ImageManifestFields(const ImageManifestRow& row) {
  return {FormatInteger(row.image),    row.object,     FormatInteger(row.angles.X), FormatInteger(row.angles.Y),
          FormatInteger(row.angles.Z), Real(row.zoom), Real(row.perspective),       row.source};
}

std::string ImageManifestLine(const ImageManifestRow& row) { return CsvLine(ImageManifestFields(row)); }

Expected<ImagesLock, Error> ImagesLock::Acquire(files::FileLock::Wait wait) {
  (void)files::MakeDirectory(kImagesDirectory);  // a directory that cannot be made fails the lock, which says why
  auto lock = files::TransientFileLock::Acquire(kImagesLockFile, wait);
  if (!lock) return Unexpected(lock.error());
  return ImagesLock(std::move(*lock));
}

// The lock goes unnamed because nothing reads it: the constructor of ImagesLock is private, so
// requiring one makes callers go through Acquire first.
Expected<void, Error> AppendImageManifestRow(const ImagesLock&, const ImageManifestRow& row, std::string_view file) {
  return files::AppendRecord(file, ImageManifestLine(row), kImageManifestSchema.Header(), IsCutShortManifestRow);
}

const ImageManifestRow* ImageManifest::Find(int image) const {
  // Without this test the cast would wrap: 65537 would become 1 and find the row of image 1. The
  // pointer returned points into rows and is good only while that entry stays.
  if (image < std::numeric_limits<std::int16_t>::min() || image > std::numeric_limits<std::int16_t>::max())
    return nullptr;
  const auto found = rows.find(static_cast<std::int16_t>(image));
  return found == rows.end() ? nullptr : &found->second;
}

Expected<ImageManifest, Error> ParseImageManifest(std::string_view text, const std::string& file) {
  ImageManifest manifest;
  std::optional<Error> bad;
  auto summary = ReadLogTable(kImageManifestSchema, text, file, Collector(manifest, bad, file));
  return Finished(std::move(summary), std::move(manifest), bad);
}

Expected<ImageManifest, Error> ReadImageManifest(std::string_view file) {
  ImageManifest manifest;
  std::optional<Error> bad;
  auto summary = ReadLogTableFile(kImageManifestSchema, file, Collector(manifest, bad, std::string(file)));
  // Tested ahead of Finished, which would pass the missing file on as an error; other read
  // failures still go that way.
  if (!summary && summary.error().Missing()) return ImageManifest{};
  return Finished(std::move(summary), std::move(manifest), bad);
}

}  // namespace kaze
