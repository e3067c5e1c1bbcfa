/*
 * Keeps a process-wide list of file kinds and finds them by extension, type ID or name. A kind
 * either carries its own name text or a number that GStringSource turns into text, and
 * RegisterBuiltInTypes supplies the English texts for those numbers. CreateType and a
 * FindByExtension that misses both end in Register, which appends to the owning list and fills an
 * extension index over the same objects. List order matters, because the searches by ID and name
 * return the first match. An optional platform part supplies names for kinds made from an unknown
 * extension.
 */
#include "foundation/files/GFileType.h"

#include "foundation/core/GBuffer.h"
#include "foundation/core/GHashTable.h"
#include "foundation/core/GTable.h"
#include "foundation/platform/GFileTypeImp.h"
#include "foundation/errors/GStringSource.h"
#include "foundation/text/GUTF8Encoding.h"

namespace
{

// English names of the built-in kinds and the content-kind texts of content
// sniffing.
const GStringTableEntry kFileTypeStrings[] = {
    {7000, "PDF Files"},
    {7001, "Velmora Preflight Profiles"},
    {7002, "Velmora Brimsett Job Profiles"},
    {7003, "Velmora Ostravel Preflight Profiles"},
    {7004, "Velmora Action Lists"},
    {7005, "ICC Profile"},
    {7006, "Temporary File"},
    {7007, "Text Document"},
    {7008, "PostScript Document"},
    {7009, "QuarkXPress PDF Export Options"},
    {7010, "Adobe PDF Settings"},
    {7011, "QuarkXPress Print Styles"},
    {7012, "InDesign PDF Styles"},
    {7013, "InDesign Printer Styles"},
    {7014, "Velmora Halvory Queue"},
    {7015, "PostScript Printer Definition"},
    {7016, "Executable Files"},
    {7017, "Velmora Page Cropping Templates"},
    {7018, "Velmora Guides Templates"},
    {7019, "Adobe Print Settings"},
    {7020, "Velmora View and File Settings"},
    {7022, "Velmora Hot Folder"},
    {7023, "XML File"},
    {7024, "QuarkXPress PDF Output Style"},
    {7025, "QuarkXPress PS Output Style"},
    {7026, "Velmora Output Intent"},
    {7027, "Velmora Quarlex Pro Workspace"},
    {7028, "Velmora Merriwick Profile Compare Settings"},
    {7029, "Velmora Global Change"},
    {7200, "Undefined"},
    {7201, "Not Implemented"},
    {7202, "Empty"},
    {7203, "Portable Document Format (PDF)"},
    {7204, "PostScript"},
    {7205, "Extended PostScript"},
    {7206, "JPG"},
    {7207, "GIF"},
    {7208, "TIFF"},
    {7209, "Bitmap"},
    {7210, "CMap"},
    {7211, "MMType1"},
    {7212, "WinType1"},
    {7213, "PS Type1"},
    {7214, "OpenType CFF"},
    {7215, "TrueType"},
    {7216, "OpenType CFF TrueType"},
    {7217, "TrueType Collection"},
    {7218, "Type1 Mac SFNT"},
    {7219, "TrueType Mac"},
    {7220, "Not Implemented (previously: Mac Resource Fork)"},
    {7221, "ICC Profile"},
    {7222, "FontMetrics"},
    {7223, "XML"},
    {7224, "PNG"},
    {7228, "Velmora Design Layouts"},
    {7229, "Velmora Tembolos"},
    {7230, "Velmora Color Management Module"},
    {7231, "Comma Separated Values"},
    {7232, "Adobe Color Table"},
    {7233, "Adobe Photoshop Swatch"},
    {7234, "Adobe Swatch Exchange"},
    {7235, "Velmora Color Library"},
    {7236, "Velmora Library Color"},
    {7237, "Velmora Variable Set"},
    {7238, "Velmora Color Curves"},
    {7239, "Velmora Shortcut"},
    {7240, "HTML File"},
};
// The numbers have gaps (7021 and 7225 to 7227 have no text), so the count can't be read off the
// last number. Adding or removing a row means changing 67 as well.
static_assert(sizeof(kFileTypeStrings) / sizeof(kFileTypeStrings[0]) == 67);

struct BuiltInType
{
    // Written in lower case and without a dot. ExtensionKey lowers the case of a lookup but strips
    // no dot, so ".pdf" does not find "pdf".
    const char* extension;
    // Unique within the table, so FindByID can tell apart kinds that share an extension; 11 is not
    // used.
    int typeID;
    // Several rows may share one text: icc, icm and pf all use 7005, so a search for that name
    // stops at icc (ID 6).
    int nameID;
};

// Registration order matters: the first kind of an extension is the one
// found by extension (xml gives 26) and by name (7235 gives 40).
const BuiltInType kBuiltInTypes[] = {
    {"pdf", 1, 7000},     {"qpp", 2, 7001},
    {"bjp", 3, 7002},     {"vop", 4, 7003},
    {"val", 5, 7004},     {"icc", 6, 7005},
    {"icm", 7, 7005},     {"pf", 8, 7005},
    {"tmp", 9, 7006},     {"joboptions", 12, 7010},
    {"txt", 14, 7007},    {"ps", 15, 7008},
    {"qpo", 16, 7009},    {"qpj", 17, 7011},
    {"pdfs", 18, 7012},   {"prst", 19, 7013},
    {"vhq", 20, 7014},    {"ppd", 21, 7015},
    {"exe", 10, 7016},    {"vpc", 13, 7017},
    {"gds", 22, 7018},    {"printsettings", 23, 7019},
    {"vvf", 24, 7020},    {"vhf", 25, 7022},
    {"xml", 26, 7023},    {"xml", 27, 7024},
    {"xml", 28, 7025},    {"voi", 29, 7026},
    {"qpws", 30, 7027},   {"qcc", 31, 7028},
    {"vgc", 32, 7029},    {"vdl", 33, 7228},
    {"vto", 34, 7229},    {"vcmm", 35, 7230},
    {"csv", 36, 7231},    {"act", 37, 7232},
    {"aco", 38, 7233},    {"ase", 39, 7234},
    {"vcl", 40, 7235},    {"vlc", 41, 7236},
    {"vclbin", 43, 7235}, {"vvs", 42, 7237},
    {"vcc", 44, 7238},    {"vsc", 45, 7239},
    {"html", 46, 7240},
};
constexpr int kBuiltInTypeCount = sizeof(kBuiltInTypes) / sizeof(kBuiltInTypes[0]);
static_assert(kBuiltInTypeCount == 45);

// The list owns the kinds and keeps their registration order. The index holds borrowed pointers to
// some of them, at most one per extension. The platform part is owned too, but Clear leaves it
// installed.
struct Registry
{
    GTable<GFileType*> types;
    GHashTable<GBuffer, GFileType*> byExtension;
    GFileTypeImp* platform = nullptr;

