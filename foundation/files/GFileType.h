#pragma once

#include "foundation/text/GString.h"

class GFileTypeImp;

// A file kind: display name, file-name extension and numeric type ID. The
// process-wide registry owns every registered kind; pointers stay valid until
// UnregisterAll.
class GFileType
{
public:
    // Type ID of the temporary-file kind ("tmp").
    static constexpr int kTemporaryFileID = 9;

    // Kinds that are built but not registered.
    GFileType(int nameID, const GString& extension, int typeID);
    GFileType(const GString& name, const GString& extension, int typeID);
    // A nameless kind (type ID 0) named by the platform's description.
    explicit GFileType(const GString& extension);

    GFileType(const GFileType&) = default;
    GFileType& operator=(const GFileType&) = default;

    // Create a kind on the heap and register it.
    static GFileType* CreateType(int nameID, const GString& extension, int typeID);
    static GFileType* CreateType(const GString& name, const GString& extension, int typeID);

    // Never null: an unknown extension gets a new kind with type ID 0.
    static GFileType* FindByExtension(const GString& extension);
    // The registered kind of the extension; null when there is none. Never
    // registers, so outside input cannot grow the registry.
    static GFileType* FindRegisteredByExtension(const GString& extension);
    static GFileType* FindByID(int typeID);
    static GFileType* FindByName(const GString& name);

    static void RegisterBuiltInTypes();
    static void UnregisterAll();

    // Takes ownership; deletes the part installed before.
    static void SetPlatformImp(GFileTypeImp* imp);

    const GString& GetName() const;
    const GString& GetExtensionRef() const { return mExtension; }
    int GetID() const { return mTypeID; }

    bool operator==(const GFileType& other) const;

private:
    static void Register(GFileType* type);

    int mNameID;
    GString mName;
    GString mExtension;
    int mTypeID;
};
