#pragma once

// Conversions between the foundation's values and the management service's
// wire members. Every text member holds UTF-8. No conversion fails: input
// that does not parse gives the documented fallback.

#include "protocol/management/conversions/GCVASResult.h"
#include "protocol/management/conversions/GCVASUser.h"

#include "foundation/core/GDateTime.h"
#include "foundation/core/GTable.h"
#include "foundation/errors/GLngString.h"
#include "foundation/files/GPathName.h"
#include "foundation/text/GString.h"

#include "GCVAServiceSoapH.h"

#include <ctime>
#include <string>
#include <vector>

class GBuffer;
class GRangeList;

// An empty text clears the member; otherwise the text in UTF-8, the stray
// bytes of a file name that is not UTF-8 written as "\xNN".
void ConvertStringToSoap(const GString& in, std::string& out);
// The bytes up to the first zero byte, as UTF-8.
void ConvertStringFromSoap(const std::string& in, GString& out);
std::string StringToSoap(const GString& in);
GString StringFromSoap(const std::string& in);

// Bytes taken as ASCII text, and back.
void ConvertBufferToSoap(const GBuffer& in, std::string& out);
void ConvertBufferFromSoap(const std::string& in, GBuffer& out);
std::string BufferToSoap(const GBuffer& in);
GBuffer BufferFromSoap(const std::string& in);

// The path name's normalised text, and back.
void ConvertPathToSoap(const GPathName& in, std::string& out);
void ConvertPathFromSoap(const std::string& in, GPathName& out);
GPathName PathFromSoap(const std::string& in);

// "a-b,c" with every number raised by the offset.
void FormatRangeList(const GRangeList& list, GString& out, int offset);
void ConvertRangeListToSoap(const GRangeList& in, std::string& out);
// The list is cleared and the text parsed into it; a parse failure leaves
// what the parser left.
void ConvertRangeListFromSoap(const std::string& in, GRangeList& out);

// A localisable message in its text form; texts and paths in it that have
// no UTF-8 form are made readable as above first.
void ConvertMessageToSoap(const GLngString& in, std::string& out);
// An empty text, or the text form of the empty message, is success; a text
// that is not a message's text form becomes a literal message of that text,
// so a failure is never read as success.
void ConvertMessageFromSoap(const std::string& in, GLngString& out);
void ConvertErrorToSoap(const GLngString& in, GCVAServiceSoap::ReturnValue& out);
void ConvertErrorFromSoap(const GCVAServiceSoap::ReturnValue& in, GLngString& out);

void ConvertUserToSoap(const GCVASUser& in, GCVAServiceSoap::User& out);
// No case change: only the look-up by name upper-cases.
void ConvertUserFromSoap(const GCVAServiceSoap::User& in, GCVASUser& out);
// Old entries dropped, one User per user in table order.
void ConvertUserListToSoap(const GTable<GCVASUser>& in, std::vector<GCVAServiceSoap::User>& out);
// Table cleared, one user per entry in order.
void ConvertUserListFromSoap(const std::vector<GCVAServiceSoap::User>& in, GTable<GCVASUser>& out);

void ConvertUserRVToSoap(const GCVASResult<GCVASUser>& in, GCVAServiceSoap::UserRV& out);
void ConvertUserRVFromSoap(const GCVAServiceSoap::UserRV& in, GCVASResult<GCVASUser>& out);
void ConvertUserListRVToSoap(const GCVASResult<GTable<GCVASUser>>& in, GCVAServiceSoap::UserListRV& out);
void ConvertUserListRVFromSoap(const GCVAServiceSoap::UserListRV& in, GCVASResult<GTable<GCVASUser>>& out);
void ConvertLngStringRVToSoap(const GCVASResult<GLngString>& in, GCVAServiceSoap::LngStringRV& out);
void ConvertLngStringRVFromSoap(const GCVAServiceSoap::LngStringRV& in, GCVASResult<GLngString>& out);

// The PDF date text ("D:YYYYMMDDHHmmSS..."), and back.
void ConvertDateTimeToSoap(const GDateTime& in, GCVAServiceSoap::DateTime& out);
void ConvertDateTimeFromSoap(const GCVAServiceSoap::DateTime& in, GDateTime& out);
// The date of a PDF date text; 1980-01-01 00:00:00 +00:00 when the text is
// empty or no valid date, never the current time.
GDateTime ParseSoapDateTime(const std::string& text);
void ConvertDateTimeToTm(const GDateTime& in, tm& out);
// The tm's fields taken as UTC.
void ConvertTmToDateTime(const tm& in, GDateTime& out);
