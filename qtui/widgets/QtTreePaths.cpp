/*
 * Converts between a tree item and its row indexes. One direction climbs through the parents and
 * reverses what it collected, the other descends from the top level.
 */
#include "qtui/widgets/QtTreePaths.h"

#include <QTreeWidget>

void TreeItemPath(QTreeWidget* tree, QTreeWidgetItem* item, GTable<int>& path)
{
    path.RemoveAll();
    GTable<int> reversed;
    for (QTreeWidgetItem* current = item; current != nullptr; current = current->parent())
    {
        QTreeWidgetItem* parent = current->parent();
        reversed.Append(parent != nullptr ? parent->indexOfChild(current)
                                          : tree->indexOfTopLevelItem(current));
    }
    for (int i = reversed.GetCount() - 1; i >= 0; --i)
        path.Append(reversed[i]);
}

QTreeWidgetItem* TreeItemFromPath(const GTable<int>& path, QTreeWidget* tree)
{
    if (path.GetCount() == 0)
        return nullptr;
    QTreeWidgetItem* item = tree->topLevelItem(path[0]);
    // An index out of range yields null and ends the descent. A path holds positions, so after
    // rows have moved it may lead to a different item.
    for (int i = 1; i < path.GetCount() && item != nullptr; ++i)
        item = item->child(path[i]);
    return item;
}
