/*
 * Turns the text of a design file into a DesignFile or stops at the first error. ParseDesignFile
 * cuts the text into lines and feeds them in order to a DesignReader, which finds each key in a
 * table of handlers that check the value and store it in design_. Handlers report only a reason;
 * the loop adds the file and line. Finish has to come last, because it checks what no single line
 * can show and then moves the result out. AxisAngle and WithAxisAngle stand apart and read or
 * replace the one angle of a view that belongs to an axis.
 */
#include "labdata/DesignFile.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "platform/LineWords.h"
#include "platform/NumberFormat.h"
#include "platform/NumberRead.h"

namespace kaze::labdata {

namespace {

// The message in TurnAngles spells out 0 to 180 itself, so a new limit here needs new words there.
constexpr int kLargestAngle = 180;
constexpr int kMostRepeats = 100;
constexpr int kMostPractice = 100;
constexpr int kFullCircle = 360;

// The words are views into the caller's text, not copies, so that text must outlive them. Runs of
// blanks and tabs count as one gap: "0  60 120" gives three words, and blank text gives none.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  while (true) {
    text = Trimmed(text);
    if (text.empty()) return words;
    const std::size_t end = std::min(text.find_first_of(" \t"), text.size());
    words.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
}

// Reads one file's lines into a DesignFile; each failure is the reason alone
// (the caller adds the file and the line).
class DesignReader {
 public:
  explicit DesignReader(std::string_view file) { design_.file = std::string(file); }

  // Splits at the first "=", so a value may hold further ones: "question = a=b" stores "a=b". The
  // value keeps its case; only the key is lowered here.
  Expected<void, std::string> Line(std::string_view line, std::size_t number) {
    // The cut at '#' comes before anything else is read, so no value can contain that sign, not
    // even the question's text.
    line = Trimmed(line.substr(0, line.find('#')));
    if (line.empty()) return {};
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return Unexpected("no \"=\" in " + Quoted(line));
    const std::string key = Lower(Trimmed(line.substr(0, equals)));
    const std::string_view value = Trimmed(line.substr(equals + 1));
    const bool repeatable = key == "object" || key == "practice_object";
    // A failed emplace leaves the old entry alone, so seen_[key] in the message still gives the
    // line of the first use. The two repeatable keys never enter seen_, which Finish has to allow
    // for.
    if (!repeatable && !seen_.emplace(key, number).second)
      return Unexpected("\"" + key + "\" given twice (first on line " +
                        FormatInteger(static_cast<std::int64_t>(seen_[key])) + ")");
    // Set before the handler runs, since Name, File, Object and Practice copy it into the design
    // for later messages.
    line_ = number;
    const auto handler = Handlers().find(key);
    if (handler == Handlers().end()) return Unexpected("unknown key " + Quoted(key));
    // Handlers rely on this check: Object reads words[0] without asking whether there is one.
    if (value.empty()) return Unexpected("no value for \"" + key + "\"");
    return handler->second(*this, value);
  }

  Expected<DesignFile, Error> Finish() && {
    // An "object" line leaves no trace in seen_, so for that key a filled design_.test counts as
    // present. The keys are tried in this order and the first one missing is reported.
    for (const char* key : {"name", "objects", "object", "axis", "angles", "zoom", "repeats"}) {
      if (!seen_.contains(key) && !(std::string_view(key) == "object" && !design_.test.empty()))
        return Unexpected(Error{design_.file, 0, design_.file + ": no \"" + key + "\" line"});
    }
    // This can be judged only after the last line, because practice_object may stand above or
    // below practice. The error points at the practice line kept for it.
    if (design_.practice > 0 && design_.practice_objects.empty())
      return Unexpected(Error{design_.file, design_.practice_line,
                              "practice slides need a practice_object, kept apart from the test objects"});
    // Empties the reader's design, which is why Finish can be called only on an rvalue reader.
    return std::move(design_);
  }

 private:
  using Handler = std::function<Expected<void, std::string>(DesignReader&, std::string_view)>;

