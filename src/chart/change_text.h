#pragma once
// How the window tells what changed since an earlier scan: "+1.2 GB since 5 Dec" in tool
// tips and accessible texts, "▲ 1.2 GB" beside a legend item, and one line for what is gone.

#include <cstdint>
#include <optional>
#include <string>

#include "usage/control/history_change.h"
#include "usage/tree/dir_node.h"

namespace sorvane {

// One decimal from a kilobyte on, binary units: 512 -> "512 B", 1288490189 -> "1.2 GB".
std::string ChangeSizeText(std::uint64_t bytes);

// The day of a scan in local time: "5 Dec", with the year when it is not this year's.
std::string ScanDayText(std::int64_t time, std::int64_t now);

// "+1.2 GB since 5 Dec", "-300.0 MB since 5 Dec", "new since 5 Dec", "no change since 5 Dec";
// nothing for a position the view lacks or an entry without a comparison.
std::optional<std::string> EntryChangeLine(std::int32_t position, const UsageView& view, const DirChanges* changes,
                                           std::int64_t now);

// The mark beside a legend item: "▲ 1.2 GB", "▼ 300.0 MB", "new"; empty for no change.
std::string ChangeMarkText(std::int32_t position, const UsageView& view, const DirChanges* changes);

// The tree-size line's history line: "gone since 5 Dec: 3 folders, 2.1 GB", or why nothing
// was compared; empty when there is nothing to say.
std::string HistoryLine(const DirChanges* changes, std::int64_t now);

}  // namespace sorvane
