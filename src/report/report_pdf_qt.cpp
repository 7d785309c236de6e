#include "report/report_pdf_qt.h"

#include <fcntl.h>
#include <unistd.h>

#include <QBuffer>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <cerrno>
#include <cstring>

#include "chart/qpainter_canvas_qt.h"

namespace sorvane {
namespace {

// Writes all of data to fileName; "" or the reason it failed.
std::string WriteWholeFile(const std::string& fileName, const QByteArray& data) {
  const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return "cannot write '" + fileName + "': " + std::strerror(errno);
  const char* next = data.constData();
  qsizetype left = data.size();
  int error = 0;
  while (left > 0) {
    const ssize_t written = ::write(fd, next, static_cast<std::size_t>(left));
    if (written < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    next += written;
    left -= written;
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(fileName.c_str());
    return "cannot write '" + fileName + "': " + std::strerror(error);
  }
  return {};
}

}  // namespace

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
  return WriteWholeFile(fileName, pdf);
}

}  // namespace sorvane
