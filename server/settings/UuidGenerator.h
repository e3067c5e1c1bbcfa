#pragma once

// Makes the identifiers of the settings database's groups: time-based
// (version 1) UUIDs, written as 32 lower-case hexadecimal digits. A generator
// keeps state between calls and has no lock; its owner serialises the calls.

#include "foundation/core/GBuffer.h"
#include "foundation/core/GTable.h"

#include <cstdint>

class UuidGenerator
{
public:
    // The node is the machine's primary hardware address.
    UuidGenerator();
    // The node is the first address when it has 6 bytes, else random bytes
    // with the multicast bit set.
    explicit UuidGenerator(const GTable<GBuffer>& addresses);

    // The 16 bytes of a new identifier.
    void Generate(GBuffer& out);
    // The same as 32 lower-case hexadecimal digits.
    void GenerateText(GBuffer& out);
    // The identifier for a timestamp (100-ns intervals since 1582-10-15);
    // Generate passes the time of day.
    void Generate(uint64_t timestamp, GBuffer& out);

    // 100-ns intervals between 1582-10-15 and 1970-01-01.
    static constexpr uint64_t kGregorianOffset = 0x01B21DD213814000ULL;

private:
    void ChooseNode(const GTable<GBuffer>& addresses);

    GBuffer mNode;
    uint16_t mClockSequence = 0;
    uint64_t mLastTime = 0;
};