  // Built once, at the first call, and shared by all readers. The entries therefore hold no reader
  // of their own and get it as an argument. A new key needs an entry here, and one in Finish's
  // list too if it is required.
  static const std::map<std::string, Handler>& Handlers() {
    static const std::map<std::string, Handler> handlers{
        {"name", &DesignReader::Name},
        {"objects",
         [](DesignReader& r, std::string_view v) { return r.File(v, r.design_.objects, r.design_.objects_line); }},
        {"mirrors",
         [](DesignReader& r, std::string_view v) {
           // The optional must hold a string before File can write through a reference to it. Left
           // empty, it tells that no mirrors line was given.
           r.design_.mirrors.emplace();
           return r.File(v, *r.design_.mirrors, r.design_.mirrors_line);
         }},
        {"object", [](DesignReader& r, std::string_view v) { return r.Object(v, r.design_.test); }},
        {"practice_object",
         [](DesignReader& r, std::string_view v) { return r.Object(v, r.design_.practice_objects); }},
        {"axis", &DesignReader::Axis},
        {"angles", &DesignReader::TurnAngles},
        {"view", &DesignReader::View},
        {"view_range", &DesignReader::ViewRange},
        {"zoom", &DesignReader::Zoom},
        {"perspective", [](DesignReader& r, std::string_view v) { return r.Real(v, r.design_.perspective); }},
        {"repeats", [](DesignReader& r, std::string_view v) { return r.Whole(v, 1, kMostRepeats, r.design_.repeats); }},
        {"practice", &DesignReader::Practice},
        {"seed", &DesignReader::Seed},
        {"max_run", [](DesignReader& r, std::string_view v) { return r.Whole(v, 1, 20, r.design_.max_run); }},
        {"iti_ms", [](DesignReader& r, std::string_view v) { return r.Whole(v, 0, 5000, r.design_.iti_ms); }},
        {"question",
         [](DesignReader& r, std::string_view v) {
           r.design_.question = std::string(v);
           return Expected<void, std::string>{};
         }},
    };
    return handlers;
  }

  // Both bounds are included. Checking them in 64 bits first is what makes the narrower casts in
  // Whole, View and ViewRange lossless.
  static Expected<std::int64_t, std::string> Number(std::string_view word, std::int64_t low, std::int64_t high) {
    const auto n = ParseInteger(word);
    if (!n) return Unexpected(Quoted(word) + " is no whole number");
    if (*n < low || *n > high)
      return Unexpected(Quoted(word) + " is outside " + FormatInteger(low) + " to " + FormatInteger(high));
    return *n;
  }

  // The target is written only after every check has passed, so a refused value leaves the default
  // in place.
  Expected<void, std::string> Whole(std::string_view value, std::int64_t low, std::int64_t high, int& target) {
    const auto words = Words(value);
    if (words.size() != 1) return Unexpected("one number wanted, not " + Quoted(value));
    const auto n = Number(words[0], low, high);
    if (!n) return Unexpected(n.error());
    target = static_cast<int>(*n);
    return {};
  }

  // Takes the whole value, not a single word of it, and sets no range; a key with limits adds its
  // own check, as Zoom does.
  Expected<void, std::string> Real(std::string_view value, double& target) {
    const auto n = ParseReal(value);
    if (!n) return Unexpected(Quoted(value) + " is no number");
    target = *n;
    return {};
  }

  Expected<void, std::string> Name(std::string_view value) {
    if (Words(value).size() != 1) return Unexpected("a base name is one word, not " + Quoted(value));
    if (value.find('/') != std::string_view::npos || value.find('.') != std::string_view::npos)
      return Unexpected("a base name has no folder or extension: " + Quoted(value));
    design_.name = std::string(value);
    design_.name_line = line_;
    return {};
  }

  // Checks the form alone; whether the file exists is not asked here.
  Expected<void, std::string> File(std::string_view value, std::string& target, std::size_t& target_line) {
    if (Words(value).size() != 1) return Unexpected("one file name wanted, not " + Quoted(value));
    target = std::string(value);
    target_line = line_;
    return {};
  }

  Expected<void, std::string> Object(std::string_view value, std::vector<DesignObject>& list) {
    const auto words = Words(value);
    if (words.size() > 2) return Unexpected("an object and at most its mirror partner, not " + Quoted(value));
    // The partner starts as none and is filled only by a second word. The line is kept with each
    // object because the key may come many times.
    DesignObject object{std::string(words[0]), std::nullopt, line_};
    if (words.size() == 2) object.partner = std::string(words[1]);
    list.push_back(std::move(object));
    return {};
  }

  Expected<void, std::string> Axis(std::string_view value) {
    const std::string word = Lower(value);
    if (word == "x")
      design_.axis = TurnAxis::kX;
    else if (word == "y")
      design_.axis = TurnAxis::kY;
    else if (word == "z")
      design_.axis = TurnAxis::kZ;
    else
      return Unexpected("the axis is x, y or z, not " + Quoted(value));
    return {};
  }

  Expected<void, std::string> TurnAngles(std::string_view value) {
    // The set finds repeats by number, while design_.angles keeps the order in which they were
    // written.
    std::set<int> seen;
    for (const std::string_view word : Words(value)) {
      const auto n = ParseInteger(word);
      if (!n) return Unexpected(Quoted(word) + " is no whole number of degrees");
      if (*n < 0 || *n > kLargestAngle) return Unexpected("the angle " + Quoted(word) + " is outside 0 to 180");
      if (!seen.insert(static_cast<int>(*n)).second) return Unexpected("the angle " + Quoted(word) + " comes twice");
      design_.angles.push_back(static_cast<int>(*n));
    }
    return {};
  }

