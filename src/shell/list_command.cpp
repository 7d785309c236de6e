#include "shell/list_command.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "usage/alloc_node.h"
#include "usage/scanner.h"
#include "usage/size_order.h"

namespace sorvane {

int RunListCommand(const CommandLine& cl) {
  const std::string directory = cl.directory.empty() ? "." : cl.directory;
  struct stat st;
  if (::stat(directory.c_str(), &st) != 0) {
    std::fprintf(stderr, "sorvane: cannot open '%s': %s\n", directory.c_str(), std::strerror(errno));
    return 2;
  }
  if (!S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "sorvane: '%s' is not a directory\n", directory.c_str());
    return 2;
  }

  UsageView view;
  ScanControl control;
  ScanOptions options;
  options.apparentSize = cl.apparentSize;
  options.threads = cl.threads;
  OpStatus status = OpStatus::OutOfMemory;
  try {
    view.root = AllocNode();
    view.root->name = kRootName;
    view.scanDir = view.self = view.shown = view.root;
    status = ScanDirectory(view, directory, options, control).status;
    view.scanDir = nullptr;
    if (status == OpStatus::Done) status = BuildOrder(view, true);
  } catch (const std::bad_alloc&) {
    status = OpStatus::OutOfMemory;
  }
  if (status == OpStatus::OutOfMemory) {
    view.Clear();
    std::fprintf(stderr, "%s\n", kAllocErrorText);
    return 1;
  }

  std::string out;
  for (const DirNode* entry : view.shown->order) {
    const bool isSelf = entry == view.self;
    out += std::to_string(isSelf ? view.shown->ownBytes : entry->treeBytes);
    out += '\t';
    out += isSelf ? std::string("<files>") : FsName(*entry);
    out += '\n';
  }
  out += "total\t" + std::to_string(view.root->treeBytes) + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (control.UnreadableDirs() > 0)
    std::fprintf(stderr, "sorvane: %llu directories could not be read\n",
                 static_cast<unsigned long long>(control.UnreadableDirs()));
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace sorvane
