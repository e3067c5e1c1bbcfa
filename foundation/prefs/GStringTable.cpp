/*
 * Maps numeric IDs to separately allocated entries; the hash table holds only pointers, so
 * regrouping it leaves each text where it was. Lookups and changes run under mLock, while
 * FindEntry and PutEntry expect the caller to hold it already, as the mutex is not recursive. A
 * replaced entry moves to mReplaced and is freed with the table.
 */
#include "foundation/prefs/GStringTable.h"

#include "foundation/prefs/GStringDumpEntry.h"

#include <memory>

GStringTable::GStringTable() = default;

// Takes no lock, so no other thread may still use the table or a text from Find.
GStringTable::~GStringTable()
{
    for (auto& bucket : mEntries)
        delete bucket.GetValue();
    for (Entry* entry : mReplaced)
        delete entry;
}

GStringTable::Entry* GStringTable::FindEntry(int id) const
{
    Entry* const* found = mEntries.FindValue(id);
    return found != nullptr ? *found : nullptr;
}

void GStringTable::PutEntry(int id, const GString& text, GEncoding* stored)
{
    // The unique_ptr owns the entry until the table has its pointer; if Set throws, the entry is
    // freed.
    std::unique_ptr<Entry> entry(new Entry{text, stored});
    mEntries.Set(id, entry.get());
    entry.release();
}

void GStringTable::Set(int id, const GString& text, GEncoding* encoding)
{
    GEncoding* stored = encoding != nullptr ? encoding : text.GetEncoding();
    std::lock_guard<std::mutex> guard(mLock);
    Entry* old = FindEntry(id);
    // Storing the same text again must not add to mReplaced. The encodings are compared too, since
    // equal bytes in different encodings are different texts.
    if (old != nullptr && old->mEncoding == stored && old->mText.GetEncoding() == text.GetEncoding() &&
        old->mText.GetBuffer() == text.GetBuffer())
        return;
    // Another thread may still read the old text through a reference: the
    // new text gets an entry of its own and the old one stays alive.
    if (old != nullptr && mReplaced.GetCount() == mReplaced.GetCapacity())
        mReplaced.SetCapacity(mReplaced.GetCount() < 8 ? 8 : 2 * mReplaced.GetCount());
    // Room in mReplaced is made before this step, so a failed allocation there leaves the old
    // entry still in the table. A full list of 8 grows to 16.
    PutEntry(id, text, stored);
    if (old != nullptr)
        mReplaced.Append(old);
}

void GStringTable::Add(int id, const GString& text, GEncoding* encoding)
{
    GEncoding* stored = encoding != nullptr ? encoding : text.GetEncoding();
    std::lock_guard<std::mutex> guard(mLock);
    if (FindEntry(id) != nullptr)
        return;
    PutEntry(id, text, stored);
}

const GString* GStringTable::Find(int id) const
{
    std::lock_guard<std::mutex> guard(mLock);
    const Entry* entry = FindEntry(id);
    return entry != nullptr ? &entry->mText : nullptr;
}

GEncoding* GStringTable::FindEncoding(int id) const
{
    std::lock_guard<std::mutex> guard(mLock);
    const Entry* entry = FindEntry(id);
    return entry != nullptr ? entry->mEncoding : nullptr;
}

void GStringTable::CopyTo(GHashTable<int, GString>& target) const
{
    std::lock_guard<std::mutex> guard(mLock);
    target.RemoveAll();
    for (const auto& bucket : mEntries)
        target.Set(bucket.GetKey(), bucket.GetValue()->mText);
}

void GStringTable::CollectEntries(GTable<GStringDumpEntry>& out) const
{
    std::lock_guard<std::mutex> guard(mLock);
    for (const auto& bucket : mEntries)
        out.Append(GStringDumpEntry{bucket.GetValue()->mEncoding, bucket.GetKey(), bucket.GetValue()->mText});
}

void GStringTable::Reserve(int count)
{
    if (count <= 0)
        return;
    std::lock_guard<std::mutex> guard(mLock);
    // Added in 64 bits, as the sum can exceed an int: 10 entries plus 2147483647 is cut to
    // 0x3FFFFFFF.
    const long long wanted = static_cast<long long>(mEntries.GetCount()) + count;
    GHashTable<int, Entry*> grown(static_cast<int>(wanted > 0x3FFFFFFF ? 0x3FFFFFFF : wanted));
    if (grown.GetCapacity() <= mEntries.GetCapacity())
        return;
    // Only pointers are copied. If this throws, mEntries is still whole and grown deletes no
    // entry.
    for (const auto& bucket : mEntries)
        grown.Set(bucket.GetKey(), bucket.GetValue());
    mEntries = std::move(grown);
}

int GStringTable::GetCount() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mEntries.GetCount();
}