  Expected<void, std::string> View(std::string_view value) {
    const auto words = Words(value);
    if (words.size() != 3) return Unexpected("the view is three angles, X Y Z, not " + Quoted(value));
    // Pointers in X, Y, Z order let one loop fill the three fields. Values from -360 to 360 fit
    // the 16 bits of each.
    std::int16_t* angles[] = {&design_.view.X, &design_.view.Y, &design_.view.Z};
    for (std::size_t i = 0; i < 3; ++i) {
      const auto n = Number(words[i], -kFullCircle, kFullCircle);
      if (!n) return Unexpected(n.error());
      *angles[i] = static_cast<std::int16_t>(*n);
    }
    return {};
  }

  Expected<void, std::string> ViewRange(std::string_view value) {
    const auto words = Words(value);
    if (words.size() != 2) return Unexpected("the view range is two angles, FROM TO, not " + Quoted(value));
    const auto from = Number(words[0], -kFullCircle, kFullCircle);
    if (!from) return Unexpected(from.error());
    // The upper end may go to 720 so that a range can run past the full turn: "300 420" passes
    // with a span of 120, while "300 60" is refused because it does not go up.
    const auto to = Number(words[1], -kFullCircle, 2 * kFullCircle);
    if (!to) return Unexpected(to.error());
    if (*to <= *from || *to - *from > kFullCircle)
      return Unexpected("the view range goes up, by at most 360 degrees: not " + Quoted(value));
    design_.view_from = static_cast<int>(*from);
    design_.view_to = static_cast<int>(*to);
    return {};
  }

  Expected<void, std::string> Zoom(std::string_view value) {
    if (auto read = Real(value, design_.zoom); !read) return read;
    // Zoom 0 fits every picture on its own: its size would tell the views apart.
    if (!(design_.zoom > 0)) return Unexpected("the zoom is above 0, not " + Quoted(value));
    return {};
  }

  Expected<void, std::string> Practice(std::string_view value) {
    if (auto read = Whole(value, 0, kMostPractice, design_.practice); !read) return read;
    if (design_.practice == 1) return Unexpected("one practice slide cannot have both answers: 0, or 2 and more");
    design_.practice_line = line_;
    return {};
  }

  Expected<void, std::string> Seed(std::string_view value) {
    const auto words = Words(value);
    // Anything but exactly one word becomes an empty optional, so a wrong word count and a bad
    // number share one message. The sign is tested before the cast, as a negative number would
    // turn into a huge unsigned one.
    const auto n = words.size() == 1 ? ParseInteger(words[0]) : std::nullopt;
    if (!n || *n < 0) return Unexpected("the seed is a whole number from 0, not " + Quoted(value));
    design_.seed = static_cast<std::uint64_t>(*n);
    return {};
  }

  DesignFile design_;
  std::map<std::string, std::size_t> seen_;
  std::size_t line_ = 0;
};

}  // namespace

Expected<DesignFile, Error> ParseDesignFile(std::string_view text, std::string_view file) {
  DesignReader reader(file);
  std::size_t number = 0;
  while (!text.empty()) {
    // The last line may lack its newline: find then gives npos, and min turns that into the rest
    // of the text. The same guard below keeps remove_prefix from going past the end.
    const std::size_t end = std::min(text.find('\n'), text.size());
    // Counts blank and comment lines too, so the number matches what an editor shows.
    ++number;
    if (auto read = reader.Line(text.substr(0, end), number); !read)
      return Unexpected(Error{std::string(file), number, read.error()});
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return std::move(reader).Finish();
}

std::int16_t AxisAngle(const Angles& view, TurnAxis axis) {
  switch (axis) {
    case TurnAxis::kX: return view.X;
    case TurnAxis::kY: return view.Y;
    case TurnAxis::kZ: return view.Z;
  }
  // Reached only by a value outside the three enumerators.
  return 0;
}

// The view comes in by value, so the caller's own stays as it was. The degrees are narrowed to 16
// bits unchecked and must fit.
Angles WithAxisAngle(Angles view, TurnAxis axis, int degrees) {
  const auto angle = static_cast<std::int16_t>(degrees);
  switch (axis) {
    case TurnAxis::kX: view.X = angle; break;
    case TurnAxis::kY: view.Y = angle; break;
    case TurnAxis::kZ: view.Z = angle; break;
  }
  return view;
}

}  // namespace kaze::labdata
