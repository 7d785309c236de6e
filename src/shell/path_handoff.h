#pragma once
// Handing a path to other programs with its exact bytes: the clipboard, and the desktop's
// opener (xdg-open, with gio open as the fallback).

#include <QString>
#include <functional>
#include <string>

class QMimeData;

namespace sorvane {

// text/uri-list with the file URI of the bytes, and as plain text the path itself when it
// is valid UTF-8, else the path quoted for a POSIX shell ($'...\xff...').
QMimeData* PathMimeData(const std::string& path);
void CopyPathToClipboard(const std::string& path);

// Opens the path with the desktop's application for it. The launcher runs in the
// background; when it cannot be started or ends with a failure, the next one is tried, and
// when none succeeds inform is called (later, from the event loop) with a message that
// names the path and the reason. A path that does not exist is refused at once.
void OpenPath(const std::string& path, std::function<void(const QString& message)> inform);

}  // namespace sorvane
