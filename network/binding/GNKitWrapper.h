#pragma once

// Common part of the layer's wrappers over one kit component (DNS, Ping,
// LDAP): the kit object made and destroyed with the wrapper, typed property
// access, and methods that rethrow an exception a handler raised during the
// call. A handler's exception never crosses the kit: the dispatcher keeps it
// (KeepEventFailure), answers the kit with an error, and CallMethod rethrows
// it once the kit has returned.

#include "network/kit/GNKit.h"

#include <exception>

enum class GNKitComponent;

class GNKitWrapper
{
public:
    GNKitWrapper(const GNKitWrapper&) = delete;
    GNKitWrapper& operator=(const GNKitWrapper&) = delete;

    int GetLastErrorCode() const;
    const char* GetLastError() const;

protected:
    // Throws GNException kGNMsgKitLoadFailed when the kit is not bound, kGNMsgInternalNetworkError when
    // it cannot make the component. sink may be null (no events).
    GNKitWrapper(GNKitComponent component, GNKitEventSink sink, void* object);
    virtual ~GNKitWrapper();

    long long GetInteger(int property, int index = 0) const;
    // Bytes of a text or byte property; null with length 0 when there are none.
    const char* GetBytes(int property, int index, int& outLength) const;
    int SetInteger(int property, long long value);
    int SetText(int property, const char* text);
    int CallMethod(int method, int paramCount, void* params[], int lengths[]);
    int CallWithText(int method, const char* text);

    // Called by dispatchers inside a catch block.
    void KeepEventFailure() { mEventFailure = std::current_exception(); }

    static long long IntegerParam(void* param);

private:
    GNKitComponent mComponent;
    void* mHandle;
    std::exception_ptr mEventFailure;
};
