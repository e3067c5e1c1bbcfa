#pragma once

#include "foundation/errors/GStringTableEntry.h"

// The helper layer's English texts, registered in "enUS" at the layer's
// start: the texts of its dialogs and widgets.
namespace GQUIBuiltInStrings
{
const GStringTableEntry* GetEntries();
int GetCount();
// Adds the table to the string manager; IDs that exist keep their texts.
void Register();
} // namespace GQUIBuiltInStrings
