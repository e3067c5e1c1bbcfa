#pragma once

// The process-wide front end of the preferences: modules registered under
// integer domains, consulted from the highest domain number down, and typed
// access across them.
//
// Standard domains: -2 shared (one file that every program of the user
// sees), -3 user, -4 system (machine-wide), -5 memory.
//
// A section is shared when the first module, the shared one excluded, that
// lists it in its section "PrefSharing" has the value "true" there. A shared
// section is read from and, through the user domain, written to the shared
// module.
//
// Missing values read as empty: "", 0, false, 0.0, an empty path. Setting
// or changing a value in a domain that has no module does nothing.
//
// Not synchronised: one thread at a time (the programs' main threads).

#include <cstdint>

#include "foundation/core/GBuffer.h"
#include "foundation/core/GTable.h"
#include "foundation/prefs/GPrefModuleEntry.h"
#include "foundation/text/GString.h"

class GDateTime;
class GEncoding;
class GPathName;
class GPrefModule;

class GPreferences
{
public:
    GPreferences() = delete;

    // Foundation start: the default encoding of preference files becomes
    // UTF-16.
    static void Initialize();
    // Foundation stop: flushes every module, then deletes the owned ones,
    // empties the list and drops the default encoding. A failing flush does
    // not stop the others; the first failure is thrown afterwards.
    static void Terminate();

    // One owned module per flag: 4 user ("<base>.uprefs" in the user's
    // preference folder), 8 shared ("Velmora.uprefs" there, UTF-16),
    // 2 system ("<base>.sprefs" in the machine's preference folder), 1 memory.
    static void InitializeModules(const GString& baseName, int flags);
    // Replaces (and deletes, when owned) a module already registered for
    // the domain.
    static void AddModule(int32_t domain, GPrefModule* module, bool owned);
    static void RemoveModule(int32_t domain);
    static GPrefModule* GetModule(int32_t domain);
    static void SetEncoding(GEncoding* encoding);
    static GEncoding* GetEncoding();
    static const GTable<GPrefModuleEntry>& GetModules();

    static void FlushAll();
    static void ReloadAll();
    static void BeginTransaction();
    static void EndTransaction(bool commit);
    static bool IsDirty();
    static void ImportModules(const GTable<GPrefImportEntry>& sources);
    // Any module, the shared one included; no sharing rule.
    static bool Contains(const GBuffer& section, const GBuffer& key);

    // The value is valid until the modules change.
    static const GString& GetString(const GBuffer& section, const GBuffer& key);
    static void GetString(const GBuffer& section, const GBuffer& key, GString& outValue);
    // Ignores sharing: the first module, the shared one skipped, that has it.
    static const GString& GetUnsharedString(const GBuffer& section, const GBuffer& key);
    static int GetInt(const GBuffer& section, const GBuffer& key);
    static void GetInt(const GBuffer& section, const GBuffer& key, int& outValue);
    // True only for exactly "true".
    static bool GetBool(const GBuffer& section, const GBuffer& key);
    static void GetBool(const GBuffer& section, const GBuffer& key, bool& outValue);
    static double GetDouble(const GBuffer& section, const GBuffer& key);
    static void GetDouble(const GBuffer& section, const GBuffer& key, double& outValue);
    static GPathName GetPath(const GBuffer& section, const GBuffer& key);
    static void GetPath(const GBuffer& section, const GBuffer& key, GPathName& outValue);
    // A PDF date; false (and outDate unchanged) when the value is none.
    static bool GetDate(const GBuffer& section, const GBuffer& key, GDateTime& outDate);
    // The current time when the value is no date.
    static GDateTime GetDate(const GBuffer& section, const GBuffer& key);
    // Empty (0) when the value cannot be decoded.
    static GString GetScrambledString(const GBuffer& section, const GBuffer& key);
    static int GetScrambledInt(const GBuffer& section, const GBuffer& key);

    // Setters: the user domain (-3) writes to the shared domain (-2) when
    // the section is shared.
    static void SetString(int32_t domain, const GBuffer& section, const GBuffer& key, const GString& value);
    static void SetString(int32_t domain, const GBuffer& section, const GBuffer& key, const char* value);
    // Kept by a rollback of the module's transaction.
    static void SetStringPersistent(int32_t domain, const GBuffer& section, const GBuffer& key,
                                    const GString& value);
    static void SetInt(int32_t domain, const GBuffer& section, const GBuffer& key, int32_t value);
    static void SetBool(int32_t domain, const GBuffer& section, const GBuffer& key, bool value);
    static void SetDouble(int32_t domain, const GBuffer& section, const GBuffer& key, double value);
    static void SetPath(int32_t domain, const GBuffer& section, const GBuffer& key, const GPathName& value);
    static void SetDate(int32_t domain, const GBuffer& section, const GBuffer& key, const GDateTime& value);
    static void SetScrambledString(int32_t domain, const GBuffer& section, const GBuffer& key,
                                   const GString& value);
    static void SetScrambledInt(int32_t domain, const GBuffer& section, const GBuffer& key, int32_t value);
    // Only when the module does not hold the key yet.
    static void SetDefault(int32_t domain, const GBuffer& section, const GBuffer& key, const GString& value);

    // Exactly the given domain's module, without the sharing rule.
    static bool ContainsIn(int32_t domain, const GBuffer& section, const GBuffer& key);
    static const GString& GetFrom(int32_t domain, const GBuffer& section, const GBuffer& key);
    static void GetSectionNames(int32_t domain, GTable<GBuffer>& ioNames);
    static void Remove(int32_t domain, const GBuffer& section, const GBuffer& key);
    static void RemoveSection(int32_t domain, const GBuffer& section);

    static bool IsSharedSection(const GBuffer& section);
    // Records the choice in "PrefSharing" of the domain's module, then
    // copies the section's entries into the shared module.
    static void SetSectionShared(int32_t domain, const GBuffer& section, bool shared);
    // For a shared section: every key that the shared module lacks gets the
    // value of the first other module that has it. Nothing is removed.
    static void CopyToShared(const GBuffer& section);
    static void SyncSharedSections();
    static void BoolToString(bool value, GString& outText);
};
