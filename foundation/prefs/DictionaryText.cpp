/*
 * Reads and writes one table as a marked block of quoted key and value pairs. The public overloads
 * for byte and text keys lead into the shared templates ReadBlock and WriteBlock, and the
 * StoreEntry and KeyText overloads bridge the two key types. On the way out WriteEscaped escapes
 * each key and value, on the bytes where the encodings allow it and otherwise through
 * EscapeDictionaryText.
 */
#include "foundation/prefs/DictionaryText.h"

#include "foundation/io/GBin2TextStream.h"
#include "foundation/io/GText2BinStream.h"
#include "foundation/text/GASCIIEncoding.h"
#include "foundation/text/GBufferText.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GUnicodeEncoding.h"

namespace
{
const char kBeginDict[] = "#BEGINDICT";
const char kEndDict[] = "#ENDDICT";

// A word marked ASCII or without an encoding is compared byte by byte; any other goes through the
// GString comparison.
bool IsWord(const GString& word, const char* marker)
{
    const GBuffer& bytes = word.GetBuffer();
    if (word.GetEncoding() == GASCIIEncoding::GetInstance() || word.GetEncoding() == nullptr)
        return bytes == GBuffer(marker);
    return word == GString(marker);
}

void StoreEntry(GHashTable<GBuffer, GString>& target, const GString& key, const GString& value)
{
    target.Set(key.GetBytes(GASCIIEncoding::GetInstance()), value);
}

void StoreEntry(GHashTable<GString, GString>& target, const GString& key, const GString& value)
{
    target.Set(key, value);
}

GString KeyText(const GBuffer& key)
{
    return GString(key);
}

const GString& KeyText(const GString& key)
{
    return key;
}

template <class Key> bool ReadBlock(GHashTable<Key, GString>& target, GBin2TextStream& reader)
{
    target.RemoveAll();
    GString word;
    // The table is already empty here, so a missing begin marker returns false with no entries.
    // This is also how a caller reading block after block notices the end of the input.
    if (!reader.ReadWord(word) || !IsWord(word, kBeginDict))
        return false;
    reader.SkipWhitespace(true);

    GString key;
    GString value;
    GString rest;
    bool seenEntry = false;
    for (;;)
    {
        reader.SkipWhitespace(false);
        if (reader.ReadQuotedString(key))
        {
            reader.SkipWhitespace(false);
            if (!reader.ReadQuotedString(value))
                return false;
            // What follows the value on its line is dropped. The entry is stored only after both
            // tokens were read whole, so a broken one adds nothing to the table.
            reader.ReadLine(rest);
            StoreEntry(target, key, value);
            seenEntry = true;
            continue;
        }
        // A token that began but never closed leaves its text behind; a
        // missing quote leaves no text at all.
        if (key.GetEncoding() != nullptr)
            return false;
        // The input ended before the end marker, so the block is incomplete.
        if (!reader.ReadWord(word))
            return false;
        if (IsWord(word, kEndDict))
        {
            reader.ReadLine(rest);
            return true;
        }
        // Text between the begin marker and the first entry is passed over;
        // after an entry, anything but an entry or the end marker is damage.
        if (seenEntry)
            return false;
        reader.ReadLine(rest);
    }
}

// Every character the escapes touch is ASCII, so UTF-8 text bound for a
// UTF-8 file is escaped on its bytes, without the trip through UTF-16.
void WriteEscaped(const GString& text, GText2BinStream& writer)
{
    GEncoding* utf8 = GUTF8Encoding::GetInstance();
    const GEncoding* encoding = text.GetEncoding();
    // The ASCII label alone is not enough: the bytes are checked too, and text that fails the
    // check takes the UTF-16 way below.
    if (writer.GetEncoding() == utf8 &&
        (encoding == utf8 || (encoding == GASCIIEncoding::GetInstance() && IsASCIIText(text.GetBuffer()))))
    {
        // Escaping changes the buffer in place, so it works on a copy.
        GBuffer bytes(text.GetBuffer());
        EscapeText(bytes);
        writer.Write(bytes);
        return;
    }
    writer.WriteString(EscapeDictionaryText(text));
}

template <class Key> void WriteBlock(const GHashTable<Key, GString>& source, GText2BinStream& writer)
{
    writer.WriteString(kBeginDict);
    writer.WriteLineEnd();
    for (const auto& bucket : source)
    {
        writer.WriteString("\"");
        // Only the text between the quotes is escaped; the quotes that delimit it are written as
        // they are.
        WriteEscaped(KeyText(bucket.GetKey()), writer);
        writer.WriteString("\" \"");
        WriteEscaped(bucket.GetValue(), writer);
        writer.WriteString("\"");
        writer.WriteLineEnd();
    }
    writer.WriteString(kEndDict);
    writer.WriteLineEnd();
}
} // namespace

GString EscapeDictionaryText(const GString& text)
{
    GString copy(text);
    copy.ConvertToUnicode();
    GBuffer units(copy.GetBuffer());
    EscapeWideText(units);
    return GString(std::move(units), GUnicodeEncoding::GetInstance());
}

bool ReadDictionary(GHashTable<GBuffer, GString>& target, GBin2TextStream& reader)
{
    return ReadBlock(target, reader);
}

bool ReadDictionary(GHashTable<GString, GString>& target, GBin2TextStream& reader)
{
    return ReadBlock(target, reader);
}

void WriteDictionary(const GHashTable<GBuffer, GString>& source, GText2BinStream& writer)
{
    WriteBlock(source, writer);
}

void WriteDictionary(const GHashTable<GString, GString>& source, GText2BinStream& writer)
{
    WriteBlock(source, writer);
}
