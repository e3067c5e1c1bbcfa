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
    GFileType(int inNameID, const GString& inExtension, int inTypeID);
    GFileType(const GString& inName, const GString& inExtension, int inTypeID);
    // A nameless kind (type ID 0) named by the platform's description.
    explicit GFileType(const GString& inExtension);

    GFileType(const GFileType&) = default;
    GFileType& operator=(const GFileType&) = default;

    // Create a kind on the heap and register it.
    static GFileType* CreateType(int inNameID, const GString& inExtension, int inTypeID);
    static GFileType* CreateType(const GString& inName, const GString& inExtension, int inTypeID);

    // Never null: an unknown extension gets a new kind with type ID 0.
    static GFileType* FindByExtension(const GString& inExtension);
    static GFileType* FindByID(int inTypeID);
    static GFileType* FindByName(const GString& inName);

    static void RegisterBuiltInTypes();
    static void UnregisterAll();

    // Takes ownership; deletes the part installed before.
    static void SetPlatformImp(GFileTypeImp* inImp);

    const GString& GetName() const;
    const GString& GetExtensionRef() const { return mExtension; }
    int GetID() const { return mTypeID; }

    bool operator==(const GFileType& inOther) const;

private:
    static void Register(GFileType* inType);

    int mNameID;
    GString mName;
    GString mExtension;
    int mTypeID;
};
