// Times BuildOrder on one shown folder with a million entries whose sizes are full of
// ties, the case where the order must follow the selection sort exactly.
//
//   bench_order_bench [ENTRIES] [RUNS]
// Prints the median, then a line "median_seconds S" for scripts.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "usage/tree/alloc_node.h"
#include "usage/tree/size_order.h"

int main(int argc, char** argv) {
  using namespace sorvane;
  const std::uint32_t entries = argc > 1 ? static_cast<std::uint32_t>(std::atol(argv[1])) : 1000000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  if (entries < 1 || runs < 1) {
    std::fprintf(stderr, "usage: %s [ENTRIES] [RUNS]\n", argv[0]);
    return 2;
  }

  UsageView view;
  view.root = view.self = view.shown = AllocNode();
  std::mt19937_64 rng(1);
  view.root->ownBytes = rng() % 64;
  for (std::uint32_t i = 1; i < entries; ++i) {
    DirNode* child = AllocNode();
    child->ownBytes = child->treeBytes = (rng() % 64) * 4096;  // 64 sizes: each shared by thousands
    AppendChild(*view.root, *child);
  }
  view.root->entryCount = entries;

  std::vector<double> seconds;
  for (int run = 0; run < runs; ++run) {
    view.root->order.clear();
    const auto start = std::chrono::steady_clock::now();
    if (BuildOrder(view, true) != OpStatus::Done) {
      std::fprintf(stderr, "%s\n", kAllocErrorText);
      return 1;
    }
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  // A sanity check that the work was done: largest first.
  const std::vector<DirNode*>& order = view.root->order;
  auto key = [&](const DirNode* n) { return n == view.self ? view.root->ownBytes : n->treeBytes; };
  for (std::size_t i = 1; i < order.size(); ++i)
    if (key(order[i - 1]) < key(order[i])) {
      std::fprintf(stderr, "order broken at %zu\n", i);
      return 1;
    }

  std::sort(seconds.begin(), seconds.end());
  const double median = seconds[seconds.size() / 2];
  std::printf("BuildOrder of %u entries: median %.3f s, min %.3f s, max %.3f s over %d runs\n", entries, median,
              seconds.front(), seconds.back(), runs);
  std::printf("median_seconds %.6f\n", median);
  return 0;
}
