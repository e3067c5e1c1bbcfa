#pragma once

// Run-time binding of the component kit, libgnkit.so: the file and the rule
// that finds it, the load and unload, and the table of entry points per
// component. Entry points are looked up as "GNKit_" + component + "_" +
// function, plus "GNKit_EvtStr".

#include "foundation/files/GPathName.h"
#include "network/kit/GNKit.h"

enum class GNKitComponent
{
    kDNS,
    kHTMLMailer,
    kHTTP,
    kMIME,
    kOAuth,
    kWSClient,
    kWebUpload,
    kWebForm,
    kLDAP,
    kUDP,
    kPing,
    kWSServer,
    kCount
};

enum class GNKitFunction
{
    kCreate,
    kDestroy,
    kCheckIndex,
    kGet,
    kSet,
    kDo,
    kGetLastErrorCode,
    kGetLastError,
    kStaticInit,
    kStaticDestroy,
    kCount
};

constexpr const char* kGNKitFileName = "libgnkit.so";
// Formed for the secure-shell components; no part of the system loads it.
constexpr const char* kGNKitSSHFileName = "libgnkitssh.so";

// An empty folder means the folder of the running executable. A folder that
// names an existing file is taken as the library file itself.
GPathName GNKitLibraryPath(const GPathName& folder, bool ssh);
// Opens the library and binds every component's entry points; names the
// library lacks stay unbound. Throws GNException kGNMsgKitLoadFailed when the path is
// not absolute or the library cannot be opened.
void GNLoadKitLibrary(const GPathName& folder);
// Closes the library when it is open and unbinds every entry point; a
// second call does nothing.
void GNUnloadKitLibrary();

// Names and binding state, for the forwarding calls and for tests.
const char* GNKitComponentName(GNKitComponent component);
const char* GNKitFunctionName(GNKitFunction function);
// Whether the component binds that function at all.
bool GNKitComponentHasFunction(GNKitComponent component, GNKitFunction function);
// The bound address, null when unbound.
void* GNKitEntryPoint(GNKitComponent component, GNKitFunction function);
void* GNKitEvtStrEntryPoint();
