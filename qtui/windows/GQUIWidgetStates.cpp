/*
 * Saves the states of main windows, headers and trees in the geometry file and puts them back.
 * Each call opens the file for itself and builds its key from a group, a class name and an object
 * name, so a restore finds only what a widget of the same class and name has saved. Without a file
 * or an entry, saved states are not applied.
 */
#include "qtui/windows/GQUIWidgetStates.h"

#include "qtui/windows/GQUIGeometryFile.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVariantList>

namespace
{
// A QTreeWidget named "files" gives "ExpandState/QTreeWidget_files". Widgets of one class that
// share a name also share the entry, and the last save wins.
QString Key(const char* group, const QObject* object)
{
    return QString::fromLatin1(group) + QString::fromLatin1(object->metaObject()->className()) + u'_' +
           object->objectName();
}

// A header is named after its view.
const QObject* HeaderOwner(const QHeaderView* header)
{
    // A header without a parent stands for itself, so HeaderKey has an object to name.
    return header->parent() != nullptr ? header->parent() : header;
}

QString HeaderKey(const char* group, const QHeaderView* header)
{
    const QObject* owner = HeaderOwner(header);
    return QString::fromLatin1(group) + QString::fromLatin1(header->metaObject()->className()) + u'_' +
           owner->objectName();
}
} // namespace

void SaveMainWindowState(QWidget* widget)
{
    if (auto settings = GQUIGeometryFile::OpenForWriting(GQUIGeometryFile::GetPath()))
        settings->setValue(Key("Geometry/", widget), widget->saveGeometry());
}

void RestoreMainWindowState(QWidget* widget)
{
    auto settings = GQUIGeometryFile::OpenForReading(GQUIGeometryFile::GetPath());
    const QString key = Key("Geometry/", widget);
    if (settings && settings->contains(key))
        widget->restoreGeometry(settings->value(key).toByteArray());
}

void SaveHeaderState(QHeaderView* header)
{
    if (auto settings = GQUIGeometryFile::OpenForWriting(GQUIGeometryFile::GetPath()))
    {
        settings->setValue(HeaderKey("State/", header), header->saveState());
        // Stored beside the state so that a later restore can tell which sections were added
        // since.
        settings->setValue(HeaderKey("ColumnCount/", header), header->count());
    }
}

void RestoreHeaderState(QHeaderView* header, bool hideNewSections)
{
    auto settings = GQUIGeometryFile::OpenForReading(GQUIGeometryFile::GetPath());
    const QString stateKey = HeaderKey("State/", header);
    if (settings && settings->contains(stateKey))
        header->restoreState(settings->value(stateKey).toByteArray());
    // The hiding has to follow restoreState, which sets the hidden sections from the saved state
    // and would undo it.
    if (!hideNewSections)
        return;
    const QString countKey = HeaderKey("ColumnCount/", header);
    // With 5 stored and 7 sections now, sections 5 and 6 are hidden.
    const int shown = settings && settings->contains(countKey) ? settings->value(countKey, 1).toInt() : 1;
    for (int section = shown; section < header->count(); ++section)
        header->hideSection(section);
}

void SaveTreeExpandState(QTreeWidget* tree)
{
    QVariantList expanded;
    // The iterator visits a parent before its children. The list holds bare flags without item
    // names, so saving and restoring must walk in this same order, and the tree must be filled
    // before it is restored.
    for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it)
        expanded.append((*it)->isExpanded());
    if (auto settings = GQUIGeometryFile::OpenForWriting(GQUIGeometryFile::GetPath()))
        settings->setValue(Key("ExpandState/", tree), expanded);
}

void RestoreTreeExpandState(QTreeWidget* tree)
{
    auto settings = GQUIGeometryFile::OpenForReading(GQUIGeometryFile::GetPath());
    const QVariantList expanded =
        settings ? settings->value(Key("ExpandState/", tree)).toList() : QVariantList();
    // The walk ends with the shorter of tree and list; items beyond the stored flags keep their
    // state.
    qsizetype next = 0;
    for (QTreeWidgetItemIterator it(tree); *it != nullptr && next < expanded.size(); ++it)
        (*it)->setExpanded(expanded[next++].toBool());
}
