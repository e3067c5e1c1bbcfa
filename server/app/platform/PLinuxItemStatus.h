#pragma once

// What the data folder check needs to know of one item: its kind, owner and
// permission bits, read without following a link.

#include <cstdint>
#include <string>

struct PLinuxItemStatus
{
    enum class Kind
    {
        kMissing,
        // It exists, or may, but the system tells nothing of it.
        kUnknown,
        kLink,
        kFolder,
        kRegularFile,
        kOther
    };

    Kind mKind = Kind::kMissing;
    uint32_t mOwner = 0;
    // The permission bits (07777).
    unsigned mMode = 0;
    bool mWritableByGroupOrOthers = false;

    // The status of the item at the native path; a link is the link itself.
    static PLinuxItemStatus Read(const std::string& native);
    // The user ID the process acts as (its effective user).
    static uint32_t GetProcessUser();
};
