#include "objects/Flattening.h"

#include <algorithm>
#include <cstdint>

#include "objects/Geometry.h"
#include "objects/ObjectBase.h"

namespace kaze {

namespace {

constexpr int kFullTurn = 360;

// The definitions being visited, from the top one down to the current one. A
// definition that includes itself, directly or through others, is met again on
// this path; that part contributes nothing, so the walk always ends and the
// object is drawn once.
using WalkPath = std::vector<const ObjectDef*>;

bool OnPath(const WalkPath& path, const ObjectDef* def) {
  return std::find(path.begin(), path.end(), def) != path.end();
}

std::int16_t ReducedSum(std::int16_t part, std::int16_t parent) {
  return static_cast<std::int16_t>((int{part} + int{parent}) % kFullTurn);
}

// Visits d's own records with `own` (which calls SetRotation first and makes
// every record of d before any part is visited), then d's parts in list order.
template <class OwnRecords>
void Walk(const ObjectBase& base, const ObjectDef& d, const Angles& a, const Vertex& o,
          WalkPath& path, OwnRecords& own) {
  own(d, a, o);
  path.push_back(&d);
  for (const PartRef& q : d.Parts) {
    // An empty name would make Lookup choose by position: such a part names nothing.
    if (q.Name.empty()) continue;
    ShortName name = q.Name;
    std::int16_t index = 0;
    const ObjectBase::LookupResult child = base.Lookup(name, index);
    if (child.def == nullptr || OnPath(path, child.def)) continue;
    const Vertex child_origin{o.X + q.OriginX, o.Y + q.OriginY, o.Z + q.OriginZ};
    Walk(base, *child.def, ChildAngles(a, q), child_origin, path, own);
  }
  path.pop_back();
}

class EdgeWalk {
 public:
  explicit EdgeWalk(double perspective) : perspective_(perspective) {}

  void operator()(const ObjectDef& d, const Angles& a, const Vertex& o) {
    SetRotation(trig_, a);
    std::int16_t surface_start = 0;  // 0: no surface open
    // The last entry has no successor and never begins an edge.
    for (std::size_t i = 0; i + 1 < d.Surfaces.size(); ++i) {
      const std::int16_t e = d.Surfaces[i].VertexNo;
      const std::int16_t f = d.Surfaces[i + 1].VertexNo;
      if (surface_start == 0) {
        surface_start = e;
        MakeEdge(d, e, f, a, o);
      } else if (e == surface_start) {
        surface_start = 0;  // e closes the surface; f begins the next one
      } else {
        MakeEdge(d, e, f, a, o);
      }
    }
  }

  // In making order; the list head is the back.
  std::vector<EdgeNode>& Made() { return made_; }

 private:
  void MakeEdge(const ObjectDef& d, std::int16_t from, std::int16_t to, const Angles& a,
                const Vertex& o) {
    const Vertex p1 = Project(TransformPoint(VertexByNumber(d, from), o, a, trig_), perspective_);
    const Vertex p2 = Project(TransformPoint(VertexByNumber(d, to), o, a, trig_), perspective_);
    made_.push_back({p1.X, p1.Y, p2.X, p2.Y});
  }

  double perspective_;
  RotationTrig trig_;
  std::vector<EdgeNode> made_;
};

class PointWalk {
 public:
  void operator()(const ObjectDef& d, const Angles& a, const Vertex& o) {
    SetRotation(trig_, a);
    for (const SurfaceIndex& e : d.Surfaces) {
      made_.push_back(TransformPoint(VertexByNumber(d, e.VertexNo), o, a, trig_));
    }
  }

  std::vector<Vertex>& Made() { return made_; }

 private:
  RotationTrig trig_;
  std::vector<Vertex> made_;
};

constexpr Vertex kTopOrigin{0.0, 0.0, 0.0};

}  // namespace

Angles ChildAngles(const Angles& parent, const PartRef& part) {
  return {ReducedSum(part.RotX, parent.X), ReducedSum(part.RotY, parent.Y),
          ReducedSum(part.RotZ, parent.Z)};
}

std::vector<EdgeNode> FlattenEdges(const ObjectBase& base, const ObjectDef& def,
                                   const Angles& angles, double perspective) {
  EdgeWalk walk(perspective);
  WalkPath path;
  Walk(base, def, angles, kTopOrigin, path, walk);
  std::vector<EdgeNode> list = std::move(walk.Made());
  std::reverse(list.begin(), list.end());  // head first
  return list;
}

std::vector<Vertex> FlattenPoints(const ObjectBase& base, const ObjectDef& def,
                                  const Angles& angles) {
  PointWalk walk;
  WalkPath path;
  Walk(base, def, angles, kTopOrigin, path, walk);
  std::vector<Vertex> list = std::move(walk.Made());
  std::reverse(list.begin(), list.end());  // head first
  return list;
}

}  // namespace kaze
