/*
 * Turns a design file into images, a slide file, an options file and, where needed, a mirror pairs
 * file. Resolve finds the objects and their partners, Planner draws and measures candidate views
 * and picks the slides, and writing starts only after the balance verdict and RefusedOutputs. One
 * RandomSource feeds the grid, the practice slides and then the angles in their listed order, so
 * moving a draw changes what a seed produces. Planned slides point into Resolved, which must
 * outlive them, and one ViewCache serves both measuring and saving.
 */
#include "labdata/Design.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <numeric>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "labdata/CommandNames.h"
#include "labdata/DesignFile.h"
#include "labdata/DesignMatch.h"
#include "labdata/DesignPictures.h"
#include "labdata/SlideStats.h"
#include "objects/ObjectBase.h"
#include "objects/ObjectFile.h"
#include "platform/AtomicWrite.h"
#include "platform/BaseFileName.h"
#include "platform/ByteText.h"
#include "platform/ExitCodes.h"
#include "platform/FileNames.h"
#include "platform/NumberFormat.h"
#include "platform/RandomSource.h"
#include "platform/ReadFile.h"
#include "protocol/ImageManifest.h"
#include "protocol/MirrorPairs.h"
#include "slides/ExperimentOptions.h"
#include "slides/SlideBase.h"
#include "slides/SlideFile.h"

