#pragma once

#include <QStringList>

#include "foundation/core/GTable.h"
#include "foundation/files/GPathName.h"
#include "foundation/text/GString.h"

// Lists between the foundation and Qt, element by element in order.

GTable<GString> QStringListToGStringTable(const QStringList& list);
GTable<GPathName> QStringListToGPathNameTable(const QStringList& list);
QStringList GStringTableToQStringList(const GTable<GString>& table);
QStringList GPathNameTableToQStringList(const GTable<GPathName>& table);
// The strings of consecutive IDs from firstID up to the first missing one.
QStringList StringIDsToQStringList(int firstID);