    ~Registry()
    {
        Clear();
        delete platform;
    }

    void Clear()
    {
        // The index goes first, so it never holds pointers to kinds that are already deleted.
        byExtension.RemoveAll();
        for (int i = types.GetCount() - 1; i >= 0; --i)
            delete types[i];
        types.RemoveAll();
    }
};

// Built on first use, so a call made while other static objects are still being constructed
// already finds a working registry.
Registry& GetRegistry()
{
    static Registry sRegistry;
    return sRegistry;
}

// Lower-cased UTF-8 bytes, so "PDF" and "pdf" give one key. Index writes, index lookups and
// operator== must all go through here, or they would disagree about case.
GBuffer ExtensionKey(const GString& extension)
{
    GString lower(extension);
    lower.ToLower();
    return lower.GetBytes(GUTF8Encoding::GetInstance());
}

GString PlatformDescription(const GString& extension)
{
    GString description;
    if (GFileTypeImp* imp = GetRegistry().platform)
    {
        // A failed call may have left something in the text; clearing it makes "no description"
        // and "no platform part" both come out empty.
        if (!imp->GetDescription(extension, description))
            description.Clear();
    }
    return description;
}

} // namespace

GFileType::GFileType(int nameID, const GString& extension, int typeID)
    : mNameID(nameID), mExtension(extension), mTypeID(typeID)
{
}

// The name ID -1 marks a kind whose name is in mName; GetName tests for exactly this value.
GFileType::GFileType(const GString& name, const GString& extension, int typeID)
    : mNameID(-1), mName(name), mExtension(extension), mTypeID(typeID)
{
}

