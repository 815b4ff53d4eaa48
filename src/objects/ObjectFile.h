#pragma once
// The object base file (name + ".STR"): four CR LF lines per definition, in
// base order, nothing before, between or after them:
//   1 the name exactly as stored;
//   2 for each vertex, for X, Y, Z: a space and the real in 7 columns with 2 decimals;
//   3 for each surface entry: a space and the vertex number;
//   4 for each part: a space, its 5-character name, then a space before each of
//     RotX, RotY, RotZ (integers) and OriginX, OriginY, OriginZ (reals as on line 2).
// No line ends with a blank: the reader's end-of-line test looks only at the
// very next character, so a trailing blank would make it read on.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "objects/ObjectBase.h"
#include "objects/ObjectModel.h"
#include "platform/AtomicWrite.h"
#include "platform/ByteText.h"
#include "platform/Error.h"
#include "platform/Expected.h"

namespace kaze {

// Why a file could not be read: for a bad number, the run-time error code
// (106 for a token that is not a number, 201 for a number out of range), the
// 1-based line of the token and the reason naming it; for a file that could
// not be read at all, line 0 and the OS error number.
using ObjectFileError = Error;

// The error of a token at `line` that is no number (code 106), a number out of
// range (201), or none at all (an empty token: the file ended where a number was due).
ObjectFileError BadNumber(int code, std::size_t line, std::string_view token);

// The file name of a base: its first 8 characters and ".STR".
std::string ObjectFileName(std::string_view base_name);

// Reads the definitions of a whole file. The file ends at its physical end or
// at the first Ctrl-Z (26); an empty file is an empty list. Lines end with CR
// (LF after it is part of the line end) or with a lone LF, as Linux editors
// write them. The end-of-line test before each number or part looks only at
// the very next character. An error names `file`, the line and the token.
Expected<ObjectList, ObjectFileError> ParseObjectFile(std::string_view text, std::string_view file = {});
inline Expected<ObjectList, ObjectFileError> ParseObjectFile(std::span<const std::uint8_t> bytes,
                                                             std::string_view file = {}) {
  return ParseObjectFile(AsText(bytes), file);
}

// The four lines of one definition, and of a whole list.
std::string FormatDefinition(const ObjectDef& def);
std::string FormatObjectFile(const ObjectList& definitions);

// Reads name + ".STR" (found ignoring case) into base. A file that cannot be
// opened is an error of line 0 with the OS error number (Missing() when there
// is none) and sets base.LoadFailed. A malformed file is an error (code 106 or
// 201, naming the file, line and token). Either leaves the base as it was; the
// default base at start-up makes a malformed one fatal, a menu shows both.
Expected<void, ObjectFileError> LoadObjectBase(ObjectBase& base, std::string_view name);
// Writes base to name + ".STR" through a temporary file; a failure leaves the
// old file in place.
Expected<void, Error> SaveObjectBase(const ObjectBase& base, std::string_view name);
// The same as long as the file is still as `expected` (files::SaveIfUnchanged;
// ESTALE when it is not); the new file's fingerprint.
Expected<files::FileFingerprint, Error> SaveObjectBaseIfUnchanged(const ObjectBase& base, std::string_view name,
                                                                  const files::FileState& expected);

}  // namespace kaze
