#pragma once
// The object base: the definitions in file and creation order, position 0 being
// the title object. Positions are list positions counted from 0.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "objects/Flattening.h"
#include "objects/ObjectFile.h"
#include "objects/ObjectModel.h"
#include "platform/Canvas.h"
#include "platform/Files.h"

namespace kaze {

// Shown in the viewport, under the object's name, in place of an object too
// large to draw.
inline constexpr std::string_view kTooComplexToDraw = "too complex to draw";

class ObjectBase {
 public:
  ObjectBase() = default;
  ObjectBase(const ObjectBase&) = delete;
  ObjectBase& operator=(const ObjectBase&) = delete;

  ShortName Name;
  bool LoadFailed = false;
  // The file the definitions were loaded from or last saved to, as it was
  // then; none for a base never loaded from or saved to a file.
  std::optional<files::FileFingerprint> File;
  // Objects edited, added or deleted since the last load or save.
  bool Modified = false;
  std::int16_t DrawLeft = 0, DrawRight = 0, DrawTop = 0, DrawBottom = 0;
  // The most records one Render flattens (see kFlatteningBudget); the fuzz
  // target lowers it to keep each run short.
  std::size_t FlatteningBudget = kFlatteningBudget;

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

  // What one Render call did.
  struct RenderResult {
    // def with everything it includes passed FlatteningBudget: nothing of it
    // was drawn, and the viewport shows its name over kTooComplexToDraw.
    bool too_complex = false;
  };
  // Draws def with everything it includes into the current viewport of canvas:
  // zoom == 0 a fitted wireframe with the name (zoom receives the fitted value),
  // otherwise filled surfaces farthest first at that zoom. An object too large
  // to flatten is not drawn: the viewport is cleared and says so, zoom stays as
  // it was, and the result tells the caller.
  RenderResult Render(Canvas& canvas, const ObjectDef& def, const Angles& angles,
                      double perspective, double& zoom) const;

 private:
  std::vector<std::unique_ptr<ObjectDef>> definitions_;
};

}  // namespace kaze
