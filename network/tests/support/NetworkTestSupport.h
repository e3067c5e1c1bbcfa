#pragma once

// Helpers shared by the network tests: the layer started for a test's
// lifetime, and texts of the foundation's types as UTF-8.

#include "foundation/text/GStdStringBridge.h"
#include "foundation/text/GString.h"
#include "foundation/text/GUTF8Encoding.h"
#include "network/front/GNFront.h"

#include <string>

namespace network_test
{
inline std::string Utf8(const GString& text)
{
    return ToStdString(text, GUTF8Encoding::GetInstance());
}

// A buffer's bytes, for comparing with expected texts.
inline std::string Bytes(const GBuffer& bytes)
{
    return std::string(bytes.GetData() != nullptr ? bytes.GetData() : "",
                       static_cast<size_t>(bytes.GetLength()));
}

// Starts the network layer (and so the foundation) with the kit found
// beside the test program.
class NetworkScope
{
public:
    NetworkScope() { GNInitialize(); }
    ~NetworkScope() { GNTerminate(); }
    NetworkScope(const NetworkScope&) = delete;
    NetworkScope& operator=(const NetworkScope&) = delete;
};
} // namespace network_test
