#pragma once

// The rows of the Users tab made from the user table in one pass: each
// user's text, whether it is one of the users to select, and the list order.
// A tab of thousands of users is rebuilt after every change, so the texts are
// made from the names' UTF-16 forms directly, the users to select are found
// by hash, and the locale's collation keys are made once per text.

#include "protocol/management/conversions/GCVASUser.h"

#include "foundation/core/GTable.h"

#include <QString>

#include <utility>
#include <vector>

class GCVAVUserRows
{
public:
    // The users to select are those equal to one of select (both names
    // equal).
    GCVAVUserRows(const GTable<GCVASUser>& users, const GTable<GCVASUser>& select);

    // What GStringToQString makes of GCVASUser::GetDisplayText, by index in
    // the user table; TakeText hands it over to the row that keeps it.
    const QString& GetText(int user) const { return mTexts[static_cast<size_t>(user)]; }
    QString TakeText(int user) { return std::move(mTexts[static_cast<size_t>(user)]); }
    bool IsChosen(int user) const { return mChosen[static_cast<size_t>(user)] != 0; }
    // Indexes in the user table, in ascending order of the texts.
    const std::vector<int>& GetOrder() const { return mOrder; }

    // Indexes of the texts in the order of QString::localeAwareCompare (the
    // default locale's collation); texts that compare equal in any order.
    static std::vector<int> SortLocaleAware(const std::vector<QString>& texts);

private:
    std::vector<QString> mTexts;
    std::vector<char> mChosen;
    std::vector<int> mOrder;
};
