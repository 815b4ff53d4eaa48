#include "objects/Drawing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "objects/Geometry.h"

namespace kaze {

namespace {

// Positions in the point list; the flattening budget keeps lists far shorter.
using PointIndex = std::uint32_t;
constexpr PointIndex kNoPoint = std::numeric_limits<PointIndex>::max();
constexpr double kNeverFarthest = std::numeric_limits<double>::infinity();

// For points of the list, the next point that SameVertex finds equal to it,
// or kNoPoint; a point with a coordinate that is not a number equals none.
// Found with a hash table of the values seen so far, walking from the end of
// the list back only as far as a point asked about: the far closings that
// need the table often lie in one part of the list. The table grows with the
// number of distinct values (faces share their corners, so there are far
// fewer than points), which keeps it small enough for the cache.
class EqualPoints {
 public:
  // Nothing is walked yet; next and table are the caller's storage.
  EqualPoints(std::span<const Vertex> points, std::vector<PointIndex>& table, std::vector<PointIndex>& spare,
              std::vector<PointIndex>& next)
      : points_(points), table_(table), spare_(spare), next_(next), walked_from_(points.size()) {
    table_.assign(kFirstSlots, kNoPoint);
    next_.resize(points.size());
  }

  // The entry of `point`: its next equal point, which the caller may replace
  // by a later one of the same value.
  PointIndex& Next(PointIndex point) {
    if (point < walked_from_) WalkBackTo(point < kStride ? 0 : std::min<std::size_t>(point, walked_from_ - kStride));
    return next_[point];
  }

 private:
  static constexpr std::size_t kFirstSlots = 1024;
  static constexpr std::size_t kStride = 1024;  // the least a walk goes back, so that walks are few

  static std::uint64_t Hash(const Vertex& p) {
    // Adding 0 turns -0 into 0, so that equal points hash alike.
    const std::uint64_t x = std::bit_cast<std::uint64_t>(p.X + 0.0);
    const std::uint64_t y = std::bit_cast<std::uint64_t>(p.Y + 0.0);
    const std::uint64_t z = std::bit_cast<std::uint64_t>(p.Z + 0.0);
    std::uint64_t h = x * 0x9E3779B97F4A7C15ULL;
    h = (h ^ (h >> 29) ^ y) * 0xBF58476D1CE4E5B9ULL;
    h = (h ^ (h >> 32) ^ z) * 0x94D049BB133111EBULL;
    return h ^ (h >> 31);
  }

  // At most half the slots are taken.
  void Grow() {
    spare_.assign(table_.size() * 2, kNoPoint);
    spare_.swap(table_);
    const std::size_t mask = table_.size() - 1;
    for (const PointIndex point : spare_) {
      if (point == kNoPoint) continue;
      std::size_t slot = Hash(points_[point]) & mask;
      while (table_[slot] != kNoPoint) slot = (slot + 1) & mask;
      table_[slot] = point;
    }
  }

  // The slot of a point a few steps ahead is asked for early, so that the
  // misses of a table larger than the cache overlap; its hash is kept until
  // the point's turn.
  void WalkBackTo(std::size_t first) {
    constexpr std::size_t kAhead = 8;
    std::array<std::uint64_t, kAhead> ahead{};
    const std::size_t end = walked_from_;
    for (std::size_t i = end; i-- > first;) {
      if (i + kAhead >= end) ahead[i % kAhead] = Hash(points_[i]);
      const std::uint64_t h = ahead[i % kAhead];
      if (i >= first + kAhead) {
        ahead[i % kAhead] = Hash(points_[i - kAhead]);
        __builtin_prefetch(&table_[ahead[i % kAhead] & (table_.size() - 1)]);
      }
      next_[i] = kNoPoint;
      const Vertex& p = points_[i];
      if (std::isnan(p.X) || std::isnan(p.Y) || std::isnan(p.Z)) continue;
      const std::size_t mask = table_.size() - 1;
      std::size_t slot = h & mask;
      while (table_[slot] != kNoPoint && !SameVertex(points_[table_[slot]], p)) slot = (slot + 1) & mask;
      next_[i] = table_[slot];
      table_[slot] = static_cast<PointIndex>(i);
      if (next_[i] == kNoPoint && 2 * ++values_ > mask) Grow();
    }
    walked_from_ = first;
  }