namespace kaze::labdata {

namespace {

constexpr int kFullCircle = 360;
constexpr int kQuarterTurn = 90;
// Base views tried per object, angle and kind: all of them up to this many.
constexpr std::size_t kMostBaseViews = 36;
// The correct answers written into the slides: y for a same-object slide, n for a mirror slide.
constexpr char kSameKey = 'y', kMirrorKey = 'n';

// An object of the base, by its name without the padding blanks.
struct Figure {
  // Compared by address to tell whether two figures are the same object, so figures from two
  // different bases cannot be compared.
  const ObjectDef* def = nullptr;
  std::string name;
};

struct FigurePair {
  Figure object, partner;
};

struct Resolved {
  // Held by pointer so that moving a Resolved, into an Expected or out of a function, leaves the
  // base at its address while the pairs point to its objects.
  std::unique_ptr<ObjectBase> base = std::make_unique<ObjectBase>();
  std::vector<FigurePair> test, practice;
  bool declare_pairs = false;  // a pair named in the design file only
};

std::string Trimmed(std::string_view name) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return std::string(name);
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  // tolower is undefined for negative values, which a plain char above 127 can have, hence the
  // cast to unsigned char first.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// "MROT.STR" and "MROT" both name the base MROT.
std::string BaseNameOf(std::string_view file) {
  // The size must exceed 4, so a file called just ".STR" keeps its name instead of becoming an
  // empty one.
  if (file.size() > 4 && Lower(file.substr(file.size() - 4)) == ".str") file.remove_suffix(4);
  return std::string(file);
}

Error At(const DesignFile& design, std::size_t line, std::string reason) {
  return Error{design.file, line, std::move(reason)};
}

Expected<Figure, Error> FindFigure(const DesignFile& design, const ObjectBase& base, std::string_view name,
                                   std::size_t line, std::string_view what) {
  // A name too long for ShortName is not padded at all but given the position Count(), which the
  // test below treats as not found.
  const std::size_t position =
      name.size() <= ShortName::kMaxLength ? base.PositionOf(PaddedName(name).str()) : base.Count();
  if (position >= base.Count())
    return Unexpected(
        At(design, line, std::string(what) + " \"" + std::string(name) + "\" is no object of " + design.objects));
  return Figure{base.At(position), Trimmed(base.At(position)->Name.str())};
}

// The objects of a list with their partners, named in the design file or declared.
Expected<std::vector<FigurePair>, Error> ResolvePairs(const DesignFile& design, const ObjectBase& base,
                                                      const std::vector<DesignObject>& objects,
                                                      const MirrorPairs& declared, bool& declare_pairs) {
  std::vector<FigurePair> pairs;
  for (const DesignObject& o : objects) {
    auto object = FindFigure(design, base, o.name, o.line, "the object");
    if (!object) return Unexpected(object.error());
    // Looked up by the name as the base has it, not as the design file spells it.
    const auto declared_partner = declared.MirrorOf(object->name);
    std::string partner_name;
    if (o.partner) {
      partner_name = *o.partner;
      // A partner may be named in both places, but only if the two agree; otherwise the design
      // would contradict the declaration.
      if (declared_partner && *declared_partner != Trimmed(partner_name))
        return Unexpected(At(design, o.line,
                             object->name + "'s mirror partner is declared as " + std::string(*declared_partner) +
                                 ", not " + partner_name));
      // The flag is shared by the test and practice calls and is only ever switched on here, so
      // one undeclared pair in either list is enough to have the pairs file written.
      declare_pairs = declare_pairs || !declared_partner;
    } else if (declared_partner) {
      partner_name = std::string(*declared_partner);
    } else {
      return Unexpected(At(design, o.line,
                           object->name + " has no mirror partner: name it after the object or declare "
                                          "the pair in a .MIR file"));
    }
    auto partner = FindFigure(design, base, partner_name, o.line, "the mirror partner");
    if (!partner) return Unexpected(partner.error());
    // Comparing the definitions catches an object paired with itself however the two names were
    // spelt.
    if (partner->def == object->def)
      return Unexpected(At(design, o.line, object->name + " cannot be its own mirror partner"));
    for (const FigurePair& earlier : pairs) {
      if (earlier.object.def == object->def) return Unexpected(At(design, o.line, object->name + " is listed twice"));
    }
    pairs.push_back(FigurePair{std::move(*object), std::move(*partner)});
  }
  return pairs;
}

Expected<Resolved, Error> Resolve(const DesignFile& design) {
  Resolved resolved;
  const std::string base_name = BaseNameOf(design.objects);
  if (auto loaded = LoadObjectBase(*resolved.base, base_name); !loaded)
    return Unexpected(At(design, design.objects_line, loaded.error().Message()));
  // A mirrors file named in the design takes the place of the one that goes with the base; the
  // folder's declarations are merged in below either way.
  auto declared = design.mirrors ? ReadMirrorPairsFile(*design.mirrors) : ReadMirrorPairsOf(base_name);
  if (!declared) return Unexpected(At(design, design.mirrors_line, declared.error().Message()));
  // Every .MIR of the folder describes the images, so none may pair an object otherwise.
  auto folder = ReadMirrorPairsOfFolder();
  if (!folder) return Unexpected(folder.error());
  if (auto merged = declared->Merge(*folder); !merged) return Unexpected(merged.error());

  auto test = ResolvePairs(design, *resolved.base, design.test, *declared, resolved.declare_pairs);
  if (!test) return Unexpected(test.error());
  auto practice = ResolvePairs(design, *resolved.base, design.practice_objects, *declared, resolved.declare_pairs);
  if (!practice) return Unexpected(practice.error());
  // Both members of a practice pair are checked against both members of each test pair.
  // ResolvePairs adds one pair per listed object, in order, so index i also finds the line to
  // report.
  for (std::size_t i = 0; i < practice->size(); ++i) {
    for (const FigurePair& t : *test) {
      for (const Figure* p : {&(*practice)[i].object, &(*practice)[i].partner}) {
        if (p->def == t.object.def || p->def == t.partner.def)
          return Unexpected(At(design, design.practice_objects[i].line,
                               "the practice object " + p->name +
                                   " is also a test object; practice objects are kept "
                                   "apart from the test objects"));
      }
    }
  }
  resolved.test = std::move(*test);
  resolved.practice = std::move(*practice);
  return resolved;
}

// The axis angles base views are drawn from.
struct ViewGrid {
  int step = 1;
  int first = 0;
  int count = 0;
  bool circle = true;
  int to = kFullCircle;

