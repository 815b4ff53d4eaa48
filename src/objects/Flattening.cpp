#include "objects/Flattening.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>

#include "objects/Geometry.h"
#include "objects/ObjectBase.h"

namespace kaze {

namespace {

constexpr int kFullTurn = 360;

// What one walk shares: the definitions being visited, from the top one down
// to the current one, and the definition each part names. A definition that
// includes itself, directly or through others, is met again on the path; that
// part contributes nothing, so the walk always ends and the object is drawn
// once. A part is looked up once per walk however often it is visited (parts
// are visited again at every use).
class WalkState {
 public:
  WalkState(const ObjectBase& base, FlattenBuffers& buffers)
      : base_(base), path_(buffers.path), found_(buffers.found), made_(buffers.made) {
    path_.clear();
    found_.clear();
    made_.clear();
  }

  // The definition q names, or nullptr when it adds nothing: an empty name
  // (Lookup would choose by position) or a definition already on the path.
  const ObjectDef* Child(const PartRef& q) {
    if (q.Name.empty()) return nullptr;
    auto entry = std::lower_bound(found_.begin(), found_.end(), &q,
                                  [](const auto& e, const PartRef* key) { return std::less<>{}(e.first, key); });
    if (entry == found_.end() || entry->first != &q) {
      ShortName name = q.Name;
      std::int16_t index = 0;
      ObjectBase::LookupResult result = base_.Lookup(name, index);
      if (result.made) made_.push_back(std::move(result.made));
      entry = found_.insert(entry, {&q, result.def});
    }
    const ObjectDef* child = entry->second;
    if (child == nullptr || std::find(path_.begin(), path_.end(), child) != path_.end()) return nullptr;
    return child;
  }

  void Enter(const ObjectDef& d) { path_.push_back(&d); }
  void Leave() { path_.pop_back(); }

 private:
  const ObjectBase& base_;
  std::vector<const ObjectDef*>& path_;
  std::vector<std::pair<const PartRef*, const ObjectDef*>>& found_;
  std::vector<std::unique_ptr<ObjectDef>>& made_;
};

std::int16_t ReducedSum(std::int16_t part, std::int16_t parent) {
  return static_cast<std::int16_t>((int{part} + int{parent}) % kFullTurn);
}

// Visits d's own records with `own` (which calls SetRotation first and makes
// every record of d before any part is visited), then d's parts in list order.
// `own` gives false to stop the whole walk at once, and so does Walk.
template <class OwnRecords>
bool Walk(WalkState& state, const ObjectDef& d, const Angles& a, const Vertex& o, OwnRecords& own) {
  if (!own(d, a, o)) return false;
  state.Enter(d);
  for (const PartRef& q : d.Parts) {
    const ObjectDef* child = state.Child(q);
    if (child == nullptr) continue;
    const Vertex child_origin{o.X + q.OriginX, o.Y + q.OriginY, o.Z + q.OriginZ};
    if (!Walk(state, *child, ChildAngles(a, q), child_origin, own)) return false;
  }
  state.Leave();
  return true;
}

// Counts records without making them, and stops once past the limit.
class SizeWalk {
 public:
  explicit SizeWalk(std::size_t limit) : limit_(limit) {}

  bool operator()(const ObjectDef& d, const Angles&, const Vertex&) {
    size_ += 1 + d.Surfaces.size();
    return size_ <= limit_;
  }

  std::size_t Size() const { return size_; }

 private:
  std::size_t limit_;
  std::size_t size_ = 0;
};

class EdgeWalk {
 public:
  EdgeWalk(double perspective, std::vector<EdgeNode>& made) : perspective_(perspective), made_(made) {}

  bool operator()(const ObjectDef& d, const Angles& a, const Vertex& o) {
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
    return true;
  }

 private:
  void MakeEdge(const ObjectDef& d, std::int16_t from, std::int16_t to, const Angles& a, const Vertex& o) {
    const Vertex p1 = Project(TransformPoint(VertexByNumber(d, from), o, a, trig_), perspective_);
    const Vertex p2 = Project(TransformPoint(VertexByNumber(d, to), o, a, trig_), perspective_);
    made_.push_back({p1.X, p1.Y, p2.X, p2.Y});
  }

  double perspective_;
  RotationTrig trig_;
  std::vector<EdgeNode>& made_;  // in making order; the list head is the back
};

class PointWalk {
 public:
  explicit PointWalk(std::vector<Vertex>& made) : made_(made) {}

  bool operator()(const ObjectDef& d, const Angles& a, const Vertex& o) {
    SetRotation(trig_, a);
    for (const SurfaceIndex& e : d.Surfaces) {
      made_.push_back(TransformPoint(VertexByNumber(d, e.VertexNo), o, a, trig_));
    }
    return true;
  }

 private:
  RotationTrig trig_;
  std::vector<Vertex>& made_;  // in making order; the list head is the back
};

constexpr Vertex kTopOrigin{0.0, 0.0, 0.0};

}  // namespace

Angles ChildAngles(const Angles& parent, const PartRef& part) {
  return {ReducedSum(part.RotX, parent.X), ReducedSum(part.RotY, parent.Y), ReducedSum(part.RotZ, parent.Z)};
}

std::size_t FlattenedSize(const ObjectBase& base, const ObjectDef& def, std::size_t limit) {
  FlattenBuffers buffers;
  return FlattenedSize(base, def, limit, buffers);
}

std::size_t FlattenedSize(const ObjectBase& base, const ObjectDef& def, std::size_t limit, FlattenBuffers& buffers) {
  SizeWalk walk(limit);
  WalkState state(base, buffers);
  Walk(state, def, {}, kTopOrigin, walk);
  return walk.Size();
}

std::vector<EdgeNode> FlattenEdges(const ObjectBase& base, const ObjectDef& def, const Angles& angles,
                                   double perspective) {
  FlattenBuffers buffers;
  std::vector<EdgeNode> list;
  FlattenEdges(base, def, angles, perspective, buffers, list);
  return list;
}

void FlattenEdges(const ObjectBase& base, const ObjectDef& def, const Angles& angles, double perspective,
                  FlattenBuffers& buffers, std::vector<EdgeNode>& list) {
  list.clear();
  EdgeWalk walk(perspective, list);
  WalkState state(base, buffers);
  Walk(state, def, angles, kTopOrigin, walk);
  std::reverse(list.begin(), list.end());  // head first
}

std::vector<Vertex> FlattenPoints(const ObjectBase& base, const ObjectDef& def, const Angles& angles) {
  FlattenBuffers buffers;
  std::vector<Vertex> list;
  FlattenPoints(base, def, angles, buffers, list);
  return list;
}

void FlattenPoints(const ObjectBase& base, const ObjectDef& def, const Angles& angles, FlattenBuffers& buffers,
                   std::vector<Vertex>& list) {
  list.clear();
  PointWalk walk(list);
  WalkState state(base, buffers);
  Walk(state, def, angles, kTopOrigin, walk);
  std::reverse(list.begin(), list.end());  // head first
}

}  // namespace kaze
