#pragma once
// The types of a folder as the records of a one-level tree, largest first, so the main
// window's pie routines lay them out, draw them and hit-test them as they do a directory.

#include <string>
#include <vector>

#include "usage/scan/file_types.h"
#include "usage/tree/dir_node.h"

namespace sorvane {

class TypesView {
 public:
  // One record per row of totals, named as TypeName names it, holding its bytes. Throws
  // std::bad_alloc, leaving the view empty.
  void Fill(const TypeTotals& totals);
  void Clear();

  // Its shown record is the folder's: its entries are the types.
  const UsageView& View() const { return view_; }
  // Largest first, as TypeTotals::Rows gives them.
  const std::vector<TypeRow>& Rows() const { return rows_; }
  TypeCount Total() const { return total_; }
  // The row of the entry at an order-index position, or null.
  const TypeRow* RowAt(int position) const;

 private:
  UsageView view_;
  std::vector<TypeRow> rows_;
  std::vector<const DirNode*> records_;  // rows_[i] is drawn as records_[i]
  TypeCount total_;
};

}  // namespace sorvane
