/*
 * Reads DEFLT.STR from the workspace folder of the installed shared files, checks that its second
 * object is the cube and keeps the first two definitions; a step that fails returns its error in
 * place of the list.
 */
#include "labdata/ShippedObjects.h"

#include <span>
#include <string>

#include "objects/CubeFigures.h"
#include "objects/ObjectFile.h"
#include "platform/AtomicWrite.h"
#include "platform/FileNames.h"
#include "platform/InstalledFiles.h"
#include "platform/ReadFile.h"

namespace kaze::labdata {

Expected<ObjectList, Error> ShippedTitleAndCube() {
  const auto shared = files::SharedFilesDirectory();
  if (!shared) return Unexpected(shared.error());
  const std::string file = (*shared / "workspace" / "DEFLT.STR").string();
  const auto bytes = files::ReadWhole(file);
  if (!bytes) return Unexpected(bytes.error());
  auto parsed = ParseObjectFile(std::span<const std::uint8_t>(*bytes));
  if (!parsed) {
    Error error = parsed.error();
    // The parser is given bytes alone, so the file is named here.
    error.file = file;
    return Unexpected(std::move(error));
  }
  ObjectList& shipped = *parsed;
  if (shipped.size() < 2 || shipped[1]->Name != kCubeName)
    return Unexpected(Error{file, 0, file + " has no cube as its second object", 0, 0});
  shipped.resize(2);
  return std::move(shipped);
}

}  // namespace kaze::labdata
