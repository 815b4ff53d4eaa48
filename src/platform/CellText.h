#pragma once
// Text cells of the CSV and TSV files the lab opens in a spreadsheet. A cell
// that begins with "=", "+", "-" or "@" is taken by a spreadsheet for a
// formula (=HYPERLINK(...), +1+2, @SUM(1,2)), so every writer puts an
// apostrophe before such a text, as spreadsheets do themselves, and every
// reader of ours takes it off again. A number ("-12.5", "+3", "1e-3") is no
// formula and is written as it is. A text already beginning with apostrophes
// before one of the four gets one more, so reading gives back exactly what
// was written: "'=x" is written "''=x".
#include <string>
#include <string_view>

namespace kaze {

// The cell as it is written.
std::string NeutralisedCell(std::string_view text);

// The text of a cell as written by NeutralisedCell: one leading apostrophe
// taken off a cell of apostrophes before "=", "+", "-" or "@"; any other cell
// as it is.
std::string_view OriginalCell(std::string_view cell);

// A TSV cell: neutralised, and a tab or a line break (CR, LF) made a blank,
// so no cell ever splits a row or a line.
std::string TsvCell(std::string_view text);

}  // namespace kaze
