#pragma once

// The layer's wrapper over the kit's OAuth component: properties by number,
// the configuration, the authorization and the interrupt; events as virtual
// handlers. An exception thrown by a handler never crosses the kit: it is
// kept, the kit ends the operation, and the method rethrows it afterwards.

#include "network/binding/GNKitObject.h"

#include <exception>

class OAuth
{
public:
    OAuth();
    virtual ~OAuth();
    OAuth(const OAuth&) = delete;
    OAuth& operator=(const OAuth&) = delete;

    int SetOAuthText(int property, const char* text, int length = 0);
    int SetOAuthInteger(int property, long long value);
    // Bytes of a property with their length; null when none.
    const char* GetOAuthBytes(int property, int& outLength) const;
    int Config(const char* setting);
    // The access text, or null on failure.
    const char* GetAuthorization();
    // Callable from any thread.
    int Interrupt();
    int GetLastErrorCode() const;
    const char* GetLastError() const;

    // Return-URL event: the handler may point outHeader and outBody (with
    // outBodyLength) at texts that outlive the call.
    virtual int FireReturnURL(const char* query, const char*& outHeader, const char*& outBody,
                              int& outBodyLength);
    virtual int FireLog(const char* message, const char* type);

private:
    static int Dispatch(void* object, int eventID, int paramCount, void* params[], int lengths[]);

    GNKitObject mKit;
    std::exception_ptr mEventFailure;
};
