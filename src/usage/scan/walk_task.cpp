/*
 * Frees, names and opens tasks by following each task's up pointers to the top task, whose own
 * name is never used.
 */
#include "usage/scan/walk_task.h"

#include <algorithm>

namespace sorvane::walk {

void ReleaseTasks(std::vector<std::shared_ptr<Task>> tasks) {
  while (!tasks.empty()) {
    std::shared_ptr<Task> task = std::move(tasks.back());
    tasks.pop_back();
    if (task.use_count() != 1) continue;  // another holder among these lets it go
    // Moving the children out before this task's last owner goes at the end of the iteration keeps
    // each destructor shallow.
    for (ListedRun& run : task->runs)
      for (Listed& listed : run.entries)
        if (listed.child) tasks.push_back(std::move(listed.child));
  }
}

std::string PathOf(const Task& task, const std::string& topPath) {
  std::vector<const Task*> chain;
  // The chain runs from task upward, so it is read in reverse: for a task b listed in a, this
  // gives topPath + "a/b/".
  for (const Task* t = &task; t->up != nullptr; t = t->up) chain.push_back(t);
  std::string path = topPath;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    path += (*it)->name;
    path += '/';
  }
  return path;
}

int OpenFromTop(const Task& task, int topFd) {
  std::vector<const std::string*> names;
  for (const Task* t = &task; t->up != nullptr; t = t->up) names.push_back(&t->name);
  std::reverse(names.begin(), names.end());
  return OpenDirBelow(topFd, names);
}

}  // namespace sorvane::walk
