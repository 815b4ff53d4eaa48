#pragma once
// The object base: the definitions in file and creation order, position 0 being
// the title object. Positions are list positions counted from 0.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "objects/ObjectModel.h"
#include "platform/FileFingerprint.h"

namespace kaze {

using ObjectList = std::vector<std::unique_ptr<ObjectDef>>;

class ObjectBase {
 public:
  ObjectBase() = default;
  ObjectBase(const ObjectBase&) = delete;
  ObjectBase& operator=(const ObjectBase&) = delete;

  ShortName Name;
  // Set by LoadObjectBase (ObjectFile.h) when the file could not be opened.
  bool LoadFailed = false;
  // The file the definitions were loaded from or last saved to, as it was
  // then; none for a base never loaded from or saved to a file.
  std::optional<files::FileFingerprint> File;
  // Objects edited, added or deleted since the last load or save.
  bool Modified = false;

  // The definitions, in order; empty when the base is empty.
  const ObjectList& Definitions() const { return definitions_; }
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
  // The base's whole list becomes definitions; the old definitions are gone.
  void Replace(ObjectList definitions);

  // Lookup by name (name non-empty) or by position (name empty); see ObjectBase.cpp.
  struct LookupResult {
    const ObjectDef* def = nullptr;   // found in the base, or == made.get()
    std::unique_ptr<ObjectDef> made;  // a new empty definition the caller owns
  };
  LookupResult Lookup(ShortName& name, std::int16_t& index) const;

 private:
  ObjectList definitions_;
};

}  // namespace kaze
