#pragma once
// The chart font as a Qt font: made from its description, measured for the main window's
// layout, handed to the controls, and chosen in Qt's font dialog. The description itself
// (Settings::chartLogFont) and its [Font] section are Qt-free, in chart_font_section.h.

#include <QFont>
#include <optional>

#include "settings/chart_font_metrics.h"
#include "settings/chart_log_font.h"
#include "settings/profile_store.h"
#include "settings/settings_records.h"

class QPainter;
class QPaintDevice;
class QWidget;

namespace sorvane {

// The font made from the description; empty until the main window's creation makes it.
using ChartFont = std::optional<QFont>;

// The font a description stands for. A height of 0 or a weight of 0 leaves the
// application font's size or weight; an empty or unknown face falls back to its family.
QFont MakeChartFont(const ChartLogFont& description);

// A font's description: its family, weight, and pixel height as a negative height.
ChartLogFont DescribeFont(const QFont& font);

// The application's default font becomes the description and the chart font (first run).
void UseSystemFont(ChartLogFont& description, ChartFont& chartFont);

// Reads the [Font] section into the description and makes the chart font from it.
void LoadChartFont(const ProfileStore& store, ChartLogFont& description, ChartFont& chartFont);
// The same, once the chart font in use has been dropped.
void ReloadChartFont(const ProfileStore& store, ChartLogFont& description, ChartFont& chartFont);

// Qt's font dialog, starting on the description. Confirmed: the description becomes the
// chosen font (style included) and the result is true; cancelled: nothing changes.
bool ChooseChartFont(QWidget* owner, ChartLogFont& description);

// Character width, line height (height plus external leading) and capital width of font,
// measured for device (the screen when null).
ChartFontMetrics MeasureChartFont(const QFont& font, const QPaintDevice* device = nullptr);

// Makes the description the chart font: measures it on mainWindow, gives it to the legend
// list, and repaints mainWindow. The legend's items take their height from the returned
// line height, which the caller hands to the legend's delegate with the item extent.
ChartFontMetrics ApplyChartFont(QWidget* mainWindow, QWidget* legendList,
                                const ChartLogFont& description, ChartFont& chartFont);

void SelectChartFont(QPainter& painter, const ChartFont& chartFont);
void SetChartFont(QWidget* control, const ChartFont& chartFont);
void DeleteChartFont(ChartFont& chartFont);

// The settings and the chart font as the main window's creation sets them up: on a first
// run the defaults are written and the application font is adopted and saved, otherwise
// everything is read (ReadOrWriteStartUpSettings). Returns true for a first run.
bool StartUpSettingsAndFont(ProfileStore& store, Settings& settings, ChartFont& chartFont);

}  // namespace sorvane
