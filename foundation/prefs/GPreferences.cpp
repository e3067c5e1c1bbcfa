/*
 * Presents a process-wide list of preference modules as one set of settings. Unshared reads walk
 * the list from the highest domain down and take the first module that has the entry, while a
 * write goes to one module. Section PrefSharing changes this: GetString takes a section marked
 * true there from the shared module alone, and setters for the user domain are redirected to it.
 * The typed getters and setters convert to and from text around GetString and Store. Initialize
 * has to run before InitializeModules, which passes the default encoding on, and Terminate flushes
 * the modules and deletes the owned ones.
 */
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
// The numbers are also the search order, larger ones first: a user value (-3) hides a system value
// (-4), and the memory module (-5) answers after both. A module registered under 0 would be asked
// before all of these.
constexpr int32_t kSharedDomain = -2;
constexpr int32_t kUserDomain = -3;
constexpr int32_t kSystemDomain = -4;
constexpr int32_t kMemoryDomain = -5;

// Bits to combine for InitializeModules: 12 asks for the user and the shared module.
constexpr int kMemoryFlag = 1;
constexpr int kSystemFlag = 2;
constexpr int kUserFlag = 4;
constexpr int kSharedFlag = 8;

constexpr int kUserPrefsFolder = 35;
constexpr int kMachinePrefsFolder = 33;

// The keys of this section are the names of other sections, and its values are "true" or "false".
const char kSharingSection[] = "PrefSharing";
const char kSharedFileName[] = "Velmora.uprefs";

// Sorted by descending domain, at most one entry per domain.
GTable<GPrefModuleEntry> gModules;
// Holds one reference, taken and given back in SetDefaultEncoding.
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
    // Other domains are written as asked, so a system value (-4) of a shared section stays in the
    // system module. Without a registered shared module the redirected domain gives null, and the
    // setters then store nothing.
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

    void WriteUnit(const GString& name) override
    {
        // Stored under the name that ReadUnit tries first, so an entry left under the older name
        // or the number no longer counts.
        GPreferences::SetString(-3, GBuffer(kGeneralSection), GBuffer(kUnitKey), name);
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
    // Flushing and deleting are separate passes, so every module still exists while the others are
    // flushed.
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
    // The list is emptied before the deletes, so nothing that runs during them can reach a deleted
    // module through GetModule.
    GTable<GPrefModuleEntry> modules(std::move(gModules));
    gModules.RemoveAll();
    // Modules that are not owned were flushed above but stay alive for their owner.
    for (const GPrefModuleEntry& entry : modules)
        if (entry.mOwned)
            delete entry.mModule;
    // Modules hold their own references to their encodings, so this gives back just the default's
    // reference.
    SetDefaultEncoding(nullptr);
    if (failure)
        std::rethrow_exception(failure);
}

// The file modules read their files in their constructors, so stored values are available on
// return. The order of the blocks does not matter because AddModule sorts by domain.
void GPreferences::InitializeModules(const GString& baseName, int flags)
{
    if (flags & kUserFlag)
        AddModule(
            kUserDomain,
            new GPrefFileModule(PrefsPath(kUserPrefsFolder, baseName + GString(".uprefs")), gDefaultEncoding),
            true);
    // The file name does not depend on baseName, so programs with different base names meet in the
    // same file. The module starts with the Unicode encoding whatever the default is.
    if (flags & kSharedFlag)
        AddModule(kSharedDomain,
                  new GPrefSharedFileModule(PrefsPath(kUserPrefsFolder, GString(kSharedFileName)),
                                            GUnicodeEncoding::GetInstance()),
                  true);
    if (flags & kSystemFlag)
        AddModule(kSystemDomain,
                  new GPrefFileModule(PrefsPath(kMachinePrefsFolder, baseName + GString(".sprefs")),
                                      gDefaultEncoding),
                  true);
    if (flags & kMemoryFlag)
        AddModule(kMemoryDomain, new GPrefMemoryModule, true);
}

// A replaced module is deleted without being flushed if it was owned, so flush it first when its
// changes are wanted. With owned true the list takes over the new module and deletes it later.
void GPreferences::AddModule(int32_t domain, GPrefModule* module, bool owned)
{
    const int existing = FindEntry(domain);
    if (existing >= 0)
    {
        GPrefModuleEntry& entry = gModules[existing];
        // The same module once more only takes the new owned flag.
        if (entry.mOwned && entry.mModule != module)
            delete entry.mModule;
        entry.mModule = module;
        entry.mOwned = owned;
        return;
    }
    // Finds the place that keeps the descending order: with -2 and -4 in the list, -3 passes -2,
    // stops at -4 and goes in at index 1.
    int position = 0;
    while (position < gModules.GetCount() && gModules[position].mDomain > domain)
        ++position;
    gModules.Insert(position, GPrefModuleEntry{domain, module, owned});
}

