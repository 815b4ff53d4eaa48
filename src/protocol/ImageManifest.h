#pragma once
// The image manifest images/images.csv beside the image files: one row for
// every image made, saying what it shows (the object, the X, Y and Z angles,
// the zoom and the perspective it was drawn at) and what made it. It is what
// tells a same-object slide from a mirror slide and gives the angle between
// the two views; images without a row (made by an older version, copied in)
// are described by the image-number rule instead (TrialKinds.h).
//
// Rows are appended while the images/ lock (ImagesLock) is held, by the same
// run that saves the image, after the image file is written: a crash between
// the two leaves an image without a row, never a row for an image that is not
// there. Each row is synced before the append returns, like the answer log's;
// a new file starts with the header row. RFC 4180, lines ended by CR LF.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "objects/ObjectModel.h"
#include "platform/Error.h"
#include "platform/Expected.h"
#include "platform/FileLock.h"
#include "protocol/LogTable.h"

namespace kaze {

constexpr std::string_view kImageManifestFile = "images/images.csv";

constexpr std::string_view kImageManifestColumns[] = {"image", "object", "x_deg",       "y_deg",
                                                      "z_deg", "zoom",   "perspective", "source"};
constexpr std::size_t kImageManifestForms[] = {std::size(kImageManifestColumns)};
// What a trial description needs; a manifest written by hand may do without the rest.
constexpr std::string_view kImageManifestNeededColumns[] = {"image", "object", "x_deg", "y_deg", "z_deg"};
inline constexpr LogTableSchema kImageManifestSchema{
    "image manifest", kImageManifestColumns, kImageManifestForms, kImageManifestNeededColumns, {}};

consteval std::size_t ImageManifestColumn(std::string_view name) { return kImageManifestSchema.Column(name); }

// One image as it was made.
struct ImageManifestRow {
  std::int16_t image = 0;  // the number of images/IMA.<n>
  std::string object;      // the object's name as in its .STR, without the padding blanks
  Angles angles;           // the view, in the order the renderer turns: X, then Y, then Z
  double zoom = 0;         // the zoom drawn at (the fitted value for a fitted drawing)
  double perspective = 0;
  std::string source;    // ImageMakerSource, DescriptionSource or DesignSource
  std::size_t line = 0;  // where the row was read; 0 for a row not read from a file
};

// An object's name as the manifest has it: without the blanks that pad it ("cube " is cube).
std::string ManifestObjectName(std::string_view name);

// The source column: what made the image.
std::string ImageMakerSource();                                          // "image maker"
std::string DescriptionSource(std::string_view file, std::size_t line);  // "MROT.IDF line 12"
std::string DesignSource(std::string_view name);                         // "kaze-data design NAME"

// The fields of a row in column order, and the row as the file has it (CR LF included).
std::vector<std::string> ImageManifestFields(const ImageManifestRow& row);
std::string ImageManifestLine(const ImageManifestRow& row);

// The lock of images/: one image maker, description run or design at a time,
// in this program or another on the same folder, so two runs never take each
// other's image numbers nor mix their manifest rows. The lock's file
// (images/.kaze-images.lock) is there only while it is held. images/ is made
// when missing.
class ImagesLock {
 public:
  // Wait::kNo: an error with code EWOULDBLOCK (IsImagesBusy) when another run holds it.
  static Expected<ImagesLock, Error> Acquire(files::FileLock::Wait wait);

 private:
  explicit ImagesLock(files::TransientFileLock lock) : lock_(std::move(lock)) {}
  files::TransientFileLock lock_;
};

// Whether Acquire failed because another run holds the lock.
inline bool IsImagesBusy(const Error& error) { return error.code == EWOULDBLOCK; }

// Appends the row to `file` and syncs it; the lock proves the caller holds images/.
Expected<void, Error> AppendImageManifestRow(const ImagesLock& held, const ImageManifestRow& row,
                                             std::string_view file = kImageManifestFile);

// The manifest as read: image number -> its row. A number with more than one
// row takes the last: an image file is never replaced (SlideBase::SaveImage
// passes over a number whose file exists), so a number is given again only
// after its file was removed, and the later row describes the file there now.
struct ImageManifest {
  std::map<std::int16_t, ImageManifestRow> rows;
  std::vector<Error> notes;  // what the reader left out, naming the file and line

  const ImageManifestRow* Find(int image) const;
};

// The rows of a manifest's text; an image number outside 1 to 999 or an angle,
// zoom or perspective that is no number is an error naming the file and line.
Expected<ImageManifest, Error> ParseImageManifest(std::string_view text, const std::string& file = {});
// The manifest file (found ignoring case); a missing file is an empty manifest.
Expected<ImageManifest, Error> ReadImageManifest(std::string_view file = kImageManifestFile);

}  // namespace kaze
