/*
 * Translates records field by field between the service's form and the application's. The larger
 * conversions are built from the smaller ones: an answer converts its error and then its value, a
 * group converts its texts and lists, and a list converts its elements one at a time. Nothing is
 * shared between calls, and numbers and flags are copied without a range check.
 */
#include "admin/records/AdminConversions.h"

#include "protocol/management/conversions/ManagementConversions.h"
#include "qtui/text/QtDateConversions.h"

#include "foundation/core/GDateTime.h"

#include <QByteArray>

#include <cstring>

void ConvertQStringToSoap(const QString& in, std::string& out)
{
    const QByteArray bytes = in.toUtf8();
    // strnlen stops at the first zero but never reads past the size, so "ab", a zero and "cd" give
    // the two bytes "ab". The byte array is a named local because the pointer must stay valid
    // until assign has copied from it.
    out.assign(bytes.constData(), ::strnlen(bytes.constData(), static_cast<size_t>(bytes.size())));
}

void ConvertQStringFromSoap(const std::string& in, QString& out)
{
    // The same cut on the way in. The length is counted in bytes, not characters, and fromUtf8
    // puts replacement characters where the bytes are not valid UTF-8.
    out = QString::fromUtf8(in.c_str(), static_cast<qsizetype>(::strnlen(in.c_str(), in.size())));
}

QString ConvertQStringFromSoap(const std::string& in)
{
    QString out;
    ConvertQStringFromSoap(in, out);
    return out;
}

void ConvertQStringListToSoap(const QStringList& in, std::vector<std::string>& out)
{
    out.clear();
    out.reserve(static_cast<size_t>(in.size()));
    for (const QString& text : in)
    {
        // The element is added empty and filled in place, which avoids a temporary string. An
        // empty text still gets its element, so positions match the source.
        out.emplace_back();
        ConvertQStringToSoap(text, out.back());
    }
}

void ConvertQStringListFromSoap(const std::vector<std::string>& in, QStringList& out)
{
    out.clear();
    out.reserve(static_cast<qsizetype>(in.size()));
    for (const std::string& text : in)
        out.append(ConvertQStringFromSoap(text));
}

QStringList ConvertQStringListFromSoap(const std::vector<std::string>& in)
{
    QStringList out;
    ConvertQStringListFromSoap(in, out);
    return out;
}

void ConvertPathListToSoap(const GTable<GPathName>& in, std::vector<std::string>& out)
{
    out.clear();
    out.reserve(static_cast<size_t>(in.GetCount()));
    for (const GPathName& path : in)
    {
        out.emplace_back();
        ConvertPathToSoap(path, out.back());
    }
}

void ConvertPathListFromSoap(const std::vector<std::string>& in, GTable<GPathName>& out)
{
    // Append adds to what is there, so without this a reused table would keep its old paths in
    // front of the new ones.
    out.RemoveAll();
    for (const std::string& text : in)
        out.Append(PathFromSoap(text));
}

void ConvertQDateTimeFromSoap(const GCVAServiceSoap::DateTime& in, QDateTime& out)
{
    // GDateTime is the step between the two forms: the parsing and its fallback happen there, and
    // Qt only sees a finished date.
    GDateTime date;
    ConvertDateTimeFromSoap(in, date);
    out = GDateTimeToQDateTime(date, false);
}

void ConvertClientGroupInfoToSoap(const GCVATClientGroupInfo& in, GCVAServiceSoap::GroupInfo& out)
{
    ConvertQStringToSoap(in.GetGroupId(), out.mGroupId);
    ConvertQStringToSoap(in.GetGroupName(), out.mGroupName);
    // The option crosses as a plain number; a value that the application does not know is passed
    // on as it is.
    out.mIncludeOption = in.GetIncludeOption();
    ConvertUserListToSoap(in.GetIncludeUsers(), out.mIncludeUsers);
    ConvertQStringListToSoap(in.GetIncludeGroups(), out.mIncludeGroups);
    ConvertUserListToSoap(in.GetExcludeUsers(), out.mExcludeUsers);
    ConvertQStringListToSoap(in.GetExcludeGroups(), out.mExcludeGroups);
    ConvertPathListToSoap(in.GetDatabasePaths(), out.mDatabasePaths);
    ConvertQStringListToSoap(in.GetRestrictedPresetTypes(), out.mRestrictedPresetTypes);
}

void ConvertClientGroupInfoFromSoap(const GCVAServiceSoap::GroupInfo& in, GCVATClientGroupInfo& out)
{
    out.SetGroupId(ConvertQStringFromSoap(in.mGroupId));
    out.SetGroupName(ConvertQStringFromSoap(in.mGroupName));
    out.SetIncludeOption(in.mIncludeOption);
    // One table serves both user lists. SetIncludeUsers copies the elements, so refilling the
    // table for the excluded users leaves the included ones alone. This relies on
    // ConvertUserListFromSoap emptying its target first.
    GTable<GCVASUser> users;
    ConvertUserListFromSoap(in.mIncludeUsers, users);
    out.SetIncludeUsers(users);
    out.SetIncludeGroups(ConvertQStringListFromSoap(in.mIncludeGroups));
    ConvertUserListFromSoap(in.mExcludeUsers, users);
    out.SetExcludeUsers(users);
    out.SetExcludeGroups(ConvertQStringListFromSoap(in.mExcludeGroups));
    GTable<GPathName> paths;
    ConvertPathListFromSoap(in.mDatabasePaths, paths);
    out.SetDatabasePaths(paths);
    out.SetRestrictedPresetTypes(ConvertQStringListFromSoap(in.mRestrictedPresetTypes));
}

