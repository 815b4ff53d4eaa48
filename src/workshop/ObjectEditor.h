#pragma once
// The object editor: builds a definition out of parts (other objects, each
// with an origin and a rotation) and surfaces typed corner by corner, redrawing
// it as a fitted wire frame after every step.
#include <cstdint>

#include "objects/ObjectModel.h"
#include "shell/Workstation.h"

namespace kaze {

// Asks for a name and edits that object (an existing one in place, a new one
// added to the base by "0"); ends with LastKey "1". "5" and "8" change ViewAngles.
void ObjectEditor(Workstation& ws);

// The 1-based number of the first vertex equal to v (exactly), or of v appended.
std::int16_t AddVertex(ObjectDef& def, const Vertex& v);
void AddSurfaceIndex(ObjectDef& def, std::int16_t vertex_number);
void AddPart(ObjectDef& def, const PartRef& part);
// Removes the trailing run of the surface list that ends with the repetition of
// its own first vertex number (an unclosed trailing run counts as one surface).
// The vertices stay, so every other surface keeps its numbers.
void DeleteLastSurface(ObjectDef& def);

}  // namespace kaze
