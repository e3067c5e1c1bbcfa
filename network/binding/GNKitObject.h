#pragma once

// One kit object of any component, reached through the bound entry points of
// that component: creation, destruction and the generic calls. Wrappers of
// the components build on it. An unbound entry point raises GNException
// kGNMsgKitLoadFailed instead of calling through a null pointer.

#include "network/binding/GNKitBinding.h"

class GNKitObject
{
public:
    // Throws GNException kGNMsgKitLoadFailed when the kit is not bound, or the
    // internal network error when the kit cannot make the object.
    GNKitObject(GNKitComponent component, GNKitEventSink sink, void* object);
    ~GNKitObject();
    GNKitObject(const GNKitObject&) = delete;
    GNKitObject& operator=(const GNKitObject&) = delete;

    void* Get(int property, int index, int* outLength) const;
    long long GetInteger(int property, int index = 0) const;
    int Set(int property, int index, const void* value, int length) const;
    int SetInteger(int property, long long value, int index = 0) const;
    // A zero-terminated text, or bytes when length > 0.
    int SetText(int property, const char* text, int length = 0) const;
    int Do(int method, int paramCount, void* params[], int lengths[]) const;
    int GetLastErrorCode() const;
    const char* GetLastError() const;
    // Hands the raw handle to calls that must bypass the wrapper.
    void* GetHandle() const { return mHandle; }

private:
    GNKitComponent mComponent;
    void* mHandle;
};
