#include "shell/path_handoff.h"

#include <sys/stat.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "chart/display_text.h"
#include "io/path_quote.h"

namespace sorvane {
namespace {

QString Text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

struct Launcher {
  QString program;
  QStringList arguments;
};

// What xdg-open's exit status means, as its manual gives it.
QString XdgOpenStatus(int status) {
  switch (status) {
    case 1: return QStringLiteral("it did not take the command line");
    case 2: return QStringLiteral("the file was not found");
    case 3: return QStringLiteral("a tool it needs is missing");
    case 4: return QStringLiteral("the action failed");
    default: return QStringLiteral("it ended with status %1").arg(status);
  }
}

// Runs the first launcher; on a failure, the rest. reasons gathers why each one failed.
void Launch(std::vector<Launcher> launchers, QString shownPath, QStringList reasons,
            std::function<void(const QString&)> inform) {
  if (launchers.empty()) {
    inform(QStringLiteral("\u201c%1\u201d could not be opened: %2.").arg(shownPath, reasons.join(QStringLiteral("; "))));
    return;
  }
  const Launcher launcher = launchers.front();
  launchers.erase(launchers.begin());
  auto* process = new QProcess;
  process->setProgram(launcher.program);
  process->setArguments(launcher.arguments);
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  // Each failure goes on to the next launcher exactly once: a process that fails to start
  // reports no end, and one that ends reports no start failure.
  auto next = [launchers, shownPath, reasons, inform, process](const QString& reason) {
    process->deleteLater();
    Launch(launchers, shownPath, reasons + QStringList{reason}, inform);
  };
  QObject::connect(process, &QProcess::errorOccurred, process, [process, launcher, next](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    next(QStringLiteral("%1 could not be started (%2)").arg(launcher.program, process->errorString()));
  });
  QObject::connect(process, &QProcess::finished, process,
                   [process, launcher, next](int status, QProcess::ExitStatus how) {
                     if (how == QProcess::NormalExit && status == 0) {
                       process->deleteLater();
                       return;
                     }
                     // The launcher's own words, when it said why.
                     const QString said = QString::fromLocal8Bit(process->readAllStandardError()).trimmed().section(
                         QLatin1Char('\n'), 0, 0);
                     QString reason = how == QProcess::CrashExit ? QStringLiteral("%1 crashed").arg(launcher.program)
                                      : launcher.program == QLatin1String("xdg-open")
                                          ? QStringLiteral("xdg-open: %1").arg(XdgOpenStatus(status))
                                          : QStringLiteral("%1 ended with status %2").arg(launcher.program).arg(status);
                     if (!said.isEmpty()) reason += QStringLiteral(" (%1)").arg(said);
                     next(reason);
                   });
  process->start();
}

}  // namespace

QMimeData* PathMimeData(const std::string& path) {
  auto* data = new QMimeData;
  const std::string uri = FileUri(path) + "\r\n";
  data->setData(QStringLiteral("text/uri-list"), QByteArray(uri.data(), static_cast<qsizetype>(uri.size())));
  data->setText(Text(ShellWord(path)));
  return data;
}

void CopyPathToClipboard(const std::string& path) { QGuiApplication::clipboard()->setMimeData(PathMimeData(path)); }

void OpenPath(const std::string& path, std::function<void(const QString& message)> inform) {
  const QString shownPath = Text(DisplayText(path));
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    const int error = errno;
    inform(QStringLiteral("\u201c%1\u201d could not be opened: %2.").arg(shownPath, QString::fromLocal8Bit(std::strerror(error))));
    return;
  }
  // Valid text reaches the launcher as it is; other bytes only survive as a file URI.
  const QString target = IsUtf8(path) ? Text(path) : QString::fromLatin1(FileUri(path));
  Launch({{QStringLiteral("xdg-open"), {target}}, {QStringLiteral("gio"), {QStringLiteral("open"), target}}}, shownPath,
         {}, std::move(inform));
}

}  // namespace sorvane
