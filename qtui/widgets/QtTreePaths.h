#pragma once

#include "foundation/core/GTable.h"

class QTreeWidget;
class QTreeWidgetItem;

// The index path of a tree item: the top-level index, then the index among
// the children at each level down to the item.

// Empties the path, then fills it; a null item gives an empty path.
void TreeItemPath(QTreeWidget* tree, QTreeWidgetItem* item, GTable<int>& path);
// Null for an empty path or one that no longer fits the tree.
QTreeWidgetItem* TreeItemFromPath(const GTable<int>& path, QTreeWidget* tree);