void GPreferences::RemoveModule(int32_t domain)
{
    const int index = FindEntry(domain);
    if (index < 0)
        return;
    // A copy, because the entry in the table is gone after Remove while its pointer is still
    // needed. As on replacement, unsaved changes are not written.
    const GPrefModuleEntry entry = gModules[index];
    gModules.Remove(index);
    if (entry.mOwned)
        delete entry.mModule;
}

GPrefModule* GPreferences::GetModule(int32_t domain)
{
    const int index = FindEntry(domain);
    return index >= 0 ? gModules[index].mModule : nullptr;
}

// Applies to the registered modules, the shared one included, and to file modules created later
// with the default. Dirty flags are not touched, so a clean module is not rewritten because of
// this call.
void GPreferences::SetEncoding(GEncoding* encoding)
{
    SetDefaultEncoding(encoding);
    for (int i = gModules.GetCount() - 1; i >= 0; --i)
        gModules[i].mModule->SetEncoding(encoding);
}

GEncoding* GPreferences::GetEncoding()
{
    return gDefaultEncoding;
}

const GTable<GPrefModuleEntry>& GPreferences::GetModules()
{
    return gModules;
}

// An exception from one module ends the loop; the modules after it keep their dirty flags, so a
// later call can still save them.
void GPreferences::FlushAll()
{
    for (int i = 0; i < gModules.GetCount(); ++i)
        gModules[i].mModule->Flush();
}

void GPreferences::ReloadAll()
{
    for (int i = 0; i < gModules.GetCount(); ++i)
        gModules[i].mModule->Reload();
    // The files just read may mark sections as shared whose entries are not in the shared module
    // yet.
    SyncSharedSections();
}

// A module added while a transaction is open does not take part: its own depth is 0, so it ignores
// the EndTransaction that follows.
void GPreferences::BeginTransaction()
{
    for (int i = 0; i < gModules.GetCount(); ++i)
        gModules[i].mModule->BeginTransaction();
}

void GPreferences::EndTransaction(bool commit)
{
    for (int i = 0; i < gModules.GetCount(); ++i)
        gModules[i].mModule->EndTransaction(commit);
}

bool GPreferences::IsDirty()
{
    for (int i = 0; i < gModules.GetCount(); ++i)
        if (gModules[i].mModule->IsDirty())
            return true;
    return false;
}

// Sources are applied in table order, so when two of them for one domain have the same key, the
// later value stays. A source that is null or whose domain has no module is skipped.
void GPreferences::ImportModules(const GTable<GPrefImportEntry>& sources)
{
    for (const GPrefImportEntry& source : sources)
    {
        GPrefModule* module = GetModule(source.mDomain);
        if (module != nullptr && source.mSource != nullptr)
            module->Import(*source.mSource);
    }
}

// Asks the modules without regard to the sharing rule, so true does not promise that GetString
// finds the entry: a section marked shared may have it in the user module alone.
bool GPreferences::Contains(const GBuffer& section, const GBuffer& key)
{
    for (int i = 0; i < gModules.GetCount(); ++i)
        if (gModules[i].mModule->Contains(section, key))
            return true;
    return false;
}

const GString& GPreferences::GetString(const GBuffer& section, const GBuffer& key)
{
    // A shared section has no fallback: if the shared module is absent or lacks the key, the
    // result is empty even when the user module has a value. CopyToShared fills the shared module
    // so that such values are found.
    if (IsSharedSection(section))
    {
        GPrefModule* shared = GetModule(kSharedDomain);
        return shared != nullptr ? shared->Get(section, key) : EmptyText();
    }
    return GetUnsharedString(section, key);
}

void GPreferences::GetString(const GBuffer& section, const GBuffer& key, GString& outValue)
{
    outValue = GetString(section, key);
}

