#include "foundation/prefs/GPreferences.h"

#include <exception>

#include "foundation/core/GDateTime.h"
#include "foundation/core/GUnits.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GPathName.h"
#include "foundation/io/StringScrambling.h"
#include "foundation/prefs/GPrefFileModule.h"
#include "foundation/prefs/GPrefMemoryModule.h"
#include "foundation/prefs/GPrefSharedFileModule.h"
#include "foundation/text/GEncoding.h"
#include "foundation/text/GPlatformEncoding.h"
#include "foundation/text/GStringUtilities.h"
#include "foundation/text/GUnicodeEncoding.h"

namespace
{
constexpr int32_t kSharedDomain = -2;
constexpr int32_t kUserDomain = -3;
constexpr int32_t kSystemDomain = -4;
constexpr int32_t kMemoryDomain = -5;

constexpr int kMemoryFlag = 1;
constexpr int kSystemFlag = 2;
constexpr int kUserFlag = 4;
constexpr int kSharedFlag = 8;

constexpr int kUserPrefsFolder = 35;
constexpr int kMachinePrefsFolder = 33;

const char kSharingSection[] = "PrefSharing";
const char kSharedFileName[] = "Velmora.uprefs";

// Sorted by descending domain, at most one entry per domain.
GTable<GPrefModuleEntry> gModules;
GEncoding* gDefaultEncoding = nullptr;

const GString& EmptyText()
{
    static const GString empty;
    return empty;
}

const GBuffer& SharingSection()
{
    static const GBuffer name(kSharingSection);
    return name;
}

int FindEntry(int32_t domain)
{
    for (int i = 0; i < gModules.GetCount(); ++i)
        if (gModules[i].mDomain == domain)
            return i;
    return -1;
}

void SetDefaultEncoding(GEncoding* encoding)
{
    if (encoding != nullptr)
        encoding->AddRef();
    if (gDefaultEncoding != nullptr)
        gDefaultEncoding->Release();
    gDefaultEncoding = encoding;
}

// The domain a setter writes to: the user domain follows the sharing rule.
GPrefModule* TargetModule(int32_t domain, const GBuffer& section)
{
    if (domain == kUserDomain && GPreferences::IsSharedSection(section))
        domain = kSharedDomain;
    return GPreferences::GetModule(domain);
}

void Store(int32_t domain, const GBuffer& section, const GBuffer& key, const GString& value)
{
    if (GPrefModule* module = TargetModule(domain, section))
        module->Set(section, key, value);
}

GPathName PrefsPath(int folderID, const GString& name)
{
    return GPathName(GFileSystem::GetSpecialFolder(folderID), GPathName(name));
}
} // namespace

namespace
{
// The current measurement unit lives in section "General": its name under
// "UnitV3" (or the older "Unit"), else its index under "2".
class UnitsStore : public GUnits::Store
{
public:
    int32_t ReadUnit() override
    {
        const GBuffer section(kGeneralSection);
        for (const char* key : {kUnitKey, kOldUnitKey})
            if (GPreferences::Contains(section, GBuffer(key)))
                return GUnits::ParseUnitName(GPreferences::GetString(section, GBuffer(key)));
        return GPreferences::GetString(section, GBuffer(kNumericUnitKey)).ToInt();
    }

    void WriteUnit(const GString& inName) override
    {
        GPreferences::SetString(-3, GBuffer(kGeneralSection), GBuffer(kUnitKey), inName);
    }

private:
    static constexpr char kGeneralSection[] = "General";
    static constexpr char kUnitKey[] = "UnitV3";
    static constexpr char kOldUnitKey[] = "Unit";
    static constexpr char kNumericUnitKey[] = "2";
};
} // namespace

void GPreferences::Initialize()
{
    SetDefaultEncoding(GUnicodeEncoding::GetInstance());
    // Never deleted: the unit may be asked for until the process ends.
    static UnitsStore* unitsStore = new UnitsStore;
    GUnits::SetStore(unitsStore);
}

void GPreferences::Terminate()
{
    // Every module is flushed and deleted even when one of them fails; the
    // first failure is reported once all are gone.
    std::exception_ptr failure;
    for (int i = 0; i < gModules.GetCount(); ++i)
    {
        try
        {
            gModules[i].mModule->Flush();
        }
        catch (...)
        {
            if (!failure)
                failure = std::current_exception();
        }
    }
    GTable<GPrefModuleEntry> modules(std::move(gModules));
    gModules.RemoveAll();
    for (const GPrefModuleEntry& entry : modules)
        if (entry.mOwned)
            delete entry.mModule;
    SetDefaultEncoding(nullptr);
    if (failure)
        std::rethrow_exception(failure);
}