  std::span<const Vertex> points_;
  std::vector<PointIndex>& table_;  // the nearest point walked of each value
  std::vector<PointIndex>& spare_;  // the table before it grew; kept, so that a frame drawn again allocates nothing
  std::vector<PointIndex>& next_;   // valid from walked_from_ on
  std::size_t walked_from_;
  std::size_t values_ = 0;
};

// The farthest point among the points that take part in the choice, the
// earlier one on equal depth: a tournament tree over list positions, eight
// players to a game, so that a point's leaving or joining costs log n. Each
// game keeps its winner's depth beside its position, so replaying a game reads
// its own players and never the points.
class FarthestPointTree {
 public:
  static constexpr std::size_t kPlayers = std::tuple_size_v<decltype(FillBuffers::PointGame::depth)>;
  static_assert(kPlayers == 8 && std::tuple_size_v<decltype(FillBuffers::WinnerGame::depth)> == kPlayers);

  // The tree lives in the caller's vectors; Build fills them.
  FarthestPointTree(std::vector<FillBuffers::PointGame>& leaves, std::vector<FillBuffers::WinnerGame>& winners,
                    std::vector<PointIndex>& games)
      : leaves_(leaves), winners_(winners), games_(games) {}

  // Room for `points` points, whose depths the caller then gives with Change
  // before it calls PlayAll.
  void Reset(std::size_t points) {
    leaves_.resize((points + kPlayers - 1) / kPlayers);
    if (points % kPlayers != 0) leaves_.back().depth.fill(kNeverFarthest);  // the places past the last point
  }

  // Plays every game once the leaves hold their depths. Each level holds the
  // winners of the games played on the one below, until a single game is
  // left: the final. The levels lie one after the other in one vector.
  void PlayAll() {
    const std::size_t games = leaves_.size();
    levels_ = 0;
    std::size_t size = 0;
    for (std::size_t below = games;; below = (below + kPlayers - 1) / kPlayers) {
      level_start_[levels_++] = size;
      size += (below + kPlayers - 1) / kPlayers;
      if (below == 1) break;
    }
    FillBuffers::WinnerGame empty_level{};
    empty_level.depth.fill(kNeverFarthest);
    empty_level.point.fill(kNoPoint);
    winners_.assign(size, empty_level);
    for (std::size_t level = 0; level < levels_; ++level) {
      const std::size_t below = level == 0 ? games : level_start_[level] - level_start_[level - 1];
      for (std::size_t game = 0; game < below; ++game) Replay(level, game);
    }
  }

  // depth kNeverFarthest takes the point out of the choice; the games above
  // it are played again by the next ReplayAbove that names it.
  void Change(PointIndex point, double depth) { leaves_[point / kPlayers].depth[point % kPlayers] = depth; }

  // Replays the games above the changed `points` (in list order), level by
  // level, only as far as a winner changes: a game that several of them share
  // is played once.
  void ReplayAbove(std::span<const PointIndex> points) {
    std::array<PointIndex, kMaxFillPoints> few;  // a surface's games; only the first `count` are read
    PointIndex* games = few.data();
    if (points.size() > few.size()) {
      games_.resize(points.size());
      games = games_.data();
    }
    std::size_t count = 0;
    for (const PointIndex point : points) {
      if (count == 0 || games[count - 1] != point / kPlayers) games[count++] = point / kPlayers;
    }
    std::size_t level = 0;
    for (; level < levels_ && count > 1; ++level) {
      std::size_t changed = 0;
      for (std::size_t i = 0; i < count; ++i) {
        if (!Replay(level, games[i])) continue;
        const PointIndex above = games[i] / kPlayers;
        if (changed == 0 || games[changed - 1] != above) games[changed++] = above;
      }
      count = changed;
    }
    // From where a single game is left, one game a level.
    if (count == 0) return;
    for (std::size_t game = games[0]; level < levels_ && Replay(level, game); ++level) game /= kPlayers;
  }