const GString& GPreferences::GetUnsharedString(const GBuffer& section, const GBuffer& key)
{
    for (int i = 0; i < gModules.GetCount(); ++i)
    {
        const GPrefModuleEntry& entry = gModules[i];
        // Contains decides, not the text: an entry stored as empty text in the user module still
        // hides the system value. The shared module is passed over, so entries left there after a
        // section stops being shared are not seen.
        if (entry.mDomain != kSharedDomain && entry.mModule->Contains(section, key))
            return entry.mModule->Get(section, key);
    }
    return EmptyText();
}

int GPreferences::GetInt(const GBuffer& section, const GBuffer& key)
{
    return GetString(section, key).ToInt();
}

void GPreferences::GetInt(const GBuffer& section, const GBuffer& key, int& outValue)
{
    outValue = GetInt(section, key);
}

bool GPreferences::GetBool(const GBuffer& section, const GBuffer& key)
{
    // Just the word that BoolToString writes for true counts; "1" and a missing entry both give
    // false.
    return GetString(section, key) == GString("true");
}

void GPreferences::GetBool(const GBuffer& section, const GBuffer& key, bool& outValue)
{
    outValue = GetBool(section, key);
}

double GPreferences::GetDouble(const GBuffer& section, const GBuffer& key)
{
    return GetString(section, key).ToDouble();
}

void GPreferences::GetDouble(const GBuffer& section, const GBuffer& key, double& outValue)
{
    outValue = GetDouble(section, key);
}

GPathName GPreferences::GetPath(const GBuffer& section, const GBuffer& key)
{
    GPathName path;
    GetPath(section, key, path);
    return path;
}

void GPreferences::GetPath(const GBuffer& section, const GBuffer& key, GPathName& outValue)
{
    outValue.SetString(GetString(section, key));
}

bool GPreferences::GetDate(const GBuffer& section, const GBuffer& key, GDateTime& outDate)
{
    // The entry is text in PDF date form, as SetDate stores it, and the parser takes bytes.
    const GBuffer text = GetString(section, key).GetBytes(GPlatformEncoding::GetSystemEncoding());
    return outDate.SetPDFDate(text) != 0;
}

// The outcome of the parse is dropped here; call the other form to learn whether the entry held a
// date.
GDateTime GPreferences::GetDate(const GBuffer& section, const GBuffer& key)
{
    GDateTime date(true);
    GetDate(section, key, date);
    return date;
}

// The counterpart of SetScrambledString. It returns by value because the decoded text exists in no
// module that a reference could point to.
GString GPreferences::GetScrambledString(const GBuffer& section, const GBuffer& key)
{
    return DecryptString(GetString(section, key));
}

int GPreferences::GetScrambledInt(const GBuffer& section, const GBuffer& key)
{
    return GetScrambledString(section, key).ToInt();
}

void GPreferences::SetString(int32_t domain, const GBuffer& section, const GBuffer& key, const GString& value)
{
    Store(domain, section, key, value);
}

void GPreferences::SetString(int32_t domain, const GBuffer& section, const GBuffer& key, const char* value)
{
    Store(domain, section, key, GString(value));
}

// Follows the same redirection as the other setters, but the value survives a rollback of the open
// transaction.
void GPreferences::SetStringPersistent(int32_t domain, const GBuffer& section, const GBuffer& key,
                                       const GString& value)
{
    if (GPrefModule* module = TargetModule(domain, section))
        module->SetPersistent(section, key, value);
}

void GPreferences::SetInt(int32_t domain, const GBuffer& section, const GBuffer& key, int32_t value)
{
    Store(domain, section, key, GString(static_cast<int>(value)));
}

void GPreferences::SetBool(int32_t domain, const GBuffer& section, const GBuffer& key, bool value)
{
    GString text;
    BoolToString(value, text);
    Store(domain, section, key, text);
}

void GPreferences::SetDouble(int32_t domain, const GBuffer& section, const GBuffer& key, double value)
{
    GString text;
    text.Assign(value);
    Store(domain, section, key, text);
}

void GPreferences::SetPath(int32_t domain, const GBuffer& section, const GBuffer& key, const GPathName& value)
{
    Store(domain, section, key, value.GetString());
}

void GPreferences::SetDate(int32_t domain, const GBuffer& section, const GBuffer& key, const GDateTime& value)
{
    Store(domain, section, key, value.GetPDFDate());
}

void GPreferences::SetScrambledString(int32_t domain, const GBuffer& section, const GBuffer& key,
                                      const GString& value)
{
    Store(domain, section, key, EncryptString(value));
}

