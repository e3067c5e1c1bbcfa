/*
 * Moves text between foundation and Qt types as raw UTF-16 or UTF-8 bytes. Line ends change only
 * on the way to Qt, and UTF-8 text is cut at the first NUL in both directions, while plain byte
 * arrays keep every byte. Interned names build on the UTF-8 functions and keep null apart from
 * empty.
 */
#include "qtui/text/QtTextConversions.h"

#include "qtui/text/QtMessageWrap.h"

#include "foundation/prefs/GStringManager.h"
#include "foundation/text/GUnicodeEncoding.h"

#include <cstring>

namespace
{
// CR LF first, then a lone CR: every kind of line end becomes one LF.
void NormalizeLineEnds(QString& text)
{
    // In the reverse order one CR LF would become two line feeds.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
}

void NormalizeLineEnds(QByteArray& bytes)
{
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');
}
} // namespace

QString GStringToQString(const GString& text)
{
    GBuffer units;
    text.GetBytes(units, GUnicodeEncoding::GetInstance());
    // The length counts bytes, two to each UTF-16 unit: 6 bytes make 3 characters.
    QString result(reinterpret_cast<const QChar*>(units.GetData()), units.GetLength() / 2);
    NormalizeLineEnds(result);
    return result;
}

GString QStringToGString(const QString& text)
{
    return GString(reinterpret_cast<const char*>(text.utf16()), static_cast<int>(text.size() * 2),
                   GUnicodeEncoding::GetInstance());
}

QString StringIDToQString(int id)
{
    return GStringToQString(GStringManager::GetString(id));
}

QString StringIDToWrappedQString(int id)
{
    return WrapMessageText(StringIDToQString(id));
}

GBuffer QStringToUtf8Buffer(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // The size bounds the search for a NUL, so "ab", NUL, "cd" gives 2 bytes.
    return GBuffer(utf8.constData(), static_cast<int>(::strnlen(utf8.constData(), utf8.size())));
}

QString BufferToQString(const GBuffer& bytes)
{
    QByteArray copy(bytes.GetData(), bytes.GetLength());
    // Can be done before decoding, because CR and LF bytes never occur inside a multi-byte UTF-8
    // sequence.
    NormalizeLineEnds(copy);
    return QString::fromUtf8(copy.constData(),
                             static_cast<qsizetype>(::strnlen(copy.constData(), copy.size())));
}

GBuffer QByteArrayToGBuffer(const QByteArray& bytes)
{
    if (bytes.isNull())
        return GBuffer();
    return GBuffer(bytes.constData(), static_cast<int>(bytes.size()));
}

QByteArray GBufferToQByteArray(const GBuffer& bytes)
{
    return QByteArray(bytes.GetData(), bytes.GetLength());
}

GInternedName QStringToInternedName(const QString& text)
{
    GInternedName name;
    if (text.isNull())
        return name;
    // Assigning an empty buffer makes the empty entry; an unassigned name would be null.
    if (text.isEmpty())
        name.Assign(GBuffer());
    else
        name.Assign(QStringToUtf8Buffer(text));
    return name;
}

QString InternedNameToQString(const GInternedName& name)
{
    if (name.IsNull())
        return QString();
    return BufferToQString(name.GetText());
}
