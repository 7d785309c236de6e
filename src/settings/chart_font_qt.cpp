#include "settings/chart_font_qt.h"

#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

#include "settings/chart_font_section.h"
#include "settings/start_up_settings.h"

namespace sorvane {

QFont MakeChartFont(const ChartLogFont& description) {
  QFont font = QGuiApplication::font();
  if (!description.faceName.empty()) font.setFamily(QString::fromStdString(description.faceName));
  if (description.weight != 0)
    font.setWeight(static_cast<QFont::Weight>(std::clamp(description.weight, 1, 1000)));
  // Both signs name a pixel height; Qt has no cell-height fonts.
  if (description.height != 0) font.setPixelSize(std::abs(int{description.height}));
  font.setItalic(description.italic);
  font.setUnderline(description.underline);
  font.setStrikeOut(description.strikeOut);
  return font;
}

ChartLogFont DescribeFont(const QFont& font) {
  ChartLogFont description;
  description.faceName = font.family().toStdString();
  description.weight = font.weight();
  // A font given in points has no pixel size of its own until it is matched.
  const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
  description.height = static_cast<std::int16_t>(-std::clamp(pixels, 0, 32767));
  description.italic = font.italic();
  description.underline = font.underline();
  description.strikeOut = font.strikeOut();
  return description;
}

void UseSystemFont(ChartLogFont& description, ChartFont& chartFont) {
  description = DescribeFont(QGuiApplication::font());
  chartFont = MakeChartFont(description);
}

void LoadChartFont(const ProfileStore& store, ChartLogFont& description, ChartFont& chartFont) {
  LoadChartLogFont(store, description);
  chartFont = MakeChartFont(description);
}

void ReloadChartFont(const ProfileStore& store, ChartLogFont& description, ChartFont& chartFont) {
  DeleteChartFont(chartFont);
  LoadChartFont(store, description, chartFont);
}

bool ChooseChartFont(QWidget* owner, ChartLogFont& description) {
  bool confirmed = false;
  const QFont chosen = QFontDialog::getFont(&confirmed, MakeChartFont(description), owner);
  if (confirmed) description = DescribeFont(chosen);
  return confirmed;
}

ChartFontMetrics MeasureChartFont(const QFont& font, const QPaintDevice* device) {
  const QFontMetrics fm = device != nullptr ? QFontMetrics(font, device) : QFontMetrics(font);
  ChartFontMetrics metrics;
  metrics.charWidth = fm.averageCharWidth();
  // Some fonts report a negative leading; the line never gets shorter than the characters.
  metrics.lineHeight = fm.height() + std::max(0, fm.leading());
  metrics.capitalWidth = CapitalWidth(metrics.charWidth, !QFontInfo(font).fixedPitch());
  return metrics;
}

ChartFontMetrics ApplyChartFont(QWidget* mainWindow, QWidget* legendList,
                                const ChartLogFont& description, ChartFont& chartFont) {
  const QFont font = MakeChartFont(description);
  const ChartFontMetrics metrics = MeasureChartFont(font, mainWindow);
  if (legendList != nullptr) legendList->setFont(font);
  chartFont = font;
  if (mainWindow != nullptr) mainWindow->update();
  return metrics;
}

void SelectChartFont(QPainter& painter, const ChartFont& chartFont) {
  if (chartFont) painter.setFont(*chartFont);
}

void SetChartFont(QWidget* control, const ChartFont& chartFont) {
  if (control != nullptr && chartFont) control->setFont(*chartFont);
}

void DeleteChartFont(ChartFont& chartFont) { chartFont.reset(); }

bool StartUpSettingsAndFont(ProfileStore& store, Settings& settings, ChartFont& chartFont) {
  const bool firstRun = ReadOrWriteStartUpSettings(
      store, settings, [] { return DescribeFont(QGuiApplication::font()); });
  chartFont = MakeChartFont(settings.chartLogFont);
  return firstRun;
}

}  // namespace sorvane
