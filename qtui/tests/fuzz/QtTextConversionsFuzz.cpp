// Text conversions between the foundation and Qt: line ends towards Qt are
// always single line feeds, and a text without carriage returns survives the
// round trip unchanged, whatever its characters (lone surrogates included).

#include "qtui/text/QtTextConversions.h"

#include "foundation/core/GBasicFramework.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GBasicFramework::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The input as UTF-16 units.
    QString text(reinterpret_cast<const QChar*>(data), static_cast<qsizetype>(size / 2));

    const QString towardsQt = GStringToQString(QStringToGString(text));
    if (towardsQt.contains(u'\r'))
        std::abort();
    QString expected = text;
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    expected.replace(u'\r', u'\n');
    if (towardsQt != expected)
        std::abort();
    if (GStringToQString(QStringToGString(expected)) != expected)
        std::abort();

    // The same bytes as UTF-8 buffer text.
    const GBuffer bytes(data, static_cast<int>(size));
    const QString fromBuffer = BufferToQString(bytes);
    if (fromBuffer.contains(u'\r'))
        std::abort();
    const GBuffer back = QStringToUtf8Buffer(fromBuffer);
    if (back.GetLength() > 0 && std::memchr(back.GetData(), 0, back.GetLength()) != nullptr)
        std::abort();
    if (BufferToQString(back) != fromBuffer)
        std::abort();
    if (GBufferToQByteArray(QByteArrayToGBuffer(
            QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)))) !=
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)))
        std::abort();
    return 0;
}
