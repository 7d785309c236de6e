#include "print/cups_spooler.h"

#include "support/text_files.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>
#include <fstream>

namespace sorvane::test {
namespace {

constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kPdfBackend = "/usr/lib/cups/backend/cups-pdf";

// A port on 127.0.0.1 that nothing listens on now.
int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

// cups-pdf finds its configuration by the device's suffix: one per queue and process.
std::string PdfSuffix(const std::string& queue) {
  return "sorvane-test-" + std::to_string(::getpid()) + "-" + queue;
}

}  // namespace

CupsSpooler::CupsSpooler() {
  if (::access(kCupsd, X_OK) != 0 || ::access(kPdfBackend, F_OK) != 0) {
    failure_ = "needs the packages cups and printer-driver-cups-pdf";
    return;
  }
  // The spooler runs backends that only root may run (cups-pdf) as root, and only when it
  // runs as root itself; cups-pdf reads its configuration from /etc/cups alone.
  if (::geteuid() != 0 || ::access("/etc/cups", W_OK) != 0) {
    failure_ = "the PDF queue needs a spooler run as root and a writable /etc/cups";
    return;
  }
  const int port = FreeLoopbackPort();
  if (port == 0) {
    failure_ = "no free port on 127.0.0.1";
    return;
  }
  server_ = "127.0.0.1:" + std::to_string(port);
  // Filters run as the user lp, which must reach the spool below the test's folder.
  ::chmod(dir_.Path().c_str(), 0755);
  for (const char* sub : {"conf", "spool/tmp", "state", "cache", "log"}) dir_.MakeDir(sub);
  const std::string root = dir_.Path();
  WriteText(root + "/conf/cups-files.conf",
            "ServerRoot " + root + "/conf\nRequestRoot " + root + "/spool\nTempDir " + root +
                "/spool/tmp\nStateDir " + root + "/state\nCacheDir " + root + "/cache\nAccessLog " + root +
                "/log/access_log\nErrorLog " + root + "/log/error_log\nPageLog " + root +
                "/log/page_log\nPrintcap " + root + "/state/printcap\nSystemGroup root\n");
  // Anyone on the loopback may do anything: the daemon lives as long as the test.
  WriteText(root + "/conf/cupsd.conf",
            "LogLevel info\nListen " + server_ +
                "\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                "<Location />\nOrder Allow,Deny\nAllow 127.0.0.1\n</Location>\n"
                "<Policy default>\n<Limit All>\nOrder Deny,Allow\n</Limit>\n</Policy>\n");

  const std::string conf = root + "/conf/cupsd.conf";
  const std::string files = root + "/conf/cups-files.conf";
  const std::string out = root + "/log/cupsd.out";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  const char* argv[] = {kCupsd, "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr};
  const int spawned = ::posix_spawn(&pid_, kCupsd, &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    pid_ = -1;
    failure_ = "cannot start cupsd";
    return;
  }
  cupsSetServer(server_.c_str());
  // Ready within a tenth of a second as a rule.
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 10000) {
    int status = -1;
    const std::string said = RunCommand("lpstat -h " + server_ + " -r 2>&1", &status);
    if (said.find("scheduler is running") != std::string::npos) return;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      break;
    }
    QThread::msleep(20);
  }
  failure_ = "cupsd did not start: " + ReadText(out) + ReadText(root + "/log/error_log");
}

CupsSpooler::~CupsSpooler() {
  cupsSetServer(nullptr);
  if (pid_ > 0) {
    // cupsd takes one to three seconds to stop.
    ::kill(pid_, SIGTERM);
    QElapsedTimer waited;
    waited.start();
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (waited.elapsed() > 15000) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      QThread::msleep(20);
    }
  }
  for (const std::string& config : pdfConfigs_) ::unlink(config.c_str());
}

std::string CupsSpooler::OutputFolder(const std::string& name) const { return dir_.Abs("out-" + name); }

void CupsSpooler::AddPdfQueue(const std::string& name) {
  ASSERT_TRUE(failure_.empty());
  const std::string suffix = PdfSuffix(name);
  const std::string config = "/etc/cups/cups-pdf-" + suffix + ".conf";
  dir_.MakeDir("out-" + name);
  dir_.MakeDir("pdf-spool-" + name);
  // TitlePref: the file is named for the job, not for the file that was sent.
  WriteText(config, "Out " + OutputFolder(name) + "\nTitlePref 1\nSpool " + dir_.Abs("pdf-spool-" + name) +
                        "\nLog " + dir_.Abs("log") + "\n");
  pdfConfigs_.push_back(config);
  // Without the cairo renderer the page's text comes out as glyphs that no tool can read.
  RunCommand("lpadmin -h " + server_ + " -p " + ShellQuote(name) + " -E -v cups-pdf:/" + suffix +
             " -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd -o printer-is-shared=false"
             " -o pdftops-renderer-default=pdftocairo 2>/dev/null");
  if (pdfConfigs_.size() == 1) RunCommand("lpadmin -h " + server_ + " -d " + ShellQuote(name));
}

std::vector<std::string> CupsSpooler::OutputFiles(const std::string& name) const {
  std::vector<std::string> files;
  for (const QString& file : QDir(QString::fromStdString(OutputFolder(name))).entryList(QDir::Files))
    files.push_back(OutputFolder(name) + "/" + file.toStdString());
  return files;
}

std::vector<SpooledJob> CupsSpooler::Jobs() const {
  cups_job_t* jobs = nullptr;
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
  std::vector<SpooledJob> result;
  for (int i = 0; i < count; ++i)
    result.push_back({jobs[i].id, jobs[i].dest, jobs[i].title, static_cast<int>(jobs[i].state)});
  cupsFreeJobs(count, jobs);
  return result;
}

bool CupsSpooler::WaitUntilIdle() const {
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 60000) {
    bool busy = false;
    for (const SpooledJob& job : Jobs()) busy = busy || job.state < IPP_JSTATE_STOPPED;
    if (!busy) return true;
    QThread::msleep(50);
  }
  return false;
}

}  // namespace sorvane::test
