#include "report/report_pdf_qt.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <string_view>

#include "chart/qpainter_canvas_qt.h"
#include "io/output_file.h"

namespace sorvane {

QFont ReportPageFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPointSize(10);
  return font;
}

void PaintReport(QPainter& painter, const ReportInputs& inputs) {
  // A page's device is its printable area, inside the margins: nothing goes beyond it.
  const PageExtent page{painter.device()->width(), painter.device()->height()};
  painter.setClipRect(QRect(0, 0, page.width, page.height));
  QPainterCanvas canvas(painter);
  DrawReport(canvas, canvas.LineHeight(), inputs, page);
}

std::string WriteReportPdf(const std::string& fileName, const ReportInputs& inputs) {
  QByteArray pdf;
  {
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(QString::fromLatin1(kReportTitle));
    writer.setCreator(QStringLiteral("Sorvane"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    QPainter painter;
    if (!painter.begin(&writer)) return "cannot draw the report page";
    painter.setFont(ReportPageFont());
    PaintReport(painter, inputs);
    painter.end();
  }
  return WriteOutputFile(fileName, std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())));
}

}  // namespace sorvane
