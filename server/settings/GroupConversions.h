#pragma once

// Conversions between the settings records and the management service's
// types. Text crosses as UTF-8; restricted preset kinds cross as their bytes,
// unchanged. Each conversion empties the target's lists first, so the target
// holds exactly the source's entries.

#include "server/settings/GCVTGroupInfo.h"
#include "server/settings/GCVTPreferences.h"

#include "GCVAServiceSoapH.h"

#include <string>
#include <vector>

void ConvertStringListToSoap(const GTable<GString>& in, std::vector<std::string>& out);
void ConvertStringListFromSoap(const std::vector<std::string>& in, GTable<GString>& out);

void ConvertGroupInfoToSoap(const GCVTGroupInfo& in, GCVAServiceSoap::GroupInfo& out);
// Users keep both names as sent (no account look-up, no case change); the
// include option is copied unchecked: the settings manager checks a record
// when it is added or updated.
void ConvertGroupInfoFromSoap(const GCVAServiceSoap::GroupInfo& in, GCVTGroupInfo& out);

// The service type's error field is left alone.
void ConvertPreferencesToSoap(const GCVTPreferences& in, GCVAServiceSoap::Preferences& out);
void ConvertPreferencesFromSoap(const GCVAServiceSoap::Preferences& in, GCVTPreferences& out);
