#pragma once

// The operations every store of named settings offers: sections of byte keys
// (ASCII) to text values, kept in memory and written to the store on Flush.

#include "foundation/core/GBuffer.h"
#include "foundation/core/GHashTable.h"
#include "foundation/core/GTable.h"
#include "foundation/text/GString.h"

class GEncoding;

class GSettingsInterface
{
public:
    virtual ~GSettingsInterface() = default;

    // The stored value, or an empty text when section or key is missing;
    // valid until the settings change.
    virtual const GString& Get(const GBuffer& section, const GBuffer& key) const = 0;
    virtual void Set(const GBuffer& section, const GBuffer& key, const GString& value) = 0;
    virtual bool Contains(const GBuffer& section, const GBuffer& key) const = 0;
    virtual void Flush() = 0;
    virtual void Reload() = 0;
    virtual void BeginTransaction() = 0;
    virtual bool IsDirty() const = 0;
    virtual void SetDirty(bool dirty) = 0;
    virtual void EndTransaction(bool commit) = 0;
    // A Set that a rollback keeps.
    virtual void SetPersistent(const GBuffer& section, const GBuffer& key, const GString& value) = 0;
    virtual void RemoveSection(const GBuffer& section) = 0;
    virtual void SetEncoding(GEncoding* encoding) = 0;
    // Both append without clearing the table first.
    virtual void GetSectionNames(GTable<GBuffer>& ioNames) const = 0;
    virtual void GetKeys(const GBuffer& section, GTable<GBuffer>& ioKeys) const = 0;
    // Empties the target first.
    virtual void GetSection(const GBuffer& section, GHashTable<GBuffer, GString>& outEntries) const = 0;
    virtual void Remove(const GBuffer& section, const GBuffer& key) = 0;
};
