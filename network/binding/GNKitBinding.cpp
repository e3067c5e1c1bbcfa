/*
 * Resolves the kit's exported functions at run time and keeps their addresses in a table indexed
 * by component and function. Loading works out the path, opens the library and fills the table
 * from names built out of the component rows; unloading closes the library and clears the table.
 * The remaining functions only read the rows or the table. Nothing here takes a lock, so loading
 * and unloading must not overlap with calls that use the entry points.
 */
#include "network/binding/GNKitBinding.h"

#include "foundation/files/GFileSystem.h"
#include "foundation/platform/linux/PLinuxModule.h"
#include "network/errors/GNException.h"
#include "network/errors/GNMessageIDs.h"

#include <initializer_list>
#include <string>

namespace
{
using F = GNKitFunction;

// The special folder of the running program: its executable file.
constexpr int kApplicationFolderID = -5;
constexpr int kComponentCount = static_cast<int>(GNKitComponent::kCount);
constexpr int kFunctionCount = static_cast<int>(GNKitFunction::kCount);

// What to look up for one component. A function absent from mFunctions is never looked up, so its
// slot stays null: HTTP has no kGetLastErrorCode, for instance.
struct ComponentRow
{
    const char* mName;
    // Set in the OAuth row alone. GNKit_EvtStr carries no component name, so a single row is
    // enough to trigger its look-up.
    bool mBindsEvtStr;
    std::initializer_list<GNKitFunction> mFunctions; // in look-up order
};

// In binding order, one row per GNKitComponent.
const ComponentRow kComponents[kComponentCount] = {
    {"DNS",
     false,
     {F::kCreate, F::kDestroy, F::kDo, F::kGet, F::kSet, F::kGetLastErrorCode, F::kGetLastError}},
    {"HTMLMailer",
     false,
     {F::kCreate, F::kDestroy, F::kCheckIndex, F::kGet, F::kSet, F::kDo, F::kGetLastError,
      F::kGetLastErrorCode, F::kStaticInit}},
    {"HTTP", false, {F::kCreate, F::kDestroy, F::kDo, F::kSet, F::kGet, F::kGetLastError}},
    {"MIME",
     false,
     {F::kCreate, F::kDestroy, F::kGet, F::kSet, F::kDo, F::kGetLastError, F::kGetLastErrorCode,
      F::kStaticInit, F::kStaticDestroy}},
    {"OAuth",
     true,
     {F::kCreate, F::kDestroy, F::kGet, F::kSet, F::kDo, F::kGetLastError, F::kGetLastErrorCode,
      F::kStaticInit, F::kStaticDestroy}},
    {"WSClient",
     false,
     {F::kCreate, F::kDestroy, F::kGet, F::kSet, F::kDo, F::kGetLastError, F::kGetLastErrorCode,
      F::kStaticInit, F::kStaticDestroy}},
    {"WebUpload", false, {F::kCreate, F::kDestroy, F::kDo, F::kSet, F::kGet, F::kGetLastError}},
    {"WebForm", false, {F::kCreate, F::kDestroy, F::kDo, F::kSet, F::kGet, F::kGetLastError}},
    {"LDAP",
     false,
     {F::kCreate, F::kDestroy, F::kDo, F::kSet, F::kGet, F::kGetLastError, F::kGetLastErrorCode}},
    {"UDP", false, {F::kCreate, F::kDestroy, F::kGet, F::kSet, F::kDo, F::kGetLastError}},
    {"Ping",
     false,
     {F::kCreate, F::kDestroy, F::kCheckIndex, F::kGet, F::kSet, F::kDo, F::kGetLastError,
      F::kGetLastErrorCode, F::kStaticInit}},
    {"WSServer",
     false,
     {F::kCreate, F::kDestroy, F::kGet, F::kSet, F::kDo, F::kGetLastError, F::kGetLastErrorCode,
      F::kStaticInit, F::kStaticDestroy}},
};

// Indexed by GNKitFunction, so the order must follow the enum: kDo is 5 and "Do" is element 5. A
// swapped pair would compile and then bind the wrong function to a slot.
const char* const kFunctionNames[kFunctionCount] = {
    "Create", "Destroy",          "CheckIndex",   "Get",        "Set",
    "Do",     "GetLastErrorCode", "GetLastError", "StaticInit", "StaticDestroy"};

constexpr const char* kEntryPrefix = "GNKit_";
constexpr const char* kEvtStrName = "GNKit_EvtStr";

// Written by the loading thread before any component exists, read after.
void* gLibrary = nullptr;
// Null means unbound, which is also the state before the first load.
void* gEntryPoints[kComponentCount][kFunctionCount] = {};
void* gEvtStr = nullptr;

// Writes every listed slot even when the new library lacks the symbol, so a reload leaves no
// address from the earlier library behind.
void BindAll(void* library)
{
    for (int c = 0; c < kComponentCount; ++c)
    {
        const ComponentRow& row = kComponents[c];
        if (row.mBindsEvtStr)
            gEvtStr = PLinuxModule::GetSymbol(library, kEvtStrName);
        for (GNKitFunction function : row.mFunctions)
        {
            // For the DNS row and kDo this forms "GNKit_DNS_Do", and the address goes to
            // gEntryPoints[0][5].
            const std::string name =
                std::string(kEntryPrefix) + row.mName + "_" + kFunctionNames[static_cast<int>(function)];
            gEntryPoints[c][static_cast<int>(function)] = PLinuxModule::GetSymbol(library, name.c_str());
        }
    }
}
} // namespace

