#pragma once
// The slide base file (name + ".SLD"): one record per slide, in show order,
// with no header and no count:
//   a note line of free text, never interpreted (the random generator describes
//   the slide there; saving carries the old file's note lines over);
//   the text, each line break (CR) written as a line end, then a closing quote;
//   a blank and Image1, a blank and Image2, a blank and the Correct character;
//   for each answer a blank, the 5-character Name, a blank, Time with 2
//   decimals in at least 3 characters, a blank, the Answer character;
//   CR LF.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"
#include "platform/Expected.h"

namespace kaze {

struct Slide;
using SlideList = std::vector<std::unique_ptr<Slide>>;

// Why a slide base file could not be loaded: the file as it is on disk, the
// 1-based line at fault (0 when the file could not be read at all: `code` is
// then the OS error number) and why.
using SlideFileError = Error;

// The file name of a base: its first 8 characters and ".SLD".
std::string SlideFileName(std::string_view base_name);

// The slides of a whole file; an error names `file`, the line and why.
// The first line is the first note line; after every record the next line is
// the next record's note line. Empty lines at the end of the file (a DOS
// end-of-file mark among them) make no slide. A file that ends inside a
// record, or an image number or time that is not a number, is an error.
Expected<SlideList, SlideFileError> ParseSlideFile(std::string_view text, std::string_view file = {});

// The file for the slides, taking the note lines from the old file by
// position: the old file is walked one line per note line and one per text
// line of each record, so slides loaded from it keep their notes, and an old
// file that runs out gives empty note lines. No slides: an empty file.
// (A correct answer or answer key stored as a line feed ends its line for that
// walk, so the note lines after it shift by one; the slides are written whole.)
std::string FormatSlideFile(const SlideList& slides, std::string_view old_file);

}  // namespace kaze