  PointIndex Farthest() const { return Final().point[0]; }
  double FarthestDepth() const { return Final().depth[0]; }

  // Asks for the games that taking out `point` replays first.
  void Prefetch(PointIndex point) const {
    __builtin_prefetch(&leaves_[point / kPlayers]);
    const FillBuffers::WinnerGame& game = winners_[point / (kPlayers * kPlayers)];
    __builtin_prefetch(&game.depth);
    __builtin_prefetch(&game.point);
  }

 private:
  // Levels of eight players each for up to 2^32 points.
  static constexpr std::size_t kMaxLevels = 12;

  const FillBuffers::WinnerGame& Final() const { return winners_[level_start_[levels_ - 1]]; }

  // The smallest of eight depths and its player, the first on equal depth.
  // Played as games of two that carry the depth along with the player, so
  // that no game waits for a load of the one before, and compile without
  // branches: which player wins is as good as random, and a mispredicted
  // branch costs more than the comparisons.
  struct Lead {
    double depth;
    std::size_t player;
  };
  static Lead Winner(const std::array<double, kPlayers>& depth) {
    auto play = [](Lead first, Lead second) {
      // All ones when the second player wins: the player is picked by a mask,
      // the depth by the minimum, so that the compiler has no branch to make.
      const std::size_t second_wins = 0 - static_cast<std::size_t>(second.depth < first.depth);
      return Lead{second.depth < first.depth ? second.depth : first.depth,
                  first.player ^ ((first.player ^ second.player) & second_wins)};
    };
    auto at = [&depth](std::size_t player) { return Lead{depth[player], player}; };
    return play(play(play(at(0), at(1)), play(at(2), at(3))), play(play(at(4), at(5)), play(at(6), at(7))));
  }

  // Plays game `game` of level `level` (level 0 plays the points) again; says
  // whether its winner or the winner's depth changed.
  bool Replay(std::size_t level, std::size_t game) {
    double best = kNeverFarthest;
    PointIndex winner = kNoPoint;
    if (level == 0) {
      const Lead lead = Winner(leaves_[game].depth);
      best = lead.depth;
      winner = static_cast<PointIndex>(kPlayers * game + lead.player);
    } else {
      const FillBuffers::WinnerGame& players = winners_[level_start_[level - 1] + game];
      const Lead lead = Winner(players.depth);
      best = lead.depth;
      winner = players.point[lead.player];
    }
    FillBuffers::WinnerGame& result = winners_[level_start_[level] + game / kPlayers];
    const std::size_t place = game % kPlayers;
    if (result.point[place] == winner && result.depth[place] == best) return false;
    result.point[place] = winner;
    result.depth[place] = best;
    return true;
  }

  std::vector<FillBuffers::PointGame>& leaves_;
  std::vector<FillBuffers::WinnerGame>& winners_;  // level by level, the final last
  std::vector<PointIndex>& games_;                 // the games ReplayAbove plays on one level
  std::array<std::size_t, kMaxLevels> level_start_{};
  std::size_t levels_ = 0;
};

// A set of list positions kept as a tree of 64-bit words: level 0 has a bit
// per position, and a bit on each level above says that the word below it is
// not empty. The member before or after a position is found in a few word
// steps, however far away it lies.
class PositionSet {
 public:
  // Empty, for positions below `size`, in the caller's words.
  PositionSet(std::size_t size, std::vector<std::vector<std::uint64_t>>& levels) : levels_(levels) {
    std::size_t words = 0;
    std::size_t count = 0;
    do {
      words = (size + 63) / 64;
      if (levels_.size() <= count) levels_.emplace_back();
      levels_[count++].assign(words, 0);
      size = words;
    } while (words > 1);
    levels_.resize(count);
  }

  bool Contains(PointIndex position) const { return (levels_[0][position / 64] >> (position % 64) & 1) != 0; }

  void Insert(PointIndex position) {
    for (std::vector<std::uint64_t>& level : levels_) {
      const bool was_empty = level[position / 64] == 0;
      level[position / 64] |= std::uint64_t{1} << (position % 64);
      if (!was_empty) return;
      position /= 64;
    }
  }