void GPreferences::InitializeModules(const GString& inBaseName, int inFlags)
{
    if (inFlags & kUserFlag)
        AddModule(kUserDomain,
                  new GPrefFileModule(PrefsPath(kUserPrefsFolder, inBaseName + GString(".uprefs")),
                                      gDefaultEncoding),
                  true);
    if (inFlags & kSharedFlag)
        AddModule(kSharedDomain,
                  new GPrefSharedFileModule(PrefsPath(kUserPrefsFolder, GString(kSharedFileName)),
                                            GUnicodeEncoding::GetInstance()),
                  true);
    if (inFlags & kSystemFlag)
        AddModule(kSystemDomain,
                  new GPrefFileModule(PrefsPath(kMachinePrefsFolder, inBaseName + GString(".sprefs")),
                                      gDefaultEncoding),
                  true);
    if (inFlags & kMemoryFlag)
        AddModule(kMemoryDomain, new GPrefMemoryModule, true);
}

void GPreferences::AddModule(int32_t inDomain, GPrefModule* inModule, bool inOwned)
{
    const int existing = FindEntry(inDomain);
    if (existing >= 0)
    {
        GPrefModuleEntry& entry = gModules[existing];
        // The same module once more only takes the new owned flag.
        if (entry.mOwned && entry.mModule != inModule)
            delete entry.mModule;
        entry.mModule = inModule;
        entry.mOwned = inOwned;
        return;
    }
    int position = 0;
    while (position < gModules.GetCount() && gModules[position].mDomain > inDomain)
        ++position;
    gModules.Insert(position, GPrefModuleEntry{inDomain, inModule, inOwned});
}

void GPreferences::RemoveModule(int32_t inDomain)
{
    const int index = FindEntry(inDomain);
    if (index < 0)
        return;
    const GPrefModuleEntry entry = gModules[index];
    gModules.Remove(index);
    if (entry.mOwned)
        delete entry.mModule;
}

GPrefModule* GPreferences::GetModule(int32_t inDomain)
{
    const int index = FindEntry(inDomain);
    return index >= 0 ? gModules[index].mModule : nullptr;
}

void GPreferences::SetEncoding(GEncoding* inEncoding)
{
    SetDefaultEncoding(inEncoding);
    for (int i = gModules.GetCount() - 1; i >= 0; --i)
        gModules[i].mModule->SetEncoding(inEncoding);
}

GEncoding* GPreferences::GetEncoding()
{
    return gDefaultEncoding;
}

const GTable<GPrefModuleEntry>& GPreferences::GetModules()
{
    return gModules;
}

void GPreferences::FlushAll()
{
    for (int i = 0; i < gModules.GetCount(); ++i)
        gModules[i].mModule->Flush();
}

void GPreferences::ReloadAll()
{
    for (int i = 0; i < gModules.GetCount(); ++i)
        gModules[i].mModule->Reload();
    SyncSharedSections();
}

void GPreferences::BeginTransaction()
{
    for (int i = 0; i < gModules.GetCount(); ++i)
        gModules[i].mModule->BeginTransaction();
}

void GPreferences::EndTransaction(bool inCommit)
{
    for (int i = 0; i < gModules.GetCount(); ++i)
        gModules[i].mModule->EndTransaction(inCommit);
}

bool GPreferences::IsDirty()
{
    for (int i = 0; i < gModules.GetCount(); ++i)
        if (gModules[i].mModule->IsDirty())
            return true;
    return false;
}

void GPreferences::ImportModules(const GTable<GPrefImportEntry>& inSources)
{
    for (const GPrefImportEntry& source : inSources)
    {
        GPrefModule* module = GetModule(source.mDomain);
        if (module != nullptr && source.mSource != nullptr)
            module->Import(*source.mSource);
    }
}

bool GPreferences::Contains(const GBuffer& inSection, const GBuffer& inKey)
{
    for (int i = 0; i < gModules.GetCount(); ++i)
        if (gModules[i].mModule->Contains(inSection, inKey))
            return true;
    return false;
}

