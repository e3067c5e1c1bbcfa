#pragma once

// What the stand-ins for the server's handlers share: the operations called,
// in order, and whether they fail or throw.

#include <stdexcept>
#include <string>
#include <vector>

struct RecordedCalls
{
    std::vector<std::string> mCalls;
    int mStatus = 0;
    bool mThrow = false;

    // Records the call; throws when told, else answers the status.
    int Record(const char* name)
    {
        mCalls.push_back(name);
        if (mThrow)
            throw std::runtime_error("stand-in failure");
        return mStatus;
    }

    // Records the call and answers the canned value.
    template <class T> int Answer(const char* name, const T& canned, T& out)
    {
        const int status = Record(name);
        out = canned;
        return status;
    }
};
