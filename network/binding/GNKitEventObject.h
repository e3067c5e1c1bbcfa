#pragma once

// One kit object of any component, driven through the bound entry points:
// the shared part of the wrappers over the HTTP, WebUpload and MIME
// components. An exception thrown by an event handler never crosses the
// kit: the dispatcher keeps it, the kit ends the operation, and the method
// that raised the event rethrows it once the kit has returned.

#include "network/binding/GNKitBinding.h"

#include <cstdint>
#include <exception>
#include <string>

class GNKitEventObject
{
public:
    GNKitEventObject(const GNKitEventObject&) = delete;
    GNKitEventObject& operator=(const GNKitEventObject&) = delete;

    // The kit's last error text; empty when none.
    std::string GetLastError() const;

protected:
    // Throws GNException kGNMsgKitLoadFailed when the kit is not bound and kGNMsgInternalNetworkError
    // when it cannot make the object.
    explicit GNKitEventObject(GNKitComponent component);
    virtual ~GNKitEventObject();

    int CallMethod(int method, int paramCount, void* params[], int lengths[], int64_t* outValue64 = nullptr);
    int CallWithText(int method, const char* text);
    // A method with no parameter that another thread may call while one
    // runs (an interrupt): it leaves the running call's state alone.
    int CallFromAnyThread(int method);
    int SetInteger(int property, long long value, int index = 0);
    int SetInteger64(int property, int64_t value);
    // Bytes with their length; an empty value is an empty text.
    int SetBytes(int property, const std::string& bytes, int index = 0);
    long long GetInteger(int property, int index = 0) const;
    std::string GetBytes(int property, int index = 0) const;

    // Event N with its parameters; the result goes back to the kit.
    virtual int HandleEvent(int eventID, int paramCount, void* params[], int lengths[]) = 0;

    static long long IntegerParam(void* param)
    {
        return static_cast<long long>(reinterpret_cast<intptr_t>(param));
    }
    static std::string TextParam(void* param, int length);

private:
    static int Dispatch(void* object, int eventID, int paramCount, void* params[], int lengths[]);
    template <class Fn> Fn Entry(GNKitFunction function) const;

    GNKitComponent mComponent;
    void* mHandle = nullptr;
    std::exception_ptr mEventFailure;
};