  int At(int k) const { return first + k * step; }
  // A view's axis angle as the picture takes it.
  int Shown(int angle) const { return circle ? ((angle % kFullCircle) + kFullCircle) % kFullCircle : angle; }
  // On a full circle the turned view always exists, because Shown wraps it: 350 + 40 = 390 is
  // shown as 30. In a limited range the turned view must not pass `to`.
  bool Fits(int angle) const { return circle || angle <= to; }
};

ViewGrid MakeGrid(const DesignFile& design, RandomSource& random) {
  ViewGrid grid;
  grid.step = kFullCircle;
  // The greatest common divisor of 360 and the angles, so a grid view turned by any of them lands
  // on the grid again. Angles 0, 40 and 80 give 40; the 0 changes nothing, as gcd(x, 0) is x.
  for (const int angle : design.angles) grid.step = std::gcd(grid.step, angle);
  grid.circle = design.view_to - design.view_from == kFullCircle;
  grid.to = design.view_to;
  if (!grid.circle) {  // a range is the lab's own choice of views: from its first
    grid.first = design.view_from;
    // Both ends can be views: 10 to 95 in steps of 20 gives 85 / 20 + 1 = 5 views, 10, 30, 50, 70
    // and 90.
    grid.count = (design.view_to - grid.first) / grid.step + 1;
    return grid;
  }
  // An offset that never lands on a multiple of 90 degrees, where one exists.
  const int apart = std::gcd(grid.step, kQuarterTurn);
  // For step 40, apart is gcd(40, 90) = 10, and a start divisible by 10 would reach a multiple of
  // 90 somewhere on the circle. From view_from 0, offsets 0, 10, 20 and 30 are dropped and 36
  // remain. When apart is 1 no start avoids those angles, so all offsets stay and the draw below
  // still has something to choose from.
  std::vector<int> offsets;
  for (int o = 0; o < grid.step; ++o)
    if (((design.view_from + o) % apart + apart) % apart != 0 || apart == 1) offsets.push_back(o);
  grid.first = design.view_from + offsets[static_cast<std::size_t>(random.Random(static_cast<int>(offsets.size())))];
  // Exact, since step divides 360; one more view would repeat the first.
  grid.count = kFullCircle / grid.step;
  return grid;
}

// A candidate slide: the first picture's view, the second turned `angle` on;
// for a mirror slide, which of the two shows the partner.
struct Candidate {
  int first_view = 0;
  int angle = 0;
  bool partner_first = false;
};

struct PlannedPicture {
  // Points at a Figure inside Resolved's pair lists, so those lists must not change once slides
  // are planned.
  const Figure* figure = nullptr;
  Angles view;
};

struct PlannedSlide {
  PlannedPicture left, right;
  bool same = true;
  int angle = 0;
  bool practice = false;
};

// Plans the slides from references to the design, the resolved objects and the random source,
// which must all outlive it. Constructing it makes the grid, which on a full circle already takes
// one draw from the random source.
class Planner {
 public:
  Planner(const DesignFile& design, const Resolved& resolved, RandomSource& random)
      : design_(design),
        resolved_(resolved),
        random_(random),
        grid_(MakeGrid(design, random)),
        views_(*resolved.base, design.zoom, design.perspective) {}

  const ViewGrid& Grid() const { return grid_; }
  // Whether two views of the grid are `angle` apart.
  bool Showable(int angle) const {
    // Can fail only for a limited range. RunDesign asks this for each angle before planning,
    // because a cell without a fitting base view would have no candidates to draw from.
    for (int k = 0; k < grid_.count; ++k)
      if (grid_.Fits(grid_.At(k) + angle)) return true;
    return false;
  }
  ViewCache& Views() { return views_; }

  PlannedPicture Picture(const Figure& figure, int axis_angle) const {
    return PlannedPicture{&figure, WithAxisAngle(design_.view, design_.axis, grid_.Shown(axis_angle))};
  }

  std::pair<PlannedPicture, PlannedPicture> Pictures(const FigurePair& pair, bool same, const Candidate& c) const {
    // The first picture has the base view and the second the turned one. A same slide shows the
    // object twice; a mirror slide shows object and partner, with partner_first deciding which of
    // them is turned.
    const Figure& first = same || !c.partner_first ? pair.object : pair.partner;
    const Figure& second = same ? pair.object : c.partner_first ? pair.object : pair.partner;
    return {Picture(first, c.first_view), Picture(second, c.first_view + c.angle)};
  }

