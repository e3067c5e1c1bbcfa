/*
 * Converts between a table of strings and the marked text block that stores it, working on UTF-8
 * bytes in both directions. Entries "a" and "b" become four lines: the begin marker, two quoted
 * lines and the end marker.
 */
#include "server/settings/ConfigList.h"

#include "foundation/io/GBin2TextStream.h"
#include "foundation/io/GMemoryInStream.h"
#include "foundation/text/GBufferText.h"
#include "foundation/text/GUTF8Encoding.h"

namespace
{
const char kBeginTable[] = "#BEGINTABLE";
const char kEndTable[] = "#ENDTABLE";
} // namespace

GString FormatConfigList(const GTable<GString>& entries)
{
    GBuffer text(kBeginTable);
    text += '\n';
    for (const GString& entry : entries)
    {
        // GetBytes gives a separate buffer, which EscapeText changes in place, so the caller's
        // entry stays as it was.
        GBuffer bytes = entry.GetBytes(GUTF8Encoding::GetInstance());
        EscapeText(bytes);
        text += '"';
        text += bytes;
        text += '"';
        text += '\n';
    }
    text += kEndTable;
    text += '\n';
    return GString(std::move(text), GUTF8Encoding::GetInstance());
}

void ParseConfigList(const GString& text, GTable<GString>& outEntries)
{
    // Cleared before the marker check, so a text that is refused leaves an empty table and not the
    // caller's old entries.
    outEntries.RemoveAll();
    const GBuffer bytes = text.GetBytes(GUTF8Encoding::GetInstance());
    GMemoryInStream stream(bytes);
    GBin2TextStream reader(stream, GUTF8Encoding::GetInstance());
    GString word;
    if (!reader.ReadWord(word) || word != GString(kBeginTable))
        return;
    reader.SkipWhitespace(true);
    GString entry;
    GString rest;
    for (;;)
    {
        reader.SkipWhitespace(false);
        if (!reader.ReadQuotedString(entry))
            return; // "#ENDTABLE", an empty line or anything else ends it
        // Whatever follows the closing quote on the line is read into rest and dropped.
        reader.ReadLine(rest);
        outEntries.Append(entry);
    }
}

GString ParseConfigListFirst(const GString& text)
{
    GTable<GString> entries;
    ParseConfigList(text, entries);
    return entries.IsEmpty() ? GString() : entries[0];
}
