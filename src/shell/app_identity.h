#pragma once
// How Sorvane names itself to the desktop.

namespace sorvane {

// The desktop entry's base name, the icon's name and the AppStream id.
inline constexpr const char* kAppId = "io.github.sorvane.Sorvane";

// After the application object exists and before the first window: the name and version,
// the desktop entry (Wayland compositors take the window's icon and grouping from it) and
// the icon of every window.
void SetApplicationIdentity();

}  // namespace sorvane