  // The base views of one cell, at most kMostBaseViews of them, drawn.
  std::vector<Candidate> Candidates(int angle, bool same) {
    std::vector<int> bases;
    for (int k = 0; k < grid_.count; ++k)
      if (grid_.Fits(grid_.At(k) + angle)) bases.push_back(grid_.At(k));
    Shuffle(bases);
    // Cutting after the shuffle keeps a draw from the whole grid; cutting before it would keep
    // only the views nearest the start.
    if (bases.size() > kMostBaseViews) bases.resize(kMostBaseViews);
    std::vector<Candidate> candidates;
    // A mirror cell takes each base view twice, once with either figure first, so it can hold 72
    // candidates against 36 for a same cell.
    for (const int b : bases) {
      candidates.push_back(Candidate{b, angle, false});
      if (!same) candidates.push_back(Candidate{b, angle, true});
    }
    return candidates;
  }

  CandidateMeasures Measure(const FigurePair& pair, bool same, const Candidate& c) {
    const auto [a, b] = Pictures(pair, same, c);
    // The first view is still read after the second is looked up, so View must hand out references
    // that a later lookup leaves valid.
    const DrawnView& first = views_.View(*a.figure->def, a.view);
    const DrawnView& second = views_.View(*b.figure->def, b.view);
    return CandidateMeasures{AreaRatio(first.outline.lit_area, second.outline.lit_area),
                             Overlap(first.outline, second.outline)};
  }

  // The measured slides of one angle, matched above 0 degrees.
  std::vector<PlannedSlide> AngleSlides(int angle) {
    const std::size_t objects = resolved_.test.size();
    // Kept in step with the measures: the candidate at an index here has its measures at the same
    // kind, object and index, which lets the choice below be given as plain indexes.
    std::vector<std::vector<Candidate>> cells[2];  // [kind][object]
    AngleCandidates measures;
    for (int kind = 0; kind < 2; ++kind) {
      auto& measured = kind == 0 ? measures.same : measures.mirror;
      for (std::size_t o = 0; o < objects; ++o) {
        cells[kind].push_back(Candidates(angle, kind == 0));
        measured.emplace_back();
        for (const Candidate& c : cells[kind].back())
          measured.back().push_back(Measure(resolved_.test[o], kind == 0, c));
      }
    }
    // At 0 degrees a same slide shows one view twice, so its measures compare an outline with
    // itself. The slides are therefore drawn there, not matched against the mirror ones.
    const AngleChoice choice =
        angle == 0 ? DrawChoice(measures, design_.repeats, random_)
                   : MatchChoice(measures, design_.repeats, kMaxMeanDifference, kMaxSeparation, random_);
    std::vector<PlannedSlide> slides;
    for (std::size_t o = 0; o < objects; ++o) {
      for (int kind = 0; kind < 2; ++kind) {
        for (const std::size_t index : (kind == 0 ? choice.same : choice.mirror)[o])
          slides.push_back(Slide(resolved_.test[o], kind == 0, cells[kind][o][index], false));
      }
    }
    return slides;
  }

  // Same and mirror in turn, the objects and angles in turn from a drawn start.
  std::vector<PlannedSlide> PracticeSlides() {
    std::vector<PlannedSlide> slides;
    // Drawn even when the design has no practice slides, so the draws that follow do not depend on
    // that count being zero.
    const int start = random_.Random(static_cast<int>(design_.angles.size()));
    for (int i = 0; i < design_.practice; ++i) {
      // Slides 2n and 2n + 1 share object and angle and differ in kind. With angles 0, 60, 120 and
      // start 1, slides 0 and 1 show the first object at 60, slides 2 and 3 the next at 120. A
      // practice count above 0 needs at least one practice object, as the index is taken modulo
      // their number.
      const FigurePair& pair = resolved_.practice[static_cast<std::size_t>(i / 2) % resolved_.practice.size()];
      const int angle = design_.angles[static_cast<std::size_t>(start + i / 2) % design_.angles.size()];
      const bool same = i % 2 == 0;
      std::vector<Candidate> candidates = Candidates(angle, same);
      slides.push_back(Slide(
          pair, same, candidates[static_cast<std::size_t>(random_.Random(static_cast<int>(candidates.size())))], true));
    }
    return slides;
  }