const GString& GPreferences::GetString(const GBuffer& inSection, const GBuffer& inKey)
{
    if (IsSharedSection(inSection))
    {
        GPrefModule* shared = GetModule(kSharedDomain);
        return shared != nullptr ? shared->Get(inSection, inKey) : EmptyText();
    }
    return GetUnsharedString(inSection, inKey);
}

void GPreferences::GetString(const GBuffer& inSection, const GBuffer& inKey, GString& outValue)
{
    outValue = GetString(inSection, inKey);
}

const GString& GPreferences::GetUnsharedString(const GBuffer& inSection, const GBuffer& inKey)
{
    for (int i = 0; i < gModules.GetCount(); ++i)
    {
        const GPrefModuleEntry& entry = gModules[i];
        if (entry.mDomain != kSharedDomain && entry.mModule->Contains(inSection, inKey))
            return entry.mModule->Get(inSection, inKey);
    }
    return EmptyText();
}

int GPreferences::GetInt(const GBuffer& inSection, const GBuffer& inKey)
{
    return GetString(inSection, inKey).ToInt();
}

void GPreferences::GetInt(const GBuffer& inSection, const GBuffer& inKey, int& outValue)
{
    outValue = GetInt(inSection, inKey);
}

bool GPreferences::GetBool(const GBuffer& inSection, const GBuffer& inKey)
{
    return GetString(inSection, inKey) == GString("true");
}

void GPreferences::GetBool(const GBuffer& inSection, const GBuffer& inKey, bool& outValue)
{
    outValue = GetBool(inSection, inKey);
}

double GPreferences::GetDouble(const GBuffer& inSection, const GBuffer& inKey)
{
    return GetString(inSection, inKey).ToDouble();
}

void GPreferences::GetDouble(const GBuffer& inSection, const GBuffer& inKey, double& outValue)
{
    outValue = GetDouble(inSection, inKey);
}

GPathName GPreferences::GetPath(const GBuffer& inSection, const GBuffer& inKey)
{
    GPathName path;
    GetPath(inSection, inKey, path);
    return path;
}

void GPreferences::GetPath(const GBuffer& inSection, const GBuffer& inKey, GPathName& outValue)
{
    outValue.SetString(GetString(inSection, inKey));
}

bool GPreferences::GetDate(const GBuffer& inSection, const GBuffer& inKey, GDateTime& outDate)
{
    const GBuffer text = GetString(inSection, inKey).GetBytes(GPlatformEncoding::GetSystemEncoding());
    return outDate.SetPDFDate(text) != 0;
}

GDateTime GPreferences::GetDate(const GBuffer& inSection, const GBuffer& inKey)
{
    GDateTime date(true);
    GetDate(inSection, inKey, date);
    return date;
}

GString GPreferences::GetScrambledString(const GBuffer& inSection, const GBuffer& inKey)
{
    return DecryptString(GetString(inSection, inKey));
}

int GPreferences::GetScrambledInt(const GBuffer& inSection, const GBuffer& inKey)
{
    return GetScrambledString(inSection, inKey).ToInt();
}

void GPreferences::SetString(int32_t inDomain, const GBuffer& inSection, const GBuffer& inKey,
                             const GString& inValue)
{
    Store(inDomain, inSection, inKey, inValue);
}

void GPreferences::SetString(int32_t inDomain, const GBuffer& inSection, const GBuffer& inKey,
                             const char* inValue)
{
    Store(inDomain, inSection, inKey, GString(inValue));
}

void GPreferences::SetStringPersistent(int32_t inDomain, const GBuffer& inSection, const GBuffer& inKey,
                                       const GString& inValue)
{
    if (GPrefModule* module = TargetModule(inDomain, inSection))
        module->SetPersistent(inSection, inKey, inValue);
}

void GPreferences::SetInt(int32_t inDomain, const GBuffer& inSection, const GBuffer& inKey, int32_t inValue)
{
    Store(inDomain, inSection, inKey, GString(static_cast<int>(inValue)));
}

void GPreferences::SetBool(int32_t inDomain, const GBuffer& inSection, const GBuffer& inKey, bool inValue)
{
    GString text;
    BoolToString(inValue, text);
    Store(inDomain, inSection, inKey, text);
}

void GPreferences::SetDouble(int32_t inDomain, const GBuffer& inSection, const GBuffer& inKey, double inValue)
{
    GString text;
    text.Assign(inValue);
    Store(inDomain, inSection, inKey, text);
}