// The description is fetched once, here. Installing another platform part later does not rename
// kinds that already exist.
GFileType::GFileType(const GString& extension)
    : mNameID(-1), mName(PlatformDescription(extension)), mExtension(extension), mTypeID(0)
{
}

GFileType* GFileType::CreateType(int nameID, const GString& extension, int typeID)
{
    auto* type = new GFileType(nameID, extension, typeID);
    Register(type);
    return type;
}

GFileType* GFileType::CreateType(const GString& name, const GString& extension, int typeID)
{
    auto* type = new GFileType(name, extension, typeID);
    Register(type);
    return type;
}

// Takes ownership, so the kind must come from new and be passed only once: Clear deletes each list
// entry. A kind whose extension is already indexed still joins the list and can be found by ID or
// name, but not by extension.
void GFileType::Register(GFileType* type)
{
    Registry& registry = GetRegistry();
    registry.types.Append(type);
    const GBuffer key = ExtensionKey(type->mExtension);
    if (!registry.byExtension.Contains(key))
        registry.byExtension.Set(key, type);
}

GFileType* GFileType::FindByExtension(const GString& extension)
{
    Registry& registry = GetRegistry();
    if (GFileType* const* found = registry.byExtension.FindValue(ExtensionKey(extension)))
        return *found;
    // The new kind is indexed at once, so asking again for the same extension, in any case,
    // returns the same object. It keeps the caller's spelling in mExtension.
    auto* type = new GFileType(extension);
    Register(type);
    return type;
}

GFileType* GFileType::FindRegisteredByExtension(const GString& extension)
{
    Registry& registry = GetRegistry();
    GFileType* const* found = registry.byExtension.FindValue(ExtensionKey(extension));
    return found != nullptr ? *found : nullptr;
}

GFileType* GFileType::FindByID(int typeID)
{
    Registry& registry = GetRegistry();
    for (int i = 0; i < registry.types.GetCount(); ++i)
    {
        if (registry.types[i]->mTypeID == typeID)
            return registry.types[i];
    }
    return nullptr;
}

// Compares the displayed name, so a kind with a name ID is matched by the text GStringSource gives
// at the time of the call.
GFileType* GFileType::FindByName(const GString& name)
{
    Registry& registry = GetRegistry();
    for (int i = 0; i < registry.types.GetCount(); ++i)
    {
        if (registry.types[i]->GetName() == name)
            return registry.types[i];
    }
    return nullptr;
}

// Call this before the first FindByExtension. If "pdf" were looked up earlier, that lookup would
// register a kind with ID 0 under the key, and the built-in kind with ID 1 could then no longer be
// found by extension.
void GFileType::RegisterBuiltInTypes()
{
    GStringSource::AddBuiltInStrings(GBuffer("enUS"), "WinAnsiEncoding", kFileTypeStrings,
                                     static_cast<int>(sizeof(kFileTypeStrings) / sizeof(kFileTypeStrings[0])),
                                     false);

    Registry& registry = GetRegistry();
    registry.types.SetCapacity(registry.types.GetCount() + kBuiltInTypeCount);
    for (const BuiltInType& builtIn : kBuiltInTypes)
        CreateType(builtIn.nameID, GString(builtIn.extension), builtIn.typeID);
}

// The platform part survives this, so kinds created afterwards can still get a description.
void GFileType::UnregisterAll()
{
    GetRegistry().Clear();
}

void GFileType::SetPlatformImp(GFileTypeImp* imp)
{
    Registry& registry = GetRegistry();
    // Installing the same part again must not delete it, as the pointer stored below would then
    // dangle. A null pointer just removes the current part.
    if (registry.platform != imp)
        delete registry.platform;
    registry.platform = imp;
}

const GString& GFileType::GetName() const
{
    if (mNameID == -1)
        return mName;
    return GStringSource::GetString(mNameID);
}

// Compares the name ID and the stored text, not the displayed name: a kind named by number 7000
// differs from one that carries "PDF Files" as its own text. Extensions differing only in case
// count as equal.
bool GFileType::operator==(const GFileType& other) const
{
    return mNameID == other.mNameID && mName == other.mName && mTypeID == other.mTypeID &&
           ExtensionKey(mExtension) == ExtensionKey(other.mExtension);
}
