#include "GCVAVUserRows.h"

#include "foundation/text/GASCIIEncoding.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GUnicodeEncoding.h"
#include "qtui/text/QtTextConversions.h"

#include <QCollator>
#include <QHashFunctions>
#include <QLocale>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace
{
// A name's UTF-16 units, as GStringToQString sees them before it changes
// line ends: UTF-16 text read in place, ASCII text (in the ASCII or UTF-8
// encoding) one unit per byte, other text converted by its encoding into a
// scratch buffer reused from name to name.
class NameUnits
{
public:
    NameUnits(const GString& name, GBuffer& scratch)
    {
        const GBuffer& bytes = name.GetBuffer();
        GEncoding* encoding = name.GetEncoding();
        if (encoding == nullptr)
            return;
        if (encoding == GUnicodeEncoding::GetInstance())
        {
            mUnits = reinterpret_cast<const char16_t*>(bytes.GetData());
            mLength = bytes.GetLength() / 2;
            mWhole = bytes.GetLength() % 2 == 0;
        }
        else if ((encoding == GASCIIEncoding::GetInstance() || encoding == GUTF8Encoding::GetInstance()) &&
                 IsPlainASCII(bytes))
        {
            mBytes = reinterpret_cast<const unsigned char*>(bytes.GetData());
            mLength = bytes.GetLength();
        }
        else
        {
            name.GetBytes(scratch, GUnicodeEncoding::GetInstance());
            mUnits = reinterpret_cast<const char16_t*>(scratch.GetData());
            mLength = scratch.GetLength() / 2;
        }
    }

    qsizetype GetLength() const { return mLength; }
    // False for UTF-16 text with a byte left over, which joins other text
    // out of step.
    bool IsWhole() const { return mWhole; }

    // Writes the units from out on; returns the end.
    char16_t* CopyTo(char16_t* out) const
    {
        if (mBytes != nullptr)
            std::copy(mBytes, mBytes + mLength, out);
        else if (mLength > 0)
            std::memcpy(out, mUnits, static_cast<size_t>(mLength) * sizeof(char16_t));
        return out + mLength;
    }

    // A hash of the units: of their bytes when they are all ASCII, so that
    // ASCII text hashes in place.
    size_t Hash(std::string& scratch) const
    {
        if (mBytes != nullptr)
            return qHashBits(mBytes, static_cast<size_t>(mLength));
        if (std::all_of(mUnits, mUnits + mLength, [](char16_t unit) { return unit < 0x80; }))
        {
            scratch.assign(mUnits, mUnits + mLength);
            return qHashBits(scratch.data(), scratch.size());
        }
        return qHashBits(mUnits, static_cast<size_t>(mLength) * sizeof(char16_t));
    }

private:
    // Bytes that ASCII and UTF-8 both read as the same units (the ASCII
    // encoding substitutes the lowest control codes).
    static bool IsPlainASCII(const GBuffer& bytes)
    {
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.GetData());
        bool plain = true;
        for (int i = 0; i < bytes.GetLength(); ++i)
            plain &= data[i] >= 7 && data[i] <= 0x7F;
        return plain;
    }

    const unsigned char* mBytes = nullptr;
    const char16_t* mUnits = nullptr;
    qsizetype mLength = 0;
    bool mWhole = true;
};

// Equal users have equal logon names: the hash of its units. Users without
// one (names that matched no account) hash by their display name.
size_t UserHash(const NameUnits& logon, const NameUnits& display, std::string& scratch)
{
    return logon.GetLength() > 0 ? logon.Hash(scratch) : display.Hash(scratch);
}

// GCVASUser::GetDisplayText ("display (LOGON)" when both names are set, else
// the one that is) made at once, then GStringToQString's line ends.
QString DisplayText(const GCVASUser& user, const NameUnits& logon, const NameUnits& display)
{
    if (!logon.IsWhole() || !display.IsWhole())
        return GStringToQString(user.GetDisplayText());
    const bool hasLogon = !user.GetLogonName().IsEmpty();
    const bool hasDisplay = !user.GetDisplayName().IsEmpty();
    QString text;
    if (hasLogon && hasDisplay)
    {
        text = QString(display.GetLength() + 2 + logon.GetLength() + 1, Qt::Uninitialized);
        char16_t* out = display.CopyTo(reinterpret_cast<char16_t*>(text.data()));
        *out++ = u' ';
        *out++ = u'(';
        out = logon.CopyTo(out);
        *out = u')';
    }
    else
    {
        const NameUnits& name = hasLogon ? logon : display;
        text = QString(name.GetLength(), Qt::Uninitialized);
        name.CopyTo(reinterpret_cast<char16_t*>(text.data()));
    }
    // Every kind of line end becomes one line feed.
    if (text.contains(u'\r'))
    {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
    }
    return text;
}

