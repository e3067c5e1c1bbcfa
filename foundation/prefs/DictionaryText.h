#pragma once

// Dictionary blocks of the foundation's text files:
//
//   #BEGINDICT
//   "key" "value"
//   #ENDDICT
//
// Keys and values are quoted tokens with the escapes \t, \n, \", \' and \\.
// Byte keys are ASCII text; text keys stay in the reader's encoding.

#include "foundation/core/GBuffer.h"
#include "foundation/core/GHashTable.h"
#include "foundation/text/GString.h"

class GBin2TextStream;
class GText2BinStream;

// Empties target, then reads one block. True when the block was complete;
// the entries read before a broken entry stay in target. A repeated key keeps
// its last value.
bool ReadDictionary(GHashTable<GBuffer, GString>& target, GBin2TextStream& reader);
bool ReadDictionary(GHashTable<GString, GString>& target, GBin2TextStream& reader);

// Writes one block in the table's iteration order, one entry per line.
void WriteDictionary(const GHashTable<GBuffer, GString>& source, GText2BinStream& writer);
void WriteDictionary(const GHashTable<GString, GString>& source, GText2BinStream& writer);

// The text in UTF-16 with tab, line ends, double quote and backslash escaped
// the way quoted tokens are read back (a line end of any form becomes \n).
GString EscapeDictionaryText(const GString& text);
