/*
 * Turns foundation values into bytes for a std::ostream. Strings, paths, messages and exceptions
 * are first brought to a GString and meet in WriteUTF8; buffers and dates are written as raw
 * bytes. The stopwatch alone uses the stream's own number formatting.
 */
#include "foundation/system/GDumpInserters.h"

#include "foundation/core/GBuffer.h"
#include "foundation/core/GDateTime.h"
#include "foundation/core/GStopwatch.h"
#include "foundation/errors/GException.h"
#include "foundation/errors/GLngString.h"
#include "foundation/files/GPathName.h"
#include "foundation/text/GString.h"
#include "foundation/text/GStdStringBridge.h"

#include <cstring>

namespace
{
std::ostream& WriteUTF8(std::ostream& stream, const GString& text)
{
    // A broken character (a file name that is not UTF-8) must not empty the line.
    const std::string bytes = ToReadableUTF8(text);
    // An unformatted write: a field width set on the stream is neither applied nor used up, and
    // zero bytes in the text do not end it.
    return stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
} // namespace

std::ostream& operator<<(std::ostream& stream, const GString& text)
{
    return WriteUTF8(stream, text);
}

std::ostream& operator<<(std::ostream& stream, const GBuffer& bytes)
{
    const char* data = bytes.GetData();
    // A buffer without data leaves the stream untouched, and memchr is not given a null pointer.
    if (data == nullptr)
        return stream;
    // The search stays within the buffer's length, so the bytes need no terminator: "AB", a zero
    // and "CD" write 2 bytes, while "ABCD" without a zero writes all 4.
    const void* zero = std::memchr(data, 0, static_cast<size_t>(bytes.GetLength()));
    const std::streamsize length =
        zero != nullptr ? static_cast<const char*>(zero) - data : bytes.GetLength();
    return stream.write(data, length);
}

std::ostream& operator<<(std::ostream& stream, const GPathName& path)
{
    return WriteUTF8(stream, path.GetString());
}

std::ostream& operator<<(std::ostream& stream, const GDateTime& date)
{
    GBuffer text;
    date.GetPDFDate(text);
    return stream.write(text.GetData(), text.GetLength());
}

std::ostream& operator<<(std::ostream& stream, const GLngString& message)
{
    GString text;
    message.ToText(text);
    return WriteUTF8(stream, text);
}

std::ostream& operator<<(std::ostream& stream, const GException& exception)
{
    return WriteUTF8(stream, exception.GetMessageWithContextText());
}

std::ostream& operator<<(std::ostream& stream, const GStopwatch& stopwatch)
{
    return stream << "Elapsed seconds: " << stopwatch.GetElapsedSeconds();
}
