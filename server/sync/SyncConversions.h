#pragma once

// Conversions between the server's synchronisation records and the
// synchronisation service's wire records. To: record to wire; From: wire to
// record. Texts travel as UTF-8. A conversion that fills a list or table
// empties it first.

#include "server/sync/GCVCBoolResult.h"
#include "server/sync/GCVCClientInfo.h"
#include "server/sync/GCVCFileInformation.h"
#include "server/sync/GCVCFileTypeSubscription.h"
#include "server/sync/GCVCFileUpdateInfo.h"
#include "server/sync/GCVCUpdateData.h"

#include "GCVCServiceSoapH.h"

void ConvertClientInfoToSoap(const GCVCClientInfo& in, GCVCServiceSoap::ClientInfo& out);
void ConvertClientInfoFromSoap(const GCVCServiceSoap::ClientInfo& in, GCVCClientInfo& out);

void ConvertBoolResultToSoap(const GCVCBoolResult& in, GCVCServiceSoap::BoolReturnValue& out);
void ConvertBoolResultFromSoap(const GCVCServiceSoap::BoolReturnValue& in, GCVCBoolResult& out);

// The digest travels as lower-case hexadecimal digits; reading accepts
// either case and raises 2452 for a character that is no digit.
void ConvertFileInformationToSoap(const GCVCFileInformation& in, GCVCServiceSoap::FileInformation& out);
void ConvertFileInformationFromSoap(const GCVCServiceSoap::FileInformation& in, GCVCFileInformation& out);

void ConvertFileTypeSubscriptionToSoap(const GCVCFileTypeSubscription& in,
                                       GCVCServiceSoap::FileTypeSubscription& out);
void ConvertFileTypeSubscriptionFromSoap(const GCVCServiceSoap::FileTypeSubscription& in,
                                         GCVCFileTypeSubscription& out);

void ConvertFileUpdateInfoToSoap(const GCVCFileUpdateInfo& in, GCVCServiceSoap::FileUpdateInfo& out);
void ConvertFileUpdateInfoFromSoap(const GCVCServiceSoap::FileUpdateInfo& in, GCVCFileUpdateInfo& out);

void ConvertUpdateDataToSoap(const GCVCUpdateData& in, GCVCServiceSoap::UpdateData& out);
void ConvertUpdateDataFromSoap(const GCVCServiceSoap::UpdateData& in, GCVCUpdateData& out);
