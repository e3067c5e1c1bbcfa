#pragma once

// Base of every kit component: the event sink it reports to and its last
// error. A component is driven by one thread at a time; only what a
// component marks as such may be read from another thread.

#include "network/kit/GNKit.h"

#include <cstdint>
#include <string>

namespace gnkit
{
class KitComponent
{
public:
    KitComponent(GNKitEventSink sink, void* object) : mSink(sink), mObject(object) {}
    virtual ~KitComponent() = default;
    KitComponent(const KitComponent&) = delete;
    KitComponent& operator=(const KitComponent&) = delete;

    virtual void* Get(int property, int index, int* outLength, int64_t* outValue64) = 0;
    virtual int Set(int property, int index, const void* value, int length) = 0;
    virtual int Do(int method, int paramCount, void* params[], int lengths[], int64_t* outValue64) = 0;

    int GetLastErrorCode() const { return mLastErrorCode; }
    const char* GetLastError() const { return mLastError.c_str(); }
    void ClearError();
    // Records the code with its fixed text and returns it.
    int Fail(int code);
    // Records the code with a text of its own (a peer's diagnostic) and returns it.
    int Fail(int code, const std::string& text);

protected:
    // Hands an event to the sink; its non-zero result is recorded as the
    // last error and returned, so that the caller ends the operation.
    int RaiseEvent(int eventID, int paramCount, void* params[], int lengths[]);

private:
    GNKitEventSink mSink;
    void* mObject;
    int mLastErrorCode = 0;
    std::string mLastError;
};
} // namespace gnkit
