/*
 * Drives a kit UDP object through a raw handle and feeds its events to the virtual handlers. An
 * event enters at Dispatch, which picks a function from a table by event number; that function
 * checks the parameter count, unpacks the slots and calls the handler. Operations that may raise
 * events go through CallMethod, which rethrows a failure kept in mEventFailure, while property
 * access calls the kit directly.
 */
#include "network/binding/UDP.h"

#include "network/binding/GNKitEventGuard.h"
#include "network/binding/GNKitCalls.h"
#include "network/errors/GNException.h"
#include "network/errors/GNMessageIDs.h"

#include <cstdint>

namespace
{
using Handler = int (*)(UDP& target, int paramCount, void* params[], int lengths[]);

// The slot holds the number itself, not the address of one.
long long IntegerParam(void* param)
{
    return static_cast<long long>(reinterpret_cast<intptr_t>(param));
}

// The datagram comes with its length and may contain zero bytes; the source address is passed as a
// plain pointer without one.
int OnDataIn(UDP& target, int paramCount, void* params[], int lengths[])
{
    if (paramCount < 3)
        return 0;
    return target.FireDataIn(static_cast<const char*>(params[0]), lengths[0],
                             static_cast<const char*>(params[1]), static_cast<int>(IntegerParam(params[2])));
}

int OnError(UDP& target, int paramCount, void* params[], int /*lengths*/[])
{
    if (paramCount < 2)
        return 0;
    return target.FireError(static_cast<int>(IntegerParam(params[0])), static_cast<const char*>(params[1]));
}

int OnReadyToSend(UDP& target, int, void*[], int[])
{
    return target.FireReadyToSend();
}

// Index N - 1 handles event N.
const Handler kHandlers[] = {OnDataIn, OnError, OnReadyToSend};

// The inverse of IntegerParam: port 8080 travels as a pointer whose value is 8080 and must never
// be dereferenced.
void* IntegerValue(int value)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(value));
}
} // namespace

UDP::UDP() : mHandle(GNKitUDPCreate(&UDP::Dispatch, this, "", 0))
{
    if (mHandle == nullptr)
        throw GNException(kGNMsgInternalNetworkError, GString("UDP"));
}

UDP::~UDP()
{
    // The handle is never null here: when the constructor throws, this destructor does not run.
    // Derived parts are already gone by now, so a virtual call would reach only this class's own
    // handlers.
    GNKitUDPDestroy(mHandle);
}

int UDP::Dispatch(void* object, int eventID, int paramCount, void* params[], int lengths[])
{
    UDP& target = *static_cast<UDP*>(object);
    // The table has three entries, so numbers 1 to 3 pass: event 2 uses entry 1, OnError. Events 0
    // and 4 are answered with 0 instead of reading outside the table.
    if (eventID < 1 || eventID > static_cast<int>(sizeof kHandlers / sizeof kHandlers[0]))
        return 0;
    return GNKitGuardedEvent(target, target.mEventFailure,
                             [&](UDP& udp)
                             { return kHandlers[eventID - 1](udp, paramCount, params, lengths); });
}

int UDP::CallMethod(int method, int paramCount, void* params[], int lengths[])
{
    const int result = GNKitUDPDo(mHandle, method, paramCount, params, lengths, nullptr);
    if (mEventFailure != nullptr)
    {
        // The swap empties the member before the throw; otherwise the next call would raise the
        // same failure again.
        std::exception_ptr failure = nullptr;
        std::swap(failure, mEventFailure);
        std::rethrow_exception(failure);
    }
    return result;
}

long long UDP::GetInteger(int property) const
{
    // A null return reads as 0, which IsActive reports as false and GetLocalPort as port 0.
    return IntegerParam(GNKitUDPGet(mHandle, property, 0, nullptr, nullptr));
}

bool UDP::IsActive() const
{
    return GetInteger(GNKitUDP::kActive) != 0;
}

int UDP::GetLocalPort() const
{
    return static_cast<int>(GetInteger(GNKitUDP::kLocalPort));
}

int UDP::SetLocalPort(int port)
{
    return GNKitUDPSet(mHandle, GNKitUDP::kLocalPort, 0, IntegerValue(port), 0);
}

int UDP::SetRemoteHost(const char* host)
{
    return GNKitUDPSet(mHandle, GNKitUDP::kRemoteHost, 0, host, 0);
}

int UDP::SetRemotePort(int port)
{
    return GNKitUDPSet(mHandle, GNKitUDP::kRemotePort, 0, IntegerValue(port), 0);
}

int UDP::Activate()
{
    return CallMethod(GNKitUDP::kActivate, 0, nullptr, nullptr);
}

int UDP::Deactivate()
{
    return CallMethod(GNKitUDP::kDeactivate, 0, nullptr, nullptr);
}

int UDP::Config(const char* setting)
{
    void* params[] = {const_cast<char*>(setting)};
    int lengths[] = {0};
    return CallMethod(GNKitUDP::kConfig, 1, params, lengths);
}

int UDP::DoEvents()
{
    return CallMethod(GNKitUDP::kDoEvents, 0, nullptr, nullptr);
}

int UDP::Interrupt()
{
    // Not through CallMethod: the event failure belongs to the thread in
    // DoEvents.
    return GNKitUDPDo(mHandle, GNKitUDP::kInterrupt, 0, nullptr, nullptr, nullptr);
}

int UDP::Send(const char* data, int length)
{
    // The cast only fits the kit's untyped slots; the length in the parallel array tells how many
    // bytes to send.
    void* params[] = {const_cast<char*>(data)};
    int lengths[] = {length};
    return CallMethod(GNKitUDP::kSend, 1, params, lengths);
}

const char* UDP::GetLastError() const
{
    return GNKitUDPGetLastError(mHandle);
}

int UDP::FireDataIn(const char*, int, const char*, int)
{
    return 0;
}

int UDP::FireError(int, const char*)
{
    return 0;
}

int UDP::FireReadyToSend()
{
    return 0;
}
