#pragma once

class QHeaderView;
class QTreeWidget;
class QWidget;

// States of widgets kept in the window-geometry file under keys made of the
// widget's class name and object name (for a header, its view's).

void SaveMainWindowState(QWidget* widget);
void RestoreMainWindowState(QWidget* widget);
void SaveHeaderState(QHeaderView* header);
// With hideNewSections, sections beyond the stored count are hidden; a header
// that was never saved shows only its first section.
void RestoreHeaderState(QHeaderView* header, bool hideNewSections);
void SaveTreeExpandState(QTreeWidget* tree);
void RestoreTreeExpandState(QTreeWidget* tree);
