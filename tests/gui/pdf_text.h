#pragma once
// The text of a report page read back from its PDF.

#include <string>

namespace sorvane::test {

// Width of one character of the report's page font, in points.
double PagePitch();

// The page's text read back on a grid of the font's pitch (pdftotext's -layout guesses
// the columns of a table and moves them by a blank or two), less the page margin: the
// blanks in front of line 0, which begins at the left edge of the printable area.
std::string PageText(const std::string& file);

// The value of one "Key: value" line of pdfinfo for the file, or "(missing)".
std::string PdfInfo(const std::string& file, const std::string& key);

}  // namespace sorvane::test