// The users to select in an open hash table.
class WantedUsers
{
public:
    explicit WantedUsers(const GTable<GCVASUser>& users) : mUsers(users)
    {
        if (users.GetCount() == 0)
            return;
        size_t size = 16;
        while (size < static_cast<size_t>(users.GetCount()) * 2)
            size *= 2;
        mSlots.assign(size, Slot{0, -1});
        GBuffer logonScratch;
        GBuffer displayScratch;
        std::string hashScratch;
        for (int index = 0; index < users.GetCount(); ++index)
        {
            const GCVASUser& user = users[index];
            const size_t hash = UserHash(NameUnits(user.GetLogonName(), logonScratch),
                                         NameUnits(user.GetDisplayName(), displayScratch), hashScratch);
            size_t slot = hash & (size - 1);
            while (mSlots[slot].mUser >= 0)
                slot = (slot + 1) & (size - 1);
            mSlots[slot] = Slot{static_cast<std::uint32_t>(hash), index};
        }
    }

    bool IsEmpty() const { return mSlots.empty(); }

    bool Contains(const GCVASUser& user, size_t hash) const
    {
        const size_t mask = mSlots.size() - 1;
        for (size_t slot = hash & mask; mSlots[slot].mUser >= 0; slot = (slot + 1) & mask)
        {
            if (mSlots[slot].mHash == static_cast<std::uint32_t>(hash) && mUsers[mSlots[slot].mUser] == user)
                return true;
        }
        return false;
    }

private:
    struct Slot
    {
        std::uint32_t mHash;
        std::int32_t mUser;
    };

    const GTable<GCVASUser>& mUsers;
    std::vector<Slot> mSlots;
};

// The C locale's order: QString::compare's, by UTF-16 units, a prefix
// first. Most comparisons are decided by a key: the four units just past the
// prefix that all texts share (user names often share one), the first in the
// highest bits and 0 past the end, so that keys order as their texts do.
std::vector<int> SortByUnits(const std::vector<QString>& texts)
{
    struct Entry
    {
        std::uint64_t mKey;
        int mIndex;
    };
    qsizetype shared = texts.empty() ? 0 : texts.front().size();
    for (const QString& text : texts)
    {
        shared = std::min(shared, text.size());
        shared =
            std::mismatch(text.constBegin(), text.constBegin() + shared, texts.front().constBegin()).first -
            text.constBegin();
    }
    std::vector<Entry> entries;
    entries.reserve(texts.size());
    for (size_t index = 0; index < texts.size(); ++index)
    {
        const QString& text = texts[index];
        std::uint64_t key = 0;
        for (qsizetype i = shared; i < shared + 4; ++i)
            key = (key << 16) | (i < text.size() ? text[i].unicode() : 0u);
        entries.push_back(Entry{key, static_cast<int>(index)});
    }
    std::sort(entries.begin(), entries.end(),
              [&texts](const Entry& a, const Entry& b)
              {
                  if (a.mKey != b.mKey)
                      return a.mKey < b.mKey;
                  return texts[static_cast<size_t>(a.mIndex)].compare(texts[static_cast<size_t>(b.mIndex)]) <
                         0;
              });
    std::vector<int> order;
    order.reserve(entries.size());
    for (const Entry& entry : entries)
        order.push_back(entry.mIndex);
    return order;
}
} // namespace

GCVAVUserRows::GCVAVUserRows(const GTable<GCVASUser>& users, const GTable<GCVASUser>& select)
{
    const WantedUsers wanted(select);
    GBuffer logonScratch;
    GBuffer displayScratch;
    std::string hashScratch;
    mTexts.reserve(static_cast<size_t>(users.GetCount()));
    mChosen.reserve(static_cast<size_t>(users.GetCount()));
    for (const GCVASUser& user : users)
    {
        const NameUnits logon(user.GetLogonName(), logonScratch);
        const NameUnits display(user.GetDisplayName(), displayScratch);
        mTexts.push_back(DisplayText(user, logon, display));
        mChosen.push_back(!wanted.IsEmpty() && wanted.Contains(user, UserHash(logon, display, hashScratch)));
    }
    mOrder = SortLocaleAware(mTexts);
}

std::vector<int> GCVAVUserRows::SortLocaleAware(const std::vector<QString>& texts)
{
    // The collator that QString::localeAwareCompare uses; in the C locale it
    // compares units.
    const QCollator collator;
    if (collator.locale().language() == QLocale::C)
        return SortByUnits(texts);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(texts.size());
    for (const QString& text : texts)
        keys.push_back(collator.sortKey(text));
    std::vector<int> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&keys](int a, int b)
              { return keys[static_cast<size_t>(a)].compare(keys[static_cast<size_t>(b)]) < 0; });
    return order;
}
