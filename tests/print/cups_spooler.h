#pragma once
// A CUPS daemon of the test's own: its configuration, spool, state and logs in a temporary
// folder, listening on a free loopback port, with PDF queues whose files land in folders of
// the test's. Nothing of the system's spooler is touched but one cups-pdf configuration file
// per queue (cups-pdf reads it from /etc/cups only), which goes with the spooler.

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/temp_tree.h"

namespace sorvane::test {

struct SpooledJob {
  int id = 0;
  std::string queue;
  std::string title;  // the job's name
  int state = 0;      // IPP_JSTATE_*
};

class CupsSpooler {
 public:
  // Starts the daemon and points this thread's CUPS client at it. Failure() says why
  // the daemon cannot run here.
  CupsSpooler();
  // Stops the daemon by its process id and waits for it.
  ~CupsSpooler();
  CupsSpooler(const CupsSpooler&) = delete;
  CupsSpooler& operator=(const CupsSpooler&) = delete;

  const std::string& Failure() const { return failure_; }
  // "127.0.0.1:port"
  const std::string& Server() const { return server_; }

  // A queue that turns every job into a PDF file in OutputFolder(name); the first queue
  // added is the spooler's default. Fails the test on error.
  void AddPdfQueue(const std::string& name);
  std::string OutputFolder(const std::string& name) const;
  std::vector<std::string> OutputFiles(const std::string& name) const;

  // Every job the spooler knows, finished ones included.
  std::vector<SpooledJob> Jobs() const;
  // Waits (up to a minute) until no job is pending or processing; false on the timeout.
  bool WaitUntilIdle() const;

 private:
  TempTree dir_;
  std::string server_;
  std::string failure_;
  std::vector<std::string> pdfConfigs_;
  pid_t pid_ = -1;
};

}  // namespace sorvane::test