 private:
  template <class T>
  void Shuffle(std::vector<T>& items) {
    // Goes from the back: each place is swapped with one drawn from the places up to and including
    // itself. All draws come from the shared random source, so the order follows the seed.
    for (std::size_t i = items.size(); i > 1; --i)
      std::swap(items[i - 1], items[static_cast<std::size_t>(random_.Random(static_cast<int>(i)))]);
  }

  // Which picture is shown left is drawn for every slide.
  PlannedSlide Slide(const FigurePair& pair, bool same, const Candidate& c, bool practice) {
    auto [a, b] = Pictures(pair, same, c);
    // Only the sides change; which figure is turned, the angle and the kind stay as the candidate
    // had them.
    if (random_.Random(2) == 1) std::swap(a, b);
    return PlannedSlide{a, b, same, c.angle, practice};
  }

  const DesignFile& design_;
  const Resolved& resolved_;
  RandomSource& random_;
  ViewGrid grid_;
  ViewCache views_;
};

// The slides as slide-stats measures them, for its verdict.
std::vector<SlideMeasures> Measured(const std::vector<PlannedSlide>& slides, ViewCache& views) {
  std::vector<SlideMeasures> measured;
  for (std::size_t i = 0; i < slides.size(); ++i) {
    const PlannedSlide& s = slides[i];
    // Practice slides are left out of the verdict but still counted in the numbering: after 4
    // practice slides the first one measured is slide 5.
    if (s.practice) continue;
    const DrawnView& a = views.View(*s.left.figure->def, s.left.view);
    const DrawnView& b = views.View(*s.right.figure->def, s.right.view);
    SlideMeasures m;
    m.slide = static_cast<int>(i + 1);
    m.kind = s.same ? PairKind::kSameObject : PairKind::kMirror;
    m.angle_deg = s.angle;
    m.pair.area_ratio = AreaRatio(a.outline.lit_area, b.outline.lit_area);
    m.pair.overlap = Overlap(a.outline, b.outline);
    // Left empty, as only the area ratio and the overlap are worked out here.
    m.pair.correlation.reset();
    measured.push_back(m);
  }
  return measured;
}

std::string Note(const PlannedSlide& s) {
  // Gives for example "practice same A 60 deg" or "mirror A/B 60 deg", where the left picture's
  // figure comes first.
  std::string note = std::string(s.practice ? "practice " : "") + (s.same ? "same " : "mirror ") + s.left.figure->name;
  if (!s.same) note += "/" + s.right.figure->name;
  return note + " " + FormatInteger(s.angle) + " deg";
}

std::string OptionsText(const DesignFile& design, std::uint64_t seed) {
  // The seed is recorded whether the design gave it or it was drawn, so a drawn one can be put
  // into the design file to repeat the choice.
  std::string text = "# Written by kaze-data design from " + design.file + ", seed " +
                     FormatInteger(static_cast<std::int64_t>(seed)) + "\n";
  text += "order = shuffled\n";
  if (design.practice > 0) text += "practice = " + FormatInteger(design.practice) + "\nfeedback = yes\n";
  text += "max_run = " + FormatInteger(design.max_run) + "\n";
  // An iti_ms of 0 leaves out the fixation line as well, just as a design without practice gets no
  // feedback line.
  if (design.iti_ms > 0) text += "iti_ms = " + FormatInteger(design.iti_ms) + "\nfixation = yes\n";
  return text;
}

std::string PairsText(const DesignFile& design, const Resolved& resolved) {
  std::string text = "# The mirror pairs of " + design.file + "\n";
  // Lists all the pairs of the design, including those already declared elsewhere, not just the
  // new ones.
  for (const auto* list : {&resolved.test, &resolved.practice})
    for (const FigurePair& p : *list) text += p.object.name + " " + p.partner.name + "\n";
  return text;
}

// What must not be there yet, and the image numbers the design needs.
std::optional<std::string> RefusedOutputs(const DesignFile& design, bool with_pairs, std::size_t images) {
  std::vector<std::string> outputs{SlideFileName(design.name), OptionsFileName(design.name)};
  // The same shortened name as RunDesign writes to; if one of the two changes alone, this check
  // looks at the wrong file.
  if (with_pairs) outputs.push_back(MirrorPairsFileName(design.name.substr(0, kBaseFileNameLength)));
  for (const std::string& file : outputs) {
    if (files::FindIgnoringCase(file)) return file + " is there already; it is never written over";
  }
  const std::size_t there = static_cast<std::size_t>(CountImageFiles());
  // A sum equal to kMaxImageNumber still passes, so the last number can be used.
  if (there + images > static_cast<std::size_t>(kMaxImageNumber))
    return "the design needs " + FormatInteger(static_cast<std::int64_t>(images)) + " images, and " +
           FormatInteger(static_cast<std::int64_t>(there)) + " of the " + FormatInteger(kMaxImageNumber) +
           " image numbers are taken";
  return std::nullopt;
}

Expected<void, Error> WriteImages(const DesignFile& design, std::vector<PlannedSlide>& slides, ViewCache& views,
                                  SlideList& written) {
  // Held until the function returns, so the count taken below and the rows appended later fall
  // under one lock. With kNo, failing to get it is reported as an error.
  auto lock = ImagesLock::Acquire(files::FileLock::Wait::kNo);
  if (!lock) return Unexpected(lock.error());
  SlideBase images;
  images.ImageCount = CountImageFiles();
  files::Directory folder = ImageRun();
  for (const PlannedSlide& s : slides) {
    auto slide = std::make_unique<Slide>();
    slide->Text = design.question;
    slide->Correct = s.same ? kSameKey : kMirrorKey;
    for (const PlannedPicture* p : {&s.left, &s.right}) {
      // The image is saved before its manifest row because saving is what yields its number. On an
      // error the function returns at once; images already saved stay, and `written` holds only
      // the finished slides.
      const auto number = images.SaveImage(views.View(*p->figure->def, p->view).block, folder);
      if (!number) return Unexpected(number.error());
      ImageManifestRow row;
      row.image = *number;
      row.object = p->figure->name;
      row.angles = p->view;
      row.zoom = design.zoom;
      row.perspective = design.perspective;
      row.source = DesignSource(design.name);
      if (auto appended = AppendImageManifestRow(*lock, row); !appended) return Unexpected(appended.error());
      (p == &s.left ? slide->Image1 : slide->Image2) = *number;
    }
    written.push_back(std::move(slide));
  }
  // Part of the result, so a failed sync stops RunDesign before it writes a slide file that names
  // these images.
  return folder.Sync();
}

Expected<void, Error> WriteText(const std::string& file, const std::string& text) {
  return files::WriteNew(file, text.data(), text.size());
}

std::string SlidesText(const std::vector<PlannedSlide>& planned, const SlideList& slides) {
  // The notes go in through an old file of one note line and one text line per slide.
  std::string notes;
  // Walks both lists by one index, which relies on WriteImages having added one slide per planned
  // slide in the same order.
  for (std::size_t i = 0; i < planned.size(); ++i) {
    notes += Note(planned[i]) + "\r\n";
    std::string text = slides[i]->Text.str();
    // A lone carriage return in the question becomes a full CR LF line end in the notes text.
    for (const char c : text) notes += c == '\r' ? std::string("\r\n") : std::string(1, c);
    notes += "\r\n";
  }
  return FormatSlideFile(slides, notes);
}

}  // namespace

// Returns kUsage when the design file cannot be read, kDataProblem for each later failure and
// kDone at the end. Error messages go to err, the plan and its comparison to out.
int RunDesign(const DesignOptions& options, std::ostream& out, std::ostream& err) {
  const std::string says = MessageStart(command::kDesign);
  const auto bytes = files::ReadWhole(options.file);
  if (!bytes) {
    err << says << bytes.error().Message() << "\n";
    return exit_code::kUsage;
  }
  auto design = ParseDesignFile(AsText(*bytes), options.file);
  if (!design) {
    err << says << design.error().Message() << "\n";
    return exit_code::kDataProblem;
  }
  auto resolved = Resolve(*design);
  if (!resolved) {
    err << says << resolved.error().Message() << "\n";
    return exit_code::kDataProblem;
  }
  // Without a seed in the design, half of an unsigned random number is taken, which fits the
  // signed 64-bit type it is printed through.
  const std::uint64_t seed = design->seed ? *design->seed : std::random_device{}() >> 1;
  RandomSource random(seed);
  Planner planner(*design, *resolved, random);
  // Must come before any slide is planned: the planning below draws from candidate lists that
  // would be empty for such an angle.
  for (const int angle : design->angles) {
    if (planner.Showable(angle)) continue;
    err << says << design->file << ": no two views " << FormatInteger(angle) << " degrees apart lie in the view range "
        << FormatInteger(design->view_from) << " to " << FormatInteger(design->view_to) << "; nothing written\n";
    return exit_code::kDataProblem;
  }
  // Practice slides go in first and so lead the slide file; the test slides follow grouped by
  // angle, and the options file asks for a shuffled order.
  std::vector<PlannedSlide> slides = planner.PracticeSlides();
  for (const int angle : design->angles) {
    auto at_angle = planner.AngleSlides(angle);
    slides.insert(slides.end(), at_angle.begin(), at_angle.end());
  }
  const ViewGrid& grid = planner.Grid();
  out << design->file << ": " << FormatInteger(static_cast<std::int64_t>(slides.size())) << " slides ("
      << FormatInteger(design->practice) << " practice), seed " << FormatInteger(static_cast<std::int64_t>(seed))
      << "; base views every " << FormatInteger(grid.step) << " degrees from " << FormatInteger(grid.first) << "\n";

  const BalanceLimits limits;
  // Judges the finished choice as a whole, so an angle is flagged by the slides really picked,
  // including those drawn unmatched at 0 degrees.
  const auto comparisons = CompareKinds(Measured(slides, planner.Views()), limits);
  out << "Same against mirror per angle, as slide-stats will measure the images (d = same minus mirror; AUC: how "
         "well the measure tells the kinds apart, 0.5 not at all)\n"
      << FormatComparisons(comparisons, limits);
  if (AnyFlagged(comparisons)) {
    for (const AngleComparison& c : comparisons) {
      if (c.verdict != AngleVerdict::kFlagged) continue;
      out << "angle " << FormatInteger(c.angle_deg) << ": no choice of base views matches the same-object and mirror "
          << "slides";
      if (!grid.circle)
        out << " with the views kept to " << FormatInteger(design->view_from) << " to "
            << FormatInteger(design->view_to) << " degrees";
      out << "\n";
    }
    // --anyway passes over this verdict only; the checks for existing files and free image numbers
    // still apply.
    if (!options.anyway) {
      err << says << design->file << ": the outlines cannot be matched at every angle; nothing written (--anyway "
          << "writes the design as it is)\n";
      return exit_code::kDataProblem;
    }
  }

  // Two images per slide. This is the last check before anything is written, which is what makes
  // "nothing written" true.
  if (const auto refused = RefusedOutputs(*design, resolved->declare_pairs, 2 * slides.size())) {
    err << says << *refused << "; nothing written\n";
    return exit_code::kDataProblem;
  }
  SlideList written;
  // Images come first because the slide file needs their numbers, which WriteImages puts into
  // `written`.
  if (auto made = WriteImages(*design, slides, planner.Views(), written); !made) {
    err << says << made.error().Message() << "\n";
    return exit_code::kDataProblem;
  }
  if (resolved->declare_pairs) {
    const std::string file = MirrorPairsFileName(design->name.substr(0, kBaseFileNameLength));
    if (auto saved = WriteText(file, PairsText(*design, *resolved)); !saved) {
      err << says << saved.error().Message() << "\n";
      return exit_code::kDataProblem;
    }
  }
  // The slide file is written last, so a failure in any earlier step leaves no slide file pointing
  // to an incomplete set.
  for (const auto& [file, text] : {std::pair{OptionsFileName(design->name), OptionsText(*design, seed)},
                                   std::pair{SlideFileName(design->name), SlidesText(slides, written)}}) {
    if (auto saved = WriteText(file, text); !saved) {
      err << says << saved.error().Message() << "\n";
      return exit_code::kDataProblem;
    }
  }
  // The first slide's left image is the first one saved, so its number begins the range reported.
  out << FormatInteger(static_cast<std::int64_t>(2 * slides.size())) << " images written (images/IMA."
      << FormatInteger(written.front()->Image1) << " on), " << SlideFileName(design->name) << " and "
      << OptionsFileName(design->name) << "\n";
  return exit_code::kDone;
}

}  // namespace kaze::labdata
