#pragma once

class QComboBox;
class QListWidget;

// The widest item text in the list's font plus 50 (50 for an empty list).
int WidestListItemWidth(QListWidget* list);
// The widest item text in the box's font plus 40, or width when that is
// larger; a width of 0 stands for the box's current width.
int WidestComboItemWidth(QComboBox* box, int width);