  void Erase(PointIndex position) {
    for (std::vector<std::uint64_t>& level : levels_) {
      level[position / 64] &= ~(std::uint64_t{1} << (position % 64));
      if (level[position / 64] != 0) return;
      position /= 64;
    }
  }

  // The largest member not above `position`, or kNoPoint.
  PointIndex AtOrBefore(PointIndex position) const {
    std::size_t at = position;
    std::size_t level = 0;
    for (;;) {
      const std::uint64_t word = levels_[level][at / 64] & (~std::uint64_t{0} >> (63 - at % 64));
      if (word != 0) {
        at = at / 64 * 64 + (63 - static_cast<std::size_t>(std::countl_zero(word)));
        break;
      }
      if (at / 64 == 0 || level + 1 == levels_.size()) return kNoPoint;
      at = at / 64 - 1;
      ++level;
    }
    while (level-- > 0) at = at * 64 + (63 - static_cast<std::size_t>(std::countl_zero(levels_[level][at])));
    return static_cast<PointIndex>(at);
  }

  // The smallest member above `position`, or kNoPoint.
  PointIndex After(PointIndex position) const {
    std::size_t at = std::size_t{position} + 1;
    std::size_t level = 0;
    for (;;) {
      if (at / 64 >= levels_[level].size()) return kNoPoint;
      const std::uint64_t word = levels_[level][at / 64] & (~std::uint64_t{0} << (at % 64));
      if (word != 0) {
        at = at / 64 * 64 + static_cast<std::size_t>(std::countr_zero(word));
        break;
      }
      if (level + 1 == levels_.size()) return kNoPoint;
      at = at / 64 + 1;
      ++level;
    }
    while (level-- > 0) at = at * 64 + static_cast<std::size_t>(std::countr_zero(levels_[level][at]));
    return static_cast<PointIndex>(at);
  }

 private:
  std::vector<std::vector<std::uint64_t>>& levels_;
};

// The point list while it is drawn, cut into surfaces exactly as a scan from
// the head cuts it: a surface begins at a point and ends at the next point
// equal to it, or at the end of the list. Every point but the first of its
// surface takes part in the choice of the farthest surface.
//
// Taking out a whole surface leaves the cuts of the rest as they were. A
// surface longer than the polygon buffer loses only its first points; its
// remaining points begin a new surface, so the list is cut again from there
// until a cut falls where one already was.
class RemainingSurfaces {
 public:
  // Also puts every point on the screen through `map`, in the same pass.
  RemainingSurfaces(std::span<const Vertex> points, const ScreenMapping& map, FillBuffers& buffers)
      : points_(points),
        links_(buffers.links),
        closing_(buffers.closing),
        equal_table_(buffers.equal_table),
        equal_spare_(buffers.equal_spare),
        next_equal_(buffers.next_equal),
        alive_(buffers.alive),
        changed_(buffers.changed),
        starts_(points.size(), buffers.start_levels),
        tree_(buffers.leaves, buffers.winners, buffers.games) {
    alive_.assign(points.size(), 1);
    links_.resize(points.size());
    closing_.resize(points.size());
    buffers.screen.resize(points.size());
    tree_.Reset(points.size());
    // One pass over the points for all that is read of each of them.
    for (PointIndex i = 0; i < points.size(); ++i) {
      const Vertex& p = points[i];
      links_[i] = {i + 1 < points.size() ? i + 1 : kNoPoint, i > 0 ? i - 1 : kNoPoint};
      buffers.screen[i] = {TruncateToPixel(map.X(p.X)), TruncateToPixel(map.Y(p.Y))};
      tree_.Change(i, ChoiceDepth(p));
    }
    head_ = points.empty() ? kNoPoint : 0;
    // The first cut: its surfaces follow one another, so none holds the first
    // point of another, and the games are played once the first points are
    // out of the choice.
    for (PointIndex point = head_; point != kNoPoint;) {
      const PointIndex closing = NextEqualInList(point);
      starts_.Insert(point);
      closing_[point] = closing;
      tree_.Change(point, kNeverFarthest);
      point = closing == kNoPoint ? kNoPoint : links_[closing].next;
    }
    tree_.PlayAll();
  }

