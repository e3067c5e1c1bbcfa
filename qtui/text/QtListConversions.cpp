/*
 * Converts lists by sending each element through the single-value text and path converters, so
 * list entries going to Qt get the same line-end treatment as single texts. An empty list gives an
 * empty list.
 */
#include "qtui/text/QtListConversions.h"

#include "qtui/text/QtPathConversions.h"
#include "qtui/text/QtTextConversions.h"

#include "foundation/prefs/GStringManager.h"

GTable<GString> QStringListToGStringTable(const QStringList& list)
{
    GTable<GString> table;
    for (const QString& text : list)
        table.Append(QStringToGString(text));
    return table;
}

GTable<GPathName> QStringListToGPathNameTable(const QStringList& list)
{
    GTable<GPathName> table;
    for (const QString& text : list)
        table.Append(QStringToGPathName(text));
    return table;
}

QStringList GStringTableToQStringList(const GTable<GString>& table)
{
    QStringList list;
    // Reserving the full count first spares the appends any reallocation.
    list.reserve(table.GetCount());
    for (int i = 0; i < table.GetCount(); ++i)
        list.append(GStringToQString(table[i]));
    return list;
}

QStringList GPathNameTableToQStringList(const GTable<GPathName>& table)
{
    QStringList list;
    list.reserve(table.GetCount());
    for (int i = 0; i < table.GetCount(); ++i)
        list.append(GPathNameToQString(table[i]));
    return list;
}

QStringList StringIDsToQStringList(int firstID)
{
    // The string manager supplies the whole run as one table, which then takes the same route as
    // any other string table.
    return GStringTableToQStringList(GStringManager::GetStrings(firstID));
}
