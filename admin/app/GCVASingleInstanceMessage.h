#pragma once

// One message from another copy of the program: the bytes that one connection
// carries, UTF-8 text ended by the close.

#include <QByteArray>
#include <QString>

#include <optional>

class GCVASingleInstanceMessage
{
public:
    // Longer messages are dropped.
    static constexpr qsizetype kMaxBytes = 4096;
    // The text that brings the running copy's window to the front.
    static constexpr const char* kActivationText = "start me up";

    // Adds received bytes; false once the message is longer than allowed,
    // and from then on.
    bool Append(const char* data, qsizetype size);
    bool Append(const QByteArray& bytes) { return Append(bytes.constData(), bytes.size()); }
    bool IsTooLong() const { return mTooLong; }
    // How many more bytes are accepted.
    qsizetype Room() const { return mTooLong ? 0 : kMaxBytes - mBytes.size(); }

    // The text of a complete message: not too long, not empty, valid UTF-8.
    std::optional<QString> Finish() const;

    static bool IsActivationRequest(const QString& text);

private:
    QByteArray mBytes;
    bool mTooLong = false;
};
