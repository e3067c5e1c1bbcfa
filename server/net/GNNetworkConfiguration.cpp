/*
 * Answers questions about the machine's IPv4 addresses through an implementation object it owns,
 * and translates between numbers and dotted text. The numeric overloads hand the call straight on;
 * the text overloads make the same call and format the result. IsLocalAddress goes the other way,
 * parsing the text before it asks.
 */
#include "server/net/GNNetworkConfiguration.h"

#include "foundation/text/GUTF8Encoding.h"
#include "server/net/platform/PNLinuxNetworkConfigBSDImp.h"

#include <cstdio>
#include <string>

namespace
{
constexpr int kAddressParts = 4;
constexpr int kGreatestPart = 255;
// A part is at most three digits; more could only be leading zeros or
// overflow, both refused.
constexpr size_t kGreatestPartDigits = 3;
} // namespace

GNNetworkConfiguration::GNNetworkConfiguration() : mImp(std::make_unique<PNLinuxNetworkConfigBSDImp>()) {}

GNNetworkConfiguration::GNNetworkConfiguration(std::unique_ptr<GNNetworkConfigurationImp> imp)
    : mImp(std::move(imp))
{
}

// Defaulted here and not in the header, because destroying the unique_ptr needs the complete
// implementation type, which the header only declares.
GNNetworkConfiguration::~GNNetworkConfiguration() = default;

bool GNNetworkConfiguration::GetPrimaryAddress(uint32_t& outAddress)
{
    return mImp->GetPrimaryAddress(outAddress);
}

bool GNNetworkConfiguration::GetPrimaryAddress(GString& outAddress)
{
    uint32_t address = 0;
    const bool ok = mImp->GetPrimaryAddress(address);
    // On failure 0 is formatted, whatever the implementation left in the number.
    AddressToText(ok ? address : 0, outAddress);
    return ok;
}

bool GNNetworkConfiguration::GetAddresses(GTable<uint32_t>& outAddresses)
{
    return mImp->GetAddresses(outAddresses);
}

bool GNNetworkConfiguration::GetAddresses(GTable<GString>& outAddresses)
{
    outAddresses.RemoveAll();
    GTable<uint32_t> numbers;
    if (!mImp->GetAddresses(numbers))
        return false;
    for (int i = 0; i < numbers.GetCount(); ++i)
    {
        GString text;
        AddressToText(numbers[i], text);
        outAddresses.Append(text);
    }
    return true;
}

bool GNNetworkConfiguration::IsLocalAddress(const GString& address)
{
    uint32_t number = 0;
    if (!TextToAddress(address, number))
        return false;
    return mImp->IsLocalAddress(number);
}

void GNNetworkConfiguration::AddressToText(uint32_t address, GString& out)
{
    char text[17];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", (address >> 24) & 0xFFu, (address >> 16) & 0xFFu,
                  (address >> 8) & 0xFFu, address & 0xFFu);
    out = GString(text);
}

bool GNNetworkConfiguration::TextToAddress(const GString& text, uint32_t& outAddress)
{
    const GBuffer bytes = text.GetBytes(GUTF8Encoding::GetInstance());
    const std::string value(bytes.GetData() != nullptr ? bytes.GetData() : "",
                            static_cast<size_t>(bytes.GetLength()));
    uint32_t number = 0;
    int parts = 0;
    size_t start = 0;
    for (;;)
    {
        // A trailing dot, as in "1.2.3.4.", leaves an empty last part, which the next test
        // refuses.
        const size_t end = value.find('.', start);
        const std::string part =
            value.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part.size() > kGreatestPartDigits ||
            part.find_first_not_of("0123456789") != std::string::npos)
            return false;
        // Cannot throw or overflow: the part is one to three digits by now. Leading zeros stay
        // decimal, so "010" is 10.
        const int partValue = std::stoi(part);
        // A fifth part is refused before the shift below could push the first one out of the
        // number.
        if (partValue > kGreatestPart || ++parts > kAddressParts)
            return false;
        number = (number << 8) | static_cast<uint32_t>(partValue);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // Catches too few parts, such as "10.1"; the caller's number is written only after this.
    if (parts != kAddressParts)
        return false;
    outAddress = number;
    return true;
}