  bool Empty() const { return head_ == kNoPoint; }

  // The first point of the surface holding the farthest point. The head's
  // depth is the one to beat: when no later point lies strictly farther, the
  // head's own surface is chosen.
  PointIndex FarthestSurface() const {
    const PointIndex farthest = tree_.Farthest();
    if (!(tree_.FarthestDepth() < points_[head_].Z)) return head_;
    return starts_.AtOrBefore(farthest);
  }

  // Asks for what taking out the surface from `start` reads first, so that
  // it arrives while the caller draws.
  void Prefetch(PointIndex start) const {
    const PointIndex later =
        std::min<PointIndex>(start + kMaxFillPoints - 1, static_cast<PointIndex>(links_.size() - 1));
    __builtin_prefetch(&links_[start]);
    __builtin_prefetch(&links_[later]);
    __builtin_prefetch(&closing_[start]);
    __builtin_prefetch(&alive_[start]);
    tree_.Prefetch(start);
    tree_.Prefetch(later);
  }

  // Takes out the surface that begins at `start`: its points in list order up
  // to and including its closing copy of the first point, at most
  // kMaxFillPoints of them, never past the end of the list. `take` receives
  // the position of each point taken out.
  template <class Take>
  void TakeSurface(PointIndex start, Take take) {
    const PointIndex before = links_[start].previous;
    const PointIndex closing = closing_[start];
    PointIndex next = start;
    std::array<PointIndex, kMaxFillPoints> taken;  // only the first `count` are read
    std::size_t count = 0;
    bool closed = false;
    while (next != kNoPoint && !closed && count < kMaxFillPoints) {
      closed = next == closing;
      take(next);
      alive_[next] = 0;
      taken[count++] = next;
      next = links_[next].next;
    }
    for (std::size_t i = 0; i < count; ++i) tree_.Change(taken[i], kNeverFarthest);
    tree_.ReplayAbove(std::span<const PointIndex>(taken.data(), count));
    starts_.Erase(start);
    if (before == kNoPoint) {
      head_ = next;
    } else {
      links_[before].next = next;
    }
    if (next != kNoPoint) links_[next].previous = before;
    // After a whole surface `next` already begins one, and nothing changes.
    if (next != kNoPoint) CutFrom(next);
  }

 private:
  // A depth that is not a number is never smaller than another: such a point
  // never makes its surface the farthest.
  static double ChoiceDepth(const Vertex& p) { return std::isnan(p.Z) ? kNeverFarthest : p.Z; }

  // The next point of the list equal to `point`. A surface's closing copy
  // mostly follows a few points later, so the list is searched step by step;
  // the first search that goes further builds the table of equal points
  // (which costs more than all the short searches of most scenes), and all
  // later ones use it.
  PointIndex NextEqualInList(PointIndex point) {
    constexpr int kSearchSteps = 64;
    if (!equal_) {
      const Vertex& first = points_[point];
      if (std::isnan(first.X) || std::isnan(first.Y) || std::isnan(first.Z)) return kNoPoint;
      PointIndex found = links_[point].next;
      for (int step = 0; found != kNoPoint && step < kSearchSteps; found = links_[found].next, ++step) {
        if (SameVertex(points_[found], first)) return found;
      }
      if (found == kNoPoint) return kNoPoint;
      equal_.emplace(points_, equal_table_, equal_spare_, next_equal_);
    }
    return NextEqualInTable(point);
  }

  // The same from the table, skipping points taken out (and remembering the
  // skip, since they never come back).
  PointIndex NextEqualInTable(PointIndex point) {
    PointIndex& entry = equal_->Next(point);
    PointIndex found = entry;
    while (found != kNoPoint && !alive_[found]) found = equal_->Next(found);
    for (PointIndex k = entry; k != found;) {
      PointIndex& skipped = equal_->Next(k);
      k = skipped;
      skipped = found;
    }
    entry = found;
    return found;
  }