GPathName GNKitLibraryPath(const GPathName& folder, bool ssh)
{
    const char* fileName = ssh ? kGNKitSSHFileName : kGNKitFileName;
    if (folder.IsEmpty())
        return GPathName(GFileSystem::GetSpecialFolder(kApplicationFolderID).GetParent(),
                         GPathName(fileName));
    // Tested before the file name is appended, as a full library path would otherwise get a second
    // file name. On this branch ssh has no effect.
    if (GFileSystem::FileExistsNoThrow(folder))
        return folder;
    return GPathName(folder, GPathName(fileName));
}

// The new library is opened before the old one is closed, so a failed load throws with the earlier
// library and its bindings still in place.
void GNLoadKitLibrary(const GPathName& folder)
{
    const GPathName path = GNKitLibraryPath(folder, false);
    // Only an absolute path: a bare or relative name would let the loader
    // search the library path or the working folder.
    void* library = path.IsAbsolute() ? PLinuxModule::Open(path) : nullptr;
    if (library == nullptr)
        throw GNException(kGNMsgKitLoadFailed);
    if (gLibrary != nullptr)
        PLinuxModule::Close(gLibrary);
    gLibrary = library;
    BindAll(library);
}

void GNUnloadKitLibrary()
{
    if (gLibrary == nullptr)
        return;
    PLinuxModule::Close(gLibrary);
    gLibrary = nullptr;
    // A call after the unload must not jump into a closed library: unbound
    // entry points raise an error instead.
    for (auto& functions : gEntryPoints)
    {
        for (void*& entryPoint : functions)
            entryPoint = nullptr;
    }
    gEvtStr = nullptr;
}

// Indexes the rows directly without a range check, so kCount must not be passed; the same holds
// for the other look-ups by component or function.
const char* GNKitComponentName(GNKitComponent component)
{
    return kComponents[static_cast<int>(component)].mName;
}

const char* GNKitFunctionName(GNKitFunction function)
{
    return kFunctionNames[static_cast<int>(function)];
}

// Answers from the rows, not from the bound addresses, so the result is the same before a load and
// when the library lacks the symbol.
bool GNKitComponentHasFunction(GNKitComponent component, GNKitFunction function)
{
    for (GNKitFunction listed : kComponents[static_cast<int>(component)].mFunctions)
    {
        if (listed == function)
            return true;
    }
    return false;
}

// Null has three causes: no library is loaded, the row does not list the function, or the library
// does not export it.
void* GNKitEntryPoint(GNKitComponent component, GNKitFunction function)
{
    return gEntryPoints[static_cast<int>(component)][static_cast<int>(function)];
}

void* GNKitEvtStrEntryPoint()
{
    return gEvtStr;
}
