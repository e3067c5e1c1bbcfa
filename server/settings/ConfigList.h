#pragma once

// The list value of the configuration file: "#BEGINTABLE", one quoted entry
// per line, "#ENDTABLE", each line ended by LF. Inside the file the whole text
// is itself a quoted dictionary value.

#include "foundation/core/GTable.h"
#include "foundation/text/GString.h"

GString FormatConfigList(const GTable<GString>& entries);
// Entries stand on consecutive lines: an empty line, a line that does not
// start with a quote, or the end of the text ends the list. A text that does
// not start with "#BEGINTABLE" is an empty list.
void ParseConfigList(const GString& text, GTable<GString>& outEntries);
// The first entry, or the empty text.
GString ParseConfigListFirst(const GString& text);
