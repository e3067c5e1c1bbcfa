/*
 * Gathers one connection's bytes and turns them into text only at the end, so a character split
 * between two reads does no harm. Once Append has refused a message, Finish gives no text for it.
 */
#include "admin/app/GCVASingleInstanceMessage.h"

#include <QStringDecoder>

bool GCVASingleInstanceMessage::Append(const char* data, qsizetype size)
{
    if (mTooLong)
        return false;
    // Exactly 4096 bytes in all still pass.
    if (size > Room())
    {
        mTooLong = true;
        mBytes.clear();
        return false;
    }
    mBytes.append(data, size);
    return true;
}

std::optional<QString> GCVASingleInstanceMessage::Finish() const
{
    if (mTooLong || mBytes.isEmpty())
        return std::nullopt;
    // A leading byte-order mark stays part of the text: the text is exactly the bytes.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(mBytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool GCVASingleInstanceMessage::IsActivationRequest(const QString& text)
{
    return text == QLatin1String(kActivationText);
}
