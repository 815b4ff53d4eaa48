#pragma once
// Flattening: a definition and, recursively, the definitions its parts place
// inside it, turned into one list in a common space: projected edges for the
// wireframe, transformed surface points for the filled drawing.
//
// Lists are returned head first. Each record is conceptually put in front of
// the list as it is made, so the head holds the last record made: the records
// of the last part visited come first, those of the top definition's first
// surface last, and within a surface the points run backwards.
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "objects/ObjectModel.h"

namespace kaze {

class ObjectBase;

// One projected edge; the fitting later rewrites the ends as pixel positions.
struct EdgeNode {
  double X1 = 0.0, Y1 = 0.0;
  double X2 = 0.0, Y2 = 0.0;
  friend bool operator==(const EdgeNode&, const EdgeNode&) = default;
};

// What the walks of one caller keep between calls, so that flattening the same
// scene again allocates nothing. Between calls it holds nothing of meaning.
struct FlattenBuffers {
  std::vector<const ObjectDef*> path;
  // The definition each part names, sorted by part; parts are few, visits many.
  std::vector<std::pair<const PartRef*, const ObjectDef*>> found;
  std::vector<std::unique_ptr<ObjectDef>> made;  // empty definitions Lookup made
};

// The angles a part is visited at: each sum reduced by the remainder of
// truncating division by 360, which keeps the sum's sign (-400 gives -40).
Angles ChildAngles(const Angles& parent, const PartRef& part);

// Parts are expanded again at every use, so a few definitions that include
// each other twice over make a list that doubles with every level. The most
// records one drawing flattens: every definition visited counts one and every
// surface entry reached one (a point of the filled drawing, at most one edge of
// the wireframe). Real objects stay far below it.
constexpr std::size_t kFlatteningBudget = 4'000'000;

// The records that flattening def makes, by the count above, found without
// making them; the count stops as soon as it passes `limit`, so a result above
// limit means only "more than limit", and costs no more than limit to find.
// The angles do not change which parts are visited.
std::size_t FlattenedSize(const ObjectBase& base, const ObjectDef& def, std::size_t limit);
std::size_t FlattenedSize(const ObjectBase& base, const ObjectDef& def, std::size_t limit, FlattenBuffers& buffers);

// The two walks make every record, however many: Render asks FlattenedSize
// first.
//
// Projected edges of every surface of def and of its parts, parts looked up by
// name in base. A surface gives the edges between its consecutive entries up to
// its closing entry; nothing joins one surface to the next.
std::vector<EdgeNode> FlattenEdges(const ObjectBase& base, const ObjectDef& def, const Angles& angles,
                                   double perspective);
// The same into `list`, which is emptied first and keeps its capacity.
void FlattenEdges(const ObjectBase& base, const ObjectDef& def, const Angles& angles, double perspective,
                  FlattenBuffers& buffers, std::vector<EdgeNode>& list);

// One transformed (not projected) point for every surface entry, closing
// entries included, of def and of its parts.
std::vector<Vertex> FlattenPoints(const ObjectBase& base, const ObjectDef& def, const Angles& angles);
void FlattenPoints(const ObjectBase& base, const ObjectDef& def, const Angles& angles, FlattenBuffers& buffers,
                   std::vector<Vertex>& list);

}  // namespace kaze