void GPreferences::SetPath(int32_t inDomain, const GBuffer& inSection, const GBuffer& inKey,
                           const GPathName& inValue)
{
    Store(inDomain, inSection, inKey, inValue.GetString());
}

void GPreferences::SetDate(int32_t inDomain, const GBuffer& inSection, const GBuffer& inKey,
                           const GDateTime& inValue)
{
    Store(inDomain, inSection, inKey, inValue.GetPDFDate());
}

void GPreferences::SetScrambledString(int32_t inDomain, const GBuffer& inSection, const GBuffer& inKey,
                                      const GString& inValue)
{
    Store(inDomain, inSection, inKey, EncryptString(inValue));
}

void GPreferences::SetScrambledInt(int32_t inDomain, const GBuffer& inSection, const GBuffer& inKey,
                                   int32_t inValue)
{
    Store(inDomain, inSection, inKey, EncryptString(GString(static_cast<int>(inValue))));
}

void GPreferences::SetDefault(int32_t inDomain, const GBuffer& inSection, const GBuffer& inKey,
                              const GString& inValue)
{
    GPrefModule* module = TargetModule(inDomain, inSection);
    if (module != nullptr && !module->Contains(inSection, inKey))
        module->Set(inSection, inKey, inValue);
}

bool GPreferences::ContainsIn(int32_t inDomain, const GBuffer& inSection, const GBuffer& inKey)
{
    GPrefModule* module = GetModule(inDomain);
    return module != nullptr && module->Contains(inSection, inKey);
}

const GString& GPreferences::GetFrom(int32_t inDomain, const GBuffer& inSection, const GBuffer& inKey)
{
    GPrefModule* module = GetModule(inDomain);
    return module != nullptr ? module->Get(inSection, inKey) : EmptyText();
}

void GPreferences::GetSectionNames(int32_t inDomain, GTable<GBuffer>& ioNames)
{
    if (GPrefModule* module = GetModule(inDomain))
        module->GetSectionNames(ioNames);
}

void GPreferences::Remove(int32_t inDomain, const GBuffer& inSection, const GBuffer& inKey)
{
    if (GPrefModule* module = GetModule(inDomain))
        module->Remove(inSection, inKey);
}

void GPreferences::RemoveSection(int32_t inDomain, const GBuffer& inSection)
{
    if (GPrefModule* module = GetModule(inDomain))
        module->RemoveSection(inSection);
}

bool GPreferences::IsSharedSection(const GBuffer& inSection)
{
    if (inSection == SharingSection())
        return false;
    for (int i = 0; i < gModules.GetCount(); ++i)
    {
        const GPrefModuleEntry& entry = gModules[i];
        if (entry.mDomain != kSharedDomain && entry.mModule->Contains(SharingSection(), inSection))
            return entry.mModule->Get(SharingSection(), inSection) == GString("true");
    }
    return false;
}

void GPreferences::SetSectionShared(int32_t inDomain, const GBuffer& inSection, bool inShared)
{
    GPrefModule* module = GetModule(inDomain);
    if (module == nullptr)
        return;
    GString text;
    BoolToString(inShared, text);
    module->Set(SharingSection(), inSection, text);
    CopyToShared(inSection);
}

void GPreferences::CopyToShared(const GBuffer& inSection)
{
    GPrefModule* shared = GetModule(kSharedDomain);
    if (shared == nullptr || !IsSharedSection(inSection))
        return;
    for (int i = 0; i < gModules.GetCount(); ++i)
    {
        const GPrefModuleEntry& entry = gModules[i];
        if (entry.mDomain == kSharedDomain)
            continue;
        GTable<GBuffer> keys;
        entry.mModule->GetKeys(inSection, keys);
        for (const GBuffer& key : keys)
            if (!shared->Contains(inSection, key))
                shared->Set(inSection, key, entry.mModule->Get(inSection, key));
    }
}

void GPreferences::SyncSharedSections()
{
    GTable<GBuffer> names;
    for (int i = 0; i < gModules.GetCount(); ++i)
    {
        const GPrefModuleEntry& entry = gModules[i];
        if (entry.mDomain == kSharedDomain)
            continue;
        GTable<GBuffer> keys;
        entry.mModule->GetKeys(SharingSection(), keys);
        for (const GBuffer& key : keys)
            names.AppendUnique(key);
    }
    for (const GBuffer& name : names)
        CopyToShared(name);
}

void GPreferences::BoolToString(bool inValue, GString& outText)
{
    outText = GString(inValue ? "true" : "false");
}