void GPreferences::SetScrambledInt(int32_t domain, const GBuffer& section, const GBuffer& key, int32_t value)
{
    Store(domain, section, key, EncryptString(GString(static_cast<int>(value))));
}

// Looks just at the module it would write to, so a value in another domain does not stop the
// default from being stored. When the entry exists nothing is set and the module does not become
// dirty, which allows a call on every start.
void GPreferences::SetDefault(int32_t domain, const GBuffer& section, const GBuffer& key,
                              const GString& value)
{
    GPrefModule* module = TargetModule(domain, section);
    if (module != nullptr && !module->Contains(section, key))
        module->Set(section, key, value);
}

// Takes the domain literally, as do GetFrom, GetSectionNames, Remove and RemoveSection. After
// SetString with -3 on a shared section, the entry is found here under -2, not under -3.
bool GPreferences::ContainsIn(int32_t domain, const GBuffer& section, const GBuffer& key)
{
    GPrefModule* module = GetModule(domain);
    return module != nullptr && module->Contains(section, key);
}

const GString& GPreferences::GetFrom(int32_t domain, const GBuffer& section, const GBuffer& key)
{
    GPrefModule* module = GetModule(domain);
    return module != nullptr ? module->Get(section, key) : EmptyText();
}

void GPreferences::GetSectionNames(int32_t domain, GTable<GBuffer>& ioNames)
{
    if (GPrefModule* module = GetModule(domain))
        module->GetSectionNames(ioNames);
}

// To delete what a user-domain setter stored for a shared section, pass the shared domain.
void GPreferences::Remove(int32_t domain, const GBuffer& section, const GBuffer& key)
{
    if (GPrefModule* module = GetModule(domain))
        module->Remove(section, key);
}

void GPreferences::RemoveSection(int32_t domain, const GBuffer& section)
{
    if (GPrefModule* module = GetModule(domain))
        module->RemoveSection(section);
}

bool GPreferences::IsSharedSection(const GBuffer& section)
{
    // The marks themselves are kept out of sharing, so they are read from and written to the
    // modules that this lookup searches.
    if (section == SharingSection())
        return false;
    for (int i = 0; i < gModules.GetCount(); ++i)
    {
        const GPrefModuleEntry& entry = gModules[i];
        // The first module that has a mark decides, whatever it says: "false" in the user module
        // overrules "true" in the system module. The shared module is not asked.
        if (entry.mDomain != kSharedDomain && entry.mModule->Contains(SharingSection(), section))
            return entry.mModule->Get(SharingSection(), section) == GString("true");
    }
    return false;
}

void GPreferences::SetSectionShared(int32_t domain, const GBuffer& section, bool shared)
{
    GPrefModule* module = GetModule(domain);
    if (module == nullptr)
        return;
    GString text;
    BoolToString(shared, text);
    module->Set(SharingSection(), section, text);
    // Does nothing when the section ends up unshared, either because shared is false or because a
    // higher domain overrules this mark. Nothing is copied back then; reads return to the values
    // the other modules hold.
    CopyToShared(section);
}

// Fills gaps and overwrites nothing. If the user module has A=1, the system module A=2 and B=3,
// and the shared module B=9, the shared module ends with A=1 and B=9. Running it again changes
// nothing, so the shared module is not made dirty without need.
void GPreferences::CopyToShared(const GBuffer& section)
{
    GPrefModule* shared = GetModule(kSharedDomain);
    if (shared == nullptr || !IsSharedSection(section))
        return;
    // The list order gives the copies the same priority as unshared reads: the first module with a
    // key supplies its value, and later ones find it present.
    for (int i = 0; i < gModules.GetCount(); ++i)
    {
        const GPrefModuleEntry& entry = gModules[i];
        if (entry.mDomain == kSharedDomain)
            continue;
        // A new table for each module, since GetKeys appends and would otherwise bring back the
        // keys of earlier modules.
        GTable<GBuffer> keys;
        entry.mModule->GetKeys(section, keys);
        for (const GBuffer& key : keys)
            if (!shared->Contains(section, key))
                shared->Set(section, key, entry.mModule->Get(section, key));
    }
}

void GPreferences::SyncSharedSections()
{
    // Names marked "false" are collected too; CopyToShared leaves them out by asking
    // IsSharedSection, which settles differing marks. A section marked in several modules is
    // handled once.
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

void GPreferences::BoolToString(bool value, GString& outText)
{
    outText = GString(value ? "true" : "false");
}
