#include "foundation/io/GInternedName.h"

#include "foundation/core/GHashTable.h"

#include <memory>
#include <mutex>

namespace
{
class NameTable
{
public:
    // 165 expected names give the first bucket count of 331.
    NameTable() : mTable(165) {}
    NameTable(const NameTable&) = delete;
    NameTable& operator=(const NameTable&) = delete;

    ~NameTable()
    {
        for (auto& bucket : mTable)
            delete bucket.GetValue();
    }

    const GInternedName::Entry* Intern(const GBuffer& text)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (GInternedName::Entry* const* found = mTable.FindValue(text))
            return *found;
        // The key and the entry own separate copies: a buffer that borrowed
        // the caller's bytes must not end up in the table.
        auto* entry = new GInternedName::Entry{GBuffer(text.GetData(), text.GetLength()), 0};
        entry->hash = entry->text.Hash();
        mTable.Set(entry->text, entry);
        return entry;
    }

private:
    std::mutex mMutex;
    GHashTable<GBuffer, GInternedName::Entry*> mTable;
};

NameTable& Table()
{
    // Created on first use; destroyed with the process.
    static NameTable table;
    return table;
}
} // namespace

void GInternedName::Assign(const GBuffer& text)
{
    if (mEntry != nullptr && mEntry->text == text)
        return;
    mEntry = Table().Intern(text);
}
