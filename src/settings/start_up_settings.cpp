#include "settings/start_up_settings.h"

#include "settings/chart_font_section.h"
#include "settings/settings_sections.h"

namespace sorvane {

bool ReadOrWriteStartUpSettings(ProfileStore& store, Settings& settings,
                                const std::function<ChartLogFont()>& systemFont) {
  const bool firstRun = IsFirstRun(store);
  if (firstRun) {
    WriteLabelSettings(store, settings.labels);
    settings.chartLogFont = systemFont();
    SaveChartFont(store, settings.chartLogFont);
    WritePrintSettings(store, settings.print);
  } else {
    ReadLabelSettings(store, settings.labels);
    LoadChartLogFont(store, settings.chartLogFont);
    ReadPrintSettings(store, settings.print);
  }
  ReadScanSettings(store, settings);
  return firstRun;
}

void ReadStartUpSettings(const ProfileStore& store, Settings& settings) {
  if (!IsFirstRun(store)) {
    ReadLabelSettings(store, settings.labels);
    ReadPrintSettings(store, settings.print);
  }
  ReadScanSettings(store, settings);
}

}  // namespace sorvane
