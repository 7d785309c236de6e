#pragma once
// The last step of a print job: the finished page goes to the system's spooler (CUPS).

#include <QPrinter>
#include <string>

namespace sorvane {

// Hands the PDF file to the CUPS queue that printer names, as one job called jobName,
// with the settings chosen for that printer in the Print dialog (paper, copies, sides,
// orientation and the printer's own options). Returns "" once the spooler holds the job,
// else the spooler's reason.
std::string SpoolPdfFile(const QPrinter& printer, const std::string& pdfFile, const char* jobName);

}  // namespace sorvane
