#include "objects/ObjectBase.h"

#include <algorithm>
#include <limits>
#include <string>

namespace kaze {

namespace {

constexpr std::size_t kNameLength = ShortName::kMaxLength;

// Names are compared as whole strings: length and every character.
bool Named(const std::unique_ptr<ObjectDef>& def, std::string_view name) { return def->Name.str() == name; }

std::int16_t AsIndex(std::size_t position) {
  constexpr auto kHighest = static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max());
  return static_cast<std::int16_t>(std::min(position, kHighest));
}

}  // namespace

std::size_t ObjectBase::PositionOf(std::string_view name) const {
  const auto found =
      std::find_if(definitions_.begin(), definitions_.end(), [name](const auto& def) { return Named(def, name); });
  return static_cast<std::size_t>(found - definitions_.begin());
}

std::unique_ptr<ObjectDef> ObjectBase::Add(std::unique_ptr<ObjectDef> def) {
  if (PositionOf(def->Name) < definitions_.size()) return def;  // the name is taken
  definitions_.push_back(std::move(def));
  return nullptr;
}

void ObjectBase::Delete(std::string_view name) {
  const std::string_view cut = name.substr(0, kNameLength);
  const std::size_t position = PositionOf(cut);
  if (position < definitions_.size()) {
    definitions_.erase(definitions_.begin() + static_cast<std::ptrdiff_t>(position));
  }
}

void ObjectBase::Clear() {
  // Always the first, by its name, until the base is empty.
  while (!definitions_.empty()) Delete(definitions_.front()->Name);
}

void ObjectBase::Replace(ObjectList definitions) { definitions_ = std::move(definitions); }

// By name (name not empty): name is padded with spaces and cut to 5 characters,
// then searched from position 1 on (the title object at position 0 is never
// found by name). Found: index := its position. Not found: a new empty
// definition of that name, owned by the caller, and index := the position it
// would take if appended (1 for an empty base).
//
// By position (name empty): the definition at index, index raised to 1 and
// stopped at the last position; index := the position reached. Fewer than two
// definitions: nothing, index unchanged.
//
// Either way name := the returned definition's name.
ObjectBase::LookupResult ObjectBase::Lookup(ShortName& name, std::int16_t& index) const {
  LookupResult result;
  if (!name.empty()) {
    name = PaddedName(name);
    const auto after_title = definitions_.empty() ? definitions_.begin() : definitions_.begin() + 1;
    const auto found =
        std::find_if(after_title, definitions_.end(), [&name](const auto& def) { return Named(def, name); });
    if (found != definitions_.end()) {
      index = AsIndex(static_cast<std::size_t>(found - definitions_.begin()));
      result.def = found->get();
    } else {
      result.made = std::make_unique<ObjectDef>();
      result.made->Name = name;
      result.def = result.made.get();
      index = AsIndex(std::max<std::size_t>(definitions_.size(), 1));
    }
  } else {
    if (definitions_.size() < 2) return result;
    const std::size_t last = definitions_.size() - 1;
    const std::size_t position = index < 1 ? 1 : std::min(static_cast<std::size_t>(index), last);
    index = AsIndex(position);
    result.def = definitions_[position].get();
  }
  name = result.def->Name;
  return result;
}

}  // namespace kaze
