#pragma once
// What the main window's creation reads from and writes to the settings file, in order.

#include <functional>

#include "settings/chart_log_font.h"
#include "settings/profile_store.h"
#include "settings/settings_records.h"

namespace sorvane {

// On a first run (IsFirstRun) the start values of settings are written, [Labels] first,
// then the system font's description, which systemFont gives and which becomes
// settings.chartLogFont, then [Print]. On any other run [Labels], [Font] and [Print] are
// read into settings in that order. [Scan] is read on every run, since a file that only
// counts as a first run may still hold it; a command-line choice of sizes is applied after
// this. Returns true for a first run.
bool ReadOrWriteStartUpSettings(ProfileStore& store, Settings& settings,
                                const std::function<ChartLogFont()>& systemFont);

// What a run without a window reads: [Labels] and [Print] unless this is a first run, and
// [Scan]. Nothing is written, so the first window still finds a first run.
void ReadStartUpSettings(const ProfileStore& store, Settings& settings);

}  // namespace sorvane