void ConvertGroupInfoRVFromSoap(const GCVAServiceSoap::GroupInfoRV& in,
                                GCVASResult<GCVATClientGroupInfo>& out)
{
    // The error and the value are converted independently, so a caller must look at mError before
    // using mValue; an answer with an error still overwrites the old value.
    ConvertErrorFromSoap(in, out.mError);
    ConvertClientGroupInfoFromSoap(in.mGroupInfo, out.mValue);
}

void ConvertGroupInfoRVToSoap(const GCVASResult<GCVATClientGroupInfo>& in, GCVAServiceSoap::GroupInfoRV& out)
{
    // The error is written into the answer record itself, beside the group.
    ConvertErrorToSoap(in.mError, out);
    ConvertClientGroupInfoToSoap(in.mValue, out.mGroupInfo);
}

void ConvertStringRVFromSoap(const GCVAServiceSoap::StringRV& in, GCVASResult<QString>& out)
{
    ConvertErrorFromSoap(in, out.mError);
    ConvertQStringFromSoap(in.mString, out.mValue);
}

void ConvertStringRVToSoap(const GCVASResult<QString>& in, GCVAServiceSoap::StringRV& out)
{
    ConvertErrorToSoap(in.mError, out);
    ConvertQStringToSoap(in.mValue, out.mString);
}

void ConvertStringListRVFromSoap(const GCVAServiceSoap::StringListRV& in, GCVASResult<QStringList>& out)
{
    ConvertErrorFromSoap(in, out.mError);
    ConvertQStringListFromSoap(in.mStringList, out.mValue);
}

void ConvertStringListRVToSoap(const GCVASResult<QStringList>& in, GCVAServiceSoap::StringListRV& out)
{
    ConvertErrorToSoap(in.mError, out);
    ConvertQStringListToSoap(in.mValue, out.mStringList);
}

void ConvertConnectionInfoFromSoap(const GCVAServiceSoap::ConnectionInfo& in, GCVATConnectionInfo& out)
{
    ConvertQStringFromSoap(in.mUserName, out.mUserName);
    ConvertQStringFromSoap(in.mIPAddress, out.mIPAddress);
    ConvertQDateTimeFromSoap(in.mConnected, out.mConnected);
    out.mHasDisconnected = in.mHasDisconnected;
    // Converted whatever mHasDisconnected says. For a user who is still connected, a date text
    // that does not parse becomes the 1980 fallback, so readers must test the flag before they use
    // this time.
    ConvertQDateTimeFromSoap(in.mDisconnected, out.mDisconnected);
    ConvertQStringFromSoap(in.mAdditionalClientInfo, out.mAdditionalClientInfo);
}

void ConvertConnectionInfoListFromSoap(const std::vector<GCVAServiceSoap::ConnectionInfo>& in,
                                       QList<GCVATConnectionInfo>& out)
{
    // Resizing may keep old rows, but the loop assigns every field that the conversion handles.
    // Each row is written by its own index, so running from the last to the first does not reverse
    // the list; an empty answer starts at -1 and skips the loop.
    out.resize(static_cast<qsizetype>(in.size()));
    for (qsizetype i = out.size() - 1; i >= 0; --i)
        ConvertConnectionInfoFromSoap(in[static_cast<size_t>(i)], out[i]);
}

void ConvertConnectionInfoListRVFromSoap(const GCVAServiceSoap::ConnectionInfoListRV& in,
                                         GCVASResult<QList<GCVATConnectionInfo>>& out)
{
    ConvertErrorFromSoap(in, out.mError);
    ConvertConnectionInfoListFromSoap(in.mList, out.mValue);
}

void ConvertClientPreferencesToSoap(const GCVATPreferences& in, GCVAServiceSoap::Preferences& out)
{
    out.mWatchDatabases = in.watchDatabases;
    out.mWatchDatabasesInterval = in.watchDatabasesInterval;
    out.mCleanConnections = in.cleanConnections;
    // The service's name has "Connection" in the singular here, while the application's field has
    // the plural. Both intervals are copied without converting units.
    out.mCleanConnectionInterval = in.cleanConnectionsInterval;
}

void ConvertClientPreferencesFromSoap(const GCVAServiceSoap::Preferences& in, GCVATPreferences& out)
{
    out.watchDatabases = in.mWatchDatabases;
    out.watchDatabasesInterval = in.mWatchDatabasesInterval;
    out.cleanConnections = in.mCleanConnections;
    out.cleanConnectionsInterval = in.mCleanConnectionInterval;
}
