#pragma once
// The report on a page: through the QPainter canvas onto a PDF file or a printer.
// Needs a QGuiApplication (the offscreen platform will do).

#include <QFont>
#include <QPainter>
#include <string>

#include "report/report_layout.h"

namespace sorvane {

inline constexpr const char* kReportTitle = "Sorvane Report";

// The font a report page has when none is chosen: fixed pitch, 10 points, like a
// printer's own default font, so that the columns line up.
QFont ReportPageFont();

// Draws the report in the painter's current font, one line per line height of that font,
// inside the printable area of the painter's page (its device), clipped to it.
void PaintReport(QPainter& painter, const ReportInputs& inputs);

// Writes the report as a one-page A4 PDF titled "Sorvane Report" in ReportPageFont.
// Returns "" on success, else a one-line reason; a failure leaves the old file as it was
// (see WriteOutputFile).
std::string WriteReportPdf(const std::string& fileName, const ReportInputs& inputs);

}  // namespace sorvane
