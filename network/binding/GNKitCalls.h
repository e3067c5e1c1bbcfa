#pragma once

// The forwarding calls into the kit: each passes its arguments to the bound
// entry point unchanged and returns its result. An unbound entry point (the
// kit lacks the name, or was never loaded) raises GNException kGNMsgKitLoadFailed
// instead of calling through a null pointer; an unbound Destroy does nothing.

#include "network/kit/GNKit.h"

void* GNKitUDPCreate(GNKitEventSink sink, void* object, const char* reserved, int flags);
int GNKitUDPDestroy(void* handle);
void* GNKitUDPGet(void* handle, int property, int index, int* outLength, int64_t* outValue64);
int GNKitUDPSet(void* handle, int property, int index, const void* value, int length);
int GNKitUDPDo(void* handle, int method, int paramCount, void* params[], int lengths[], int64_t* outValue64);
const char* GNKitUDPGetLastError(void* handle);
void* GNKitEvtStr(void* param, int mode, void* value, int encoding);

// HTMLMailer
void* GNKitHTMLMailerCreate(GNKitEventSink sink, void* object, const char* reserved, int flags);
int GNKitHTMLMailerDestroy(void* handle);
void* GNKitHTMLMailerGet(void* handle, int property, int index, int* outLength, int64_t* outValue64);
int GNKitHTMLMailerSet(void* handle, int property, int index, const void* value, int length);
int GNKitHTMLMailerDo(void* handle, int method, int paramCount, void* params[], int lengths[],
                      int64_t* outValue64);
int GNKitHTMLMailerGetLastErrorCode(void* handle);
const char* GNKitHTMLMailerGetLastError(void* handle);

// Any component's bound entry point, for the wrappers over DNS, Ping and
// LDAP; throws GNException kGNMsgKitLoadFailed when it is unbound.
enum class GNKitComponent;
enum class GNKitFunction;
void* GNKitBoundEntryPoint(GNKitComponent component, GNKitFunction function);
