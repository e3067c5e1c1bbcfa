#pragma once

// Base of the preference modules: named sections of byte keys (ASCII) to text
// values in memory, a dirty flag, nested transactions and the encoding of the
// store. The kinds derived from it read and write the store (Read, Write);
// everything else happens here.
//
// Preference file text, every line ending with the platform line end:
//
//   #BEGINPREFS
//
//   "Section"
//   #BEGINDICT
//   "Key" "Value"
//   #ENDDICT
//
//   #ENDPREFS
//
// UTF-16 text starts with FF FE. Sections without entries are not written.
//
// A module has no lock: one thread at a time.

#include <memory>

#include "foundation/prefs/GSettingsInterface.h"

class GInStream;
class GOutStream;
class GPathName;

class GPrefModule : public GSettingsInterface
{
public:
    using Section = GHashTable<GBuffer, GString>;
    using SectionList = GHashTable<GBuffer, Section>;

    explicit GPrefModule(GEncoding* encoding);
    // Writes nothing: the owner flushes first when it wants the store updated.
    ~GPrefModule() override;
    GPrefModule(const GPrefModule&) = delete;
    GPrefModule& operator=(const GPrefModule&) = delete;

    const GString& Get(const GBuffer& section, const GBuffer& key) const override;
    // Sets dirty even when the value is unchanged.
    void Set(const GBuffer& section, const GBuffer& key, const GString& value) override;
    bool Contains(const GBuffer& section, const GBuffer& key) const override;
    void Flush() override;
    void Reload() override;
    // Transactions nest by counting. The outermost EndTransaction rolls back
    // to the state at the outermost BeginTransaction unless some
    // EndTransaction of it passed true. The store is not involved.
    void BeginTransaction() override;
    bool IsDirty() const override;
    void SetDirty(bool dirty) override;
    void EndTransaction(bool commit) override;
    void SetPersistent(const GBuffer& section, const GBuffer& key, const GString& value) override;
    void RemoveSection(const GBuffer& section) override;
    void SetEncoding(GEncoding* encoding) override;
    void GetSectionNames(GTable<GBuffer>& ioNames) const override;
    void GetKeys(const GBuffer& section, GTable<GBuffer>& ioKeys) const override;
    void GetSection(const GBuffer& section, Section& outEntries) const override;
    // The section stays even when it becomes empty.
    void Remove(const GBuffer& section, const GBuffer& key) override;
    // Every entry of the other module through Set; entries only this module
    // has stay.
    virtual void Import(const GPrefModule& other);
    // Replaces the sections by the store's content and clears dirty.
    virtual void Read() = 0;
    // Saves the sections when dirty; clears dirty only once they are saved.
    virtual void Write() = 0;

    // The preference file text of the current sections; dirty is untouched.
    void WriteTo(GOutStream& ioStream, GEncoding* encoding) const;

    GEncoding* GetEncoding() const { return mEncoding; }

    // Reads preference file text into the sections (markers "#BEGINPREFS"
    // and "#ENDPREFS"); a damaged part ends the read, what came before stays.
    static bool ReadPrefsText(GInStream& stream, GEncoding* encoding, SectionList& outSections);
    static bool ReadPrefsFile(const GPathName& path, GEncoding* encoding, SectionList& outSections);

protected:
    SectionList& GetSections() { return mSections; }
    const SectionList& GetSections() const { return mSections; }

private:
    int mTransactionDepth;
    bool mCommitSeen;
    std::unique_ptr<SectionList> mSnapshot;
    bool mDirty;
    bool mSavedDirty;
    SectionList mSections;
    GEncoding* mEncoding;
};
