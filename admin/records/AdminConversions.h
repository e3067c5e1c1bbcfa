#pragma once

// Copies between the management service's records (UTF-8 texts, vectors) and
// the application's Qt and foundation types. Every target is the caller's;
// lists are emptied first and refilled in the source's order. No conversion
// fails: what does not parse gives the documented fallback.

#include "admin/records/GCVATClientGroupInfo.h"
#include "admin/records/GCVATConnectionInfo.h"
#include "admin/records/GCVATPreferences.h"

#include "protocol/management/conversions/GCVASResult.h"
#include "protocol/management/conversions/GCVASUser.h"
#include "protocol/management/conversions/ManagementConversions.h"

#include "foundation/core/GTable.h"
#include "foundation/files/GPathName.h"

#include "GCVAServiceSoapH.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// Texts cross as UTF-8, cut at the first zero.
void ConvertQStringToSoap(const QString& in, std::string& out);
void ConvertQStringFromSoap(const std::string& in, QString& out);
QString ConvertQStringFromSoap(const std::string& in);

void ConvertQStringListToSoap(const QStringList& in, std::vector<std::string>& out);
void ConvertQStringListFromSoap(const std::vector<std::string>& in, QStringList& out);
QStringList ConvertQStringListFromSoap(const std::vector<std::string>& in);
void ConvertPathListToSoap(const GTable<GPathName>& in, std::vector<std::string>& out);
void ConvertPathListFromSoap(const std::vector<std::string>& in, GTable<GPathName>& out);

// The PDF date text in local time; a text that does not parse gives
// 1980-01-01 00:00:00 UTC.
void ConvertQDateTimeFromSoap(const GCVAServiceSoap::DateTime& in, QDateTime& out);

void ConvertClientGroupInfoToSoap(const GCVATClientGroupInfo& in, GCVAServiceSoap::GroupInfo& out);
void ConvertClientGroupInfoFromSoap(const GCVAServiceSoap::GroupInfo& in, GCVATClientGroupInfo& out);
void ConvertGroupInfoRVFromSoap(const GCVAServiceSoap::GroupInfoRV& in,
                                GCVASResult<GCVATClientGroupInfo>& out);
void ConvertGroupInfoRVToSoap(const GCVASResult<GCVATClientGroupInfo>& in, GCVAServiceSoap::GroupInfoRV& out);
void ConvertStringRVFromSoap(const GCVAServiceSoap::StringRV& in, GCVASResult<QString>& out);
void ConvertStringRVToSoap(const GCVASResult<QString>& in, GCVAServiceSoap::StringRV& out);
void ConvertStringListRVFromSoap(const GCVAServiceSoap::StringListRV& in, GCVASResult<QStringList>& out);
void ConvertStringListRVToSoap(const GCVASResult<QStringList>& in, GCVAServiceSoap::StringListRV& out);

void ConvertConnectionInfoFromSoap(const GCVAServiceSoap::ConnectionInfo& in, GCVATConnectionInfo& out);
// Row i of the list is element i of the answer.
void ConvertConnectionInfoListFromSoap(const std::vector<GCVAServiceSoap::ConnectionInfo>& in,
                                       QList<GCVATConnectionInfo>& out);
void ConvertConnectionInfoListRVFromSoap(const GCVAServiceSoap::ConnectionInfoListRV& in,
                                         GCVASResult<QList<GCVATConnectionInfo>>& out);

// The four values only; the answer's own error is not converted.
void ConvertClientPreferencesToSoap(const GCVATPreferences& in, GCVAServiceSoap::Preferences& out);
void ConvertClientPreferencesFromSoap(const GCVAServiceSoap::Preferences& in, GCVATPreferences& out);
