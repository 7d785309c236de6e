#include "shell/print_spooler.h"

#include <cups/cups.h>

#include <QPageLayout>
#include <QPrintEngine>
#include <QStringList>
#include <utility>
#include <vector>

namespace sorvane {
namespace {

// Where Qt's CUPS print engine keeps the options set in the printer's properties dialog,
// as name and value in turn (Qt's private PPK_CupsOptions).
constexpr auto kCupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

using Option = std::pair<std::string, std::string>;

// The options Qt's own CUPS engine sends with a job.
std::vector<Option> JobOptions(const QPrinter& printer) {
  std::vector<Option> options;
  const QPageLayout layout = printer.pageLayout();
  options.emplace_back("media", layout.pageSize().key().toStdString());
  if (printer.copyCount() > 1) {
    options.emplace_back("copies", std::to_string(printer.copyCount()));
    if (printer.collateCopies()) options.emplace_back("Collate", "True");
  }
  const bool landscape = layout.orientation() == QPageLayout::Landscape;
  switch (printer.duplex()) {
    case QPrinter::DuplexNone: options.emplace_back("sides", "one-sided"); break;
    case QPrinter::DuplexAuto:
      options.emplace_back("sides", landscape ? "two-sided-short-edge" : "two-sided-long-edge");
      break;
    case QPrinter::DuplexLongSide: options.emplace_back("sides", "two-sided-long-edge"); break;
    case QPrinter::DuplexShortSide: options.emplace_back("sides", "two-sided-short-edge"); break;
  }
  if (landscape) options.emplace_back("landscape", "");
  const QStringList chosen = printer.printEngine()->property(kCupsOptionsKey).toStringList();
  for (qsizetype i = 0; i + 1 < chosen.size(); i += 2)
    options.emplace_back(chosen[i].toStdString(), chosen[i + 1].toStdString());
  return options;
}

}  // namespace

std::string SpoolPdfFile(const QPrinter& printer, const std::string& pdfFile, const char* jobName) {
  // "name/instance" names a saved set of options of a queue; the spooler knows the queue.
  const std::string queue = printer.printerName().section(QLatin1Char('/'), 0, 0).toStdString();
  if (queue.empty()) return "no printer chosen";
  cups_option_t* cupsOptions = nullptr;
  int count = 0;
  for (const Option& option : JobOptions(printer))
    count = cupsAddOption(option.first.c_str(), option.second.c_str(), count, &cupsOptions);
  const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.c_str(), pdfFile.c_str(), jobName, count, cupsOptions);
  cupsFreeOptions(count, cupsOptions);
  if (job > 0) return {};
  return cupsLastErrorString();
}

}  // namespace sorvane
