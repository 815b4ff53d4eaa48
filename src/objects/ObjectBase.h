#pragma once
// The object base: the definitions in file and creation order, position 0 being
// the title object. Positions are list positions counted from 0.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "objects/ObjectFile.h"
#include "objects/ObjectModel.h"
#include "platform/Canvas.h"
#include "platform/Files.h"

namespace kaze {

class ObjectBase {
 public:
  ObjectBase() = default;
  ObjectBase(const ObjectBase&) = delete;
  ObjectBase& operator=(const ObjectBase&) = delete;

  ShortName Name;
  bool LoadFailed = false;
  std::int16_t DrawLeft = 0, DrawRight = 0, DrawTop = 0, DrawBottom = 0;

  // The definitions, in order; empty when the base is empty.
  const std::vector<std::unique_ptr<ObjectDef>>& Definitions() const { return definitions_; }
  std::size_t Count() const { return definitions_.size(); }
  const ObjectDef* First() const { return definitions_.empty() ? nullptr : definitions_.front().get(); }
  const ObjectDef* At(std::size_t position) const {
    return position < definitions_.size() ? definitions_[position].get() : nullptr;
  }
  // The editor changes a definition of the base in place.
  ObjectDef* At(std::size_t position) {
    return position < definitions_.size() ? definitions_[position].get() : nullptr;
  }
  // Position of the definition called `name` (exact comparison), or Count() when none.
  std::size_t PositionOf(std::string_view name) const;

  // Appends def unless its name is taken; when not linked, def is handed back to the caller.
  std::unique_ptr<ObjectDef> Add(std::unique_ptr<ObjectDef> def);
  void Delete(std::string_view name);
  void Clear();

  // Lookup by name (name non-empty) or by position (name empty); see ObjectBase.cpp.
  struct LookupResult {
    const ObjectDef* def = nullptr;         // found in the base, or == made.get()
    std::unique_ptr<ObjectDef> made;        // a new empty definition the caller owns
  };
  LookupResult Lookup(ShortName& name, std::int16_t& index) const;

  // Reads name + ".STR" (found ignoring case). LoadFailed when it cannot be opened.
  // A malformed file is an error (code 106 or 201, naming the file, line and
  // token) and leaves the base as it was; the default base at start-up makes
  // it fatal, a menu shows it.
  Expected<void, ObjectFileError> Load(std::string_view name);
  // Writes name + ".STR" through a temporary file; a failure leaves the old file in place.
  Expected<void, files::FileError> Save(std::string_view name) const;

  // Draws def with everything it includes into the current viewport of canvas:
  // zoom == 0 a fitted wireframe with the name (zoom receives the fitted value),
  // otherwise filled surfaces farthest first at that zoom.
  void Render(Canvas& canvas, const ObjectDef& def, const Angles& angles, double perspective,
              double& zoom) const;

 private:
  std::vector<std::unique_ptr<ObjectDef>> definitions_;
};

}  // namespace kaze
