// Message wrapping: no carriage return comes out, and wrapping only turns
// white space into line feeds or inserts line feeds: with the line feeds
// taken out, a text is the trimmed input with its line ends dropped.

#include "qtui/text/QtMessageWrap.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace
{
QString WithoutBreaks(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QString result;
    for (QChar character : text)
    {
        if (!character.isSpace())
            result += character;
    }
    return result;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString wrapped = WrapMessageText(text);
    if (wrapped.contains(u'\r'))
        std::abort();
    if (WithoutBreaks(wrapped) != WithoutBreaks(text))
        std::abort();
    // A text of lines up to 80 characters, without line-end blanks, stays.
    bool shortLines = !text.isEmpty() && !text.contains(u'\r');
    for (const QString& line : text.split(u'\n'))
        shortLines = shortLines && line.size() <= 80 && line == line.trimmed();
    if (shortLines && text == text.trimmed() && wrapped != text)
        std::abort();
    return 0;
}