  // The closing copy of a surface's first point stays in the list as long as
  // that point begins a surface: nothing but the surface itself takes it out.
  void BeginSurface(PointIndex point, PointIndex closing) {
    starts_.Insert(point);
    closing_[point] = closing;
    tree_.Change(point, kNeverFarthest);
    changed_.push_back(point);
  }

  // Earlier first points that now lie inside the surface from `start` to
  // `closing` (to the end of the list when kNoPoint) join the choice.
  void EndSurface(PointIndex start, PointIndex closing) {
    for (PointIndex inside = starts_.After(start); inside != kNoPoint && (closing == kNoPoint || inside <= closing);
         inside = starts_.After(inside)) {
      tree_.Change(inside, ChoiceDepth(points_[inside]));
      changed_.push_back(inside);
      starts_.Erase(inside);
    }
  }

  // Cuts the list into surfaces from `point` on, until a cut falls on the
  // first point of a surface that is already there. The points it changes
  // come in list order, and their games are replayed together at the end.
  void CutFrom(PointIndex point) {
    if (point == kNoPoint || starts_.Contains(point)) return;
    changed_.clear();
    while (point != kNoPoint && !starts_.Contains(point)) {
      const PointIndex closing = NextEqualInList(point);
      BeginSurface(point, closing);
      EndSurface(point, closing);
      if (closing == kNoPoint) break;
      point = links_[closing].next;
    }
    tree_.ReplayAbove(changed_);
  }

  std::span<const Vertex> points_;
  std::vector<FillBuffers::Links>& links_;  // the list that remains
  std::vector<PointIndex>& closing_;        // of each first point, its closing copy or kNoPoint
  std::vector<PointIndex>& equal_table_;
  std::vector<PointIndex>& equal_spare_;
  std::vector<PointIndex>& next_equal_;
  std::optional<EqualPoints> equal_;  // made only when searching the list costs too much
  std::vector<std::uint8_t>& alive_;
  std::vector<PointIndex>& changed_;  // the points a cut changed in the tree
  PointIndex head_ = kNoPoint;
  PositionSet starts_;  // the first point of every surface
  FarthestPointTree tree_;
};

}  // namespace

void DrawEdges(Canvas& canvas, std::vector<EdgeNode>& edges) {
  for (const EdgeNode& edge : edges) {
    canvas.Line(RoundToPixel(edge.X1), RoundToPixel(edge.Y1), RoundToPixel(edge.X2), RoundToPixel(edge.Y2));
  }
  edges.clear();
}

void FillSurfaces(Canvas& canvas, std::vector<Vertex>& points, double perspective, double zoom,
                  const DrawingRect& rect) {
  FillBuffers buffers;
  FillSurfaces(canvas, points, perspective, zoom, rect, buffers);
}

void FillSurfaces(Canvas& canvas, std::vector<Vertex>& points, double perspective, double zoom, const DrawingRect& rect,
                  FillBuffers& buffers) {
  if (points.empty()) return;
  for (Vertex& p : points) p = Project(p, perspective);
  RemainingSurfaces remaining(points, FilledMapping(points, zoom, rect), buffers);
  const std::vector<ScreenPoint>& screen = buffers.screen;
  // The points of one FillPoly call.
  std::array<ScreenPoint, kMaxFillPoints> polygon{};
  PointIndex start = remaining.FarthestSurface();
  const PointIndex last_point = static_cast<PointIndex>(points.size() - 1);
  for (;;) {
    std::size_t count = 0;
    remaining.TakeSurface(start, [&](PointIndex i) { polygon[count++] = screen[i]; });
    const bool last = remaining.Empty();
    // The next surface is chosen before this one is drawn, so that what taking
    // it out reads comes from memory while the polygon is filled.
    if (!last) {
      start = remaining.FarthestSurface();
      remaining.Prefetch(start);
      __builtin_prefetch(&screen[start]);
      __builtin_prefetch(&screen[std::min<PointIndex>(start + kMaxFillPoints - 1, last_point)]);
    }
    canvas.FillPoly(std::span<const ScreenPoint>(polygon.data(), count));
    if (last) break;
  }
  points.clear();
}

}  // namespace kaze
