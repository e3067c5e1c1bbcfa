#pragma once

// The machine's IPv4 addresses, read afresh on every call. Any thread may
// use it.

#include "foundation/core/GTable.h"
#include "foundation/text/GString.h"

#include <cstdint>
#include <memory>

class GNNetworkConfigurationImp;

class GNNetworkConfiguration
{
public:
    GNNetworkConfiguration();
    // For tests: an implementation of the caller's, owned from here on.
    explicit GNNetworkConfiguration(std::unique_ptr<GNNetworkConfigurationImp> imp);
    virtual ~GNNetworkConfiguration();
    GNNetworkConfiguration(const GNNetworkConfiguration&) = delete;
    GNNetworkConfiguration& operator=(const GNNetworkConfiguration&) = delete;

    bool GetPrimaryAddress(uint32_t& outAddress);
    // The dotted text; "0.0.0.0" when the call fails.
    bool GetPrimaryAddress(GString& outAddress);
    bool GetAddresses(GTable<uint32_t>& outAddresses);
    // Emptied first; the dotted texts in order on success.
    bool GetAddresses(GTable<GString>& outAddresses);
    // True for the dotted text of an address of this machine. Anything but
    // four decimal parts of 0 to 255 is no local address.
    bool IsLocalAddress(const GString& address);

    static void AddressToText(uint32_t address, GString& out);
    // The number of a dotted text; false for anything but four decimal parts
    // of 0 to 255.
    static bool TextToAddress(const GString& text, uint32_t& outAddress);

private:
    std::unique_ptr<GNNetworkConfigurationImp> mImp;
};
