#pragma once

// The texts of one language by numeric string ID, each with the encoding
// named by the table or file that supplied it. Entries keep their address for
// the life of the table, so a text handed out by reference stays valid while
// other threads add texts; a replaced text is kept until the table goes.

#include "foundation/core/GHashTable.h"
#include "foundation/core/GTable.h"
#include "foundation/text/GString.h"

#include <mutex>

class GEncoding;
struct GStringDumpEntry;

class GStringTable
{
public:
    GStringTable();
    ~GStringTable();
    GStringTable(const GStringTable&) = delete;
    GStringTable& operator=(const GStringTable&) = delete;

    // Stores the text, replacing an existing entry of that ID (a later string
    // file wins). A null encoding means the text's own.
    void Set(int id, const GString& text, GEncoding* encoding);
    // Stores the text only when the ID is absent (the first definition wins).
    void Add(int id, const GString& text, GEncoding* encoding);
    // The stored text, or null.
    const GString* Find(int id) const;
    // The encoding stored with the text, or null.
    GEncoding* FindEncoding(int id) const;
    // Empties target, then copies every (ID, text) pair into it.
    void CopyTo(GHashTable<int, GString>& target) const;
    // Appends every entry with its encoding to out, in no particular order.
    void CollectEntries(GTable<GStringDumpEntry>& out) const;
    // Grows the table so that count more entries fit without growing again.
    void Reserve(int count);
    int GetCount() const;

private:
    struct Entry
    {
        GString mText;
        GEncoding* mEncoding;
    };

    Entry* FindEntry(int id) const;
    // Puts a new entry in the table under id (not deleting any old one).
    void PutEntry(int id, const GString& text, GEncoding* stored);

    mutable std::mutex mLock;
    GHashTable<int, Entry*> mEntries;
    GTable<Entry*> mReplaced;
};
