#include "foundation/text/GStdStringBridge.h"

#include <climits>

#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/errors/GStringSource.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GString.h"
#include "foundation/text/GUTF8Encoding.h"

namespace
{
// A GBuffer holds at most INT_MAX - 2 bytes; longer text is refused rather
// than cut.
int CheckedLength(const std::string& bytes)
{
    if (bytes.size() > static_cast<size_t>(INT_MAX - 2))
        throw GSimpleException(GMessageID::kBufferTooLong);
    return static_cast<int>(bytes.size());
}
} // namespace

GBuffer ToGBuffer(const std::string& bytes)
{
    return GBuffer(bytes.data(), CheckedLength(bytes));
}

std::string ToStdString(const GBuffer& bytes)
{
    if (bytes.GetLength() == 0)
        return std::string();
    return std::string(bytes.GetData(), static_cast<size_t>(bytes.GetLength()));
}

GString ToGString(const std::string& bytes, GEncoding* encoding)
{
    return GString(bytes.data(), CheckedLength(bytes), encoding);
}

void AssignFromStdString(const std::string& bytes, GEncoding* encoding, GString& out)
{
    out.Assign(bytes.data(), CheckedLength(bytes), encoding);
}

std::string ToStdString(const GString& text, GEncoding* encoding)
{
    return ToStdString(text.GetBytes(encoding));
}

std::string GetStdString(int stringID)
{
    return ToStdString(GStringSource::GetString(stringID), GUTF8Encoding::GetInstance());
}
