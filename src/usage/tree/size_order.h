#pragma once
// The size order of the shown node's entries, and the release of trees.

#include "usage/tree/dir_node.h"

namespace sorvane {

// BadInput: a dump that could not be read (its reader says why).
enum class OpStatus { Done, Cancelled, OutOfMemory, BadInput };

// Builds view.shown's order index: with the self entry (main view) entry 0 starts as
// view.self keyed by shown's ownBytes, followed by entryCount - 1 children keyed by their
// treeBytes; then sorted largest first. The result equals, ties included, what the
// selection sort below gives, but costs O(M log M). An entryCount of 0 builds nothing.
// On OutOfMemory shown.order is left empty.
OpStatus BuildOrder(UsageView& view, bool withSelf);

// The order that the selection sort gives for these keys: each pass takes the first
// largest key of the rest and exchanges it into place. Returns the permutation.
// Quadratic; kept as the definition that BuildOrder is tested against.
std::vector<std::uint32_t> SelectionSortOrder(std::vector<std::uint64_t> keys);

// The same permutation in O(M log M).
std::vector<std::uint32_t> FastSelectionOrder(std::vector<std::uint64_t> keys);

// Releases first, every record that follows it in its sibling chain, and all their
// descendants, without recursion (trees can be 100,000 levels deep).
void FreeTree(DirNode* first);

// Releases dir's children and gives it back its prepared state: no children, zero totals.
void EmptyRecord(DirNode& dir);

}  // namespace sorvane
