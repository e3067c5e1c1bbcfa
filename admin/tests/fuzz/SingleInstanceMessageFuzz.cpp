// Bytes of one single-instance connection, in chunks: the reader never
// crashes, keeps at most 4 KiB, and a text it accepts is exactly the bytes.

#include "admin/app/GCVASingleInstanceMessage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte sets the chunk size; the rest is the message, repeated
    // so that inputs also cross the limit.
    const size_t chunk = 1 + data[0] * 17;
    const QByteArray body =
        QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1))
            .repeated(1 + (data[0] & 7));
    GCVASingleInstanceMessage message;
    bool accepted = true;
    for (qsizetype at = 0; at < body.size(); at += static_cast<qsizetype>(chunk))
    {
        const QByteArray piece = body.mid(at, static_cast<qsizetype>(chunk));
        accepted = message.Append(piece) && accepted;
        if (message.Room() < 0 || message.Room() > GCVASingleInstanceMessage::kMaxBytes)
            std::abort();
    }
    const std::optional<QString> text = message.Finish();
    if (accepted != (body.size() <= GCVASingleInstanceMessage::kMaxBytes))
        std::abort();
    if (text && (text->toUtf8() != body || !accepted))
        std::abort();
    if (text && GCVASingleInstanceMessage::IsActivationRequest(*text) && body != "start me up")
        std::abort();
    return 0;
}
