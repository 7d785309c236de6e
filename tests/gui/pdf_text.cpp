#include "gui/pdf_text.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPdfWriter>
#include <sstream>

#include "report/report_pdf_qt.h"
#include "support/temp_tree.h"

namespace sorvane::test {

double PagePitch() {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setResolution(72);
  return QFontMetricsF(ReportPageFont(), &writer).horizontalAdvance(QLatin1Char('0'));
}

std::string PageText(const std::string& file) {
  std::string text = RunCommand("pdftotext -fixed " + std::to_string(PagePitch()) + " " +
                                      ShellQuote(file) + " -");
  if (!text.empty() && text.back() == '\f') text.pop_back();
  std::istringstream in(text);
  std::string line;
  std::string result;
  std::size_t margin = std::string::npos;
  while (std::getline(in, line)) {
    if (margin == std::string::npos) margin = line.find_first_not_of(' ');
    result += line.size() > margin ? line.substr(margin) : std::string();
    result += '\n';
  }
  return result;
}

std::string PdfInfo(const std::string& file, const std::string& key) {
  std::istringstream in(RunCommand("pdfinfo " + ShellQuote(file)));
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + ":", 0) == 0) {
      const std::size_t start = line.find_first_not_of(' ', key.size() + 1);
      return start == std::string::npos ? std::string() : line.substr(start);
    }
  return "(missing)";
}

}  // namespace sorvane::test
