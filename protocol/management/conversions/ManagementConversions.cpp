#include "protocol/management/conversions/ManagementConversions.h"

#include "foundation/core/GBuffer.h"
#include "foundation/core/GRangeList.h"
#include "foundation/errors/GException.h"
#include "foundation/text/GASCIIEncoding.h"
#include "foundation/text/GUTF8Encoding.h"

#include <cstring>
#include <memory>

namespace
{

GEncoding* UTF8()
{
    return GUTF8Encoding::GetInstance();
}

GString TextOfEmptyMessage()
{
    GString text;
    GLngString().ToText(text);
    return text;
}

} // namespace

void ConvertStringToSoap(const GString& in, std::string& out)
{
    if (in.IsEmpty())
    {
        out.clear();
        return;
    }
    GBuffer bytes = in.GetBytes(UTF8());
    out.assign(bytes.GetData(), static_cast<size_t>(bytes.GetLength()));
}

void ConvertStringFromSoap(const std::string& in, GString& out)
{
    out = GString::FromUTF8(in.data(), static_cast<int>(strnlen(in.data(), in.size())));
}

std::string StringToSoap(const GString& in)
{
    std::string out;
    ConvertStringToSoap(in, out);
    return out;
}

GString StringFromSoap(const std::string& in)
{
    GString out;
    ConvertStringFromSoap(in, out);
    return out;
}

void ConvertBufferToSoap(const GBuffer& in, std::string& out)
{
    ConvertStringToSoap(GString(in.GetData(), in.GetLength(), GASCIIEncoding::GetInstance()), out);
}

void ConvertBufferFromSoap(const std::string& in, GBuffer& out)
{
    out = StringFromSoap(in).GetBytes(GASCIIEncoding::GetInstance());
}

std::string BufferToSoap(const GBuffer& in)
{
    std::string out;
    ConvertBufferToSoap(in, out);
    return out;
}

GBuffer BufferFromSoap(const std::string& in)
{
    GBuffer out;
    ConvertBufferFromSoap(in, out);
    return out;
}

void ConvertPathToSoap(const GPathName& in, std::string& out)
{
    ConvertStringToSoap(in.GetString(), out);
}

void ConvertPathFromSoap(const std::string& in, GPathName& out)
{
    out.SetString(StringFromSoap(in));
}

GPathName PathFromSoap(const std::string& in)
{
    GPathName out;
    ConvertPathFromSoap(in, out);
    return out;
}

void FormatRangeList(const GRangeList& list, GString& out, int offset)
{
    list.ToText(out, offset, GString(","), GString("-"));
}

void ConvertRangeListToSoap(const GRangeList& in, std::string& out)
{
    GString text;
    FormatRangeList(in, text, 0);
    ConvertStringToSoap(text, out);
}

void ConvertRangeListFromSoap(const std::string& in, GRangeList& out)
{
    out.Clear();
    (void)out.Parse(StringFromSoap(in));
}

void ConvertMessageToSoap(const GLngString& in, std::string& out)
{
    GString text;
    in.ToText(text);
    ConvertStringToSoap(text, out);
}

void ConvertMessageFromSoap(const std::string& in, GLngString& out)
{
    GString text = StringFromSoap(in);
    std::unique_ptr<GLngString> parsed;
    try
    {
        parsed = GLngString::FromText(text);
    }
    catch (const GException&)
    {
        // A text that announces more than it holds: not a message's form.
    }
    if (parsed && (!parsed->IsEmpty() || text.IsEmpty() || text == TextOfEmptyMessage()))
        out = std::move(*parsed);
    else
        out = GLngString(std::move(text));
}

void ConvertErrorToSoap(const GLngString& in, GCVAServiceSoap::ReturnValue& out)
{
    ConvertMessageToSoap(in, out.mError);
}

void ConvertErrorFromSoap(const GCVAServiceSoap::ReturnValue& in, GLngString& out)
{
    ConvertMessageFromSoap(in.mError, out);
}

void ConvertUserToSoap(const GCVASUser& in, GCVAServiceSoap::User& out)
{
    ConvertStringToSoap(in.GetLogonName(), out.mLogonName);
    ConvertStringToSoap(in.GetDisplayName(), out.mDisplayName);
}

void ConvertUserFromSoap(const GCVAServiceSoap::User& in, GCVASUser& out)
{
    out = GCVASUser(StringFromSoap(in.mLogonName), StringFromSoap(in.mDisplayName));
}

void ConvertUserListToSoap(const GTable<GCVASUser>& in, std::vector<GCVAServiceSoap::User>& out)
{
    out.clear();
    out.reserve(static_cast<size_t>(in.GetCount()));
    for (const GCVASUser& user : in)
    {
        out.emplace_back();
        ConvertUserToSoap(user, out.back());
    }
}

void ConvertUserListFromSoap(const std::vector<GCVAServiceSoap::User>& in, GTable<GCVASUser>& out)
{
    out.RemoveAll();
    for (const GCVAServiceSoap::User& user : in)
    {
        GCVASUser converted;
        ConvertUserFromSoap(user, converted);
        out.Append(std::move(converted));
    }
}

void ConvertUserRVToSoap(const GCVASResult<GCVASUser>& in, GCVAServiceSoap::UserRV& out)
{
    ConvertErrorToSoap(in.mError, out);
    ConvertUserToSoap(in.mValue, out.mUser);
}

void ConvertUserRVFromSoap(const GCVAServiceSoap::UserRV& in, GCVASResult<GCVASUser>& out)
{
    ConvertErrorFromSoap(in, out.mError);
    ConvertUserFromSoap(in.mUser, out.mValue);
}

void ConvertUserListRVToSoap(const GCVASResult<GTable<GCVASUser>>& in, GCVAServiceSoap::UserListRV& out)
{
    ConvertErrorToSoap(in.mError, out);
    ConvertUserListToSoap(in.mValue, out.mUsers);
}

void ConvertUserListRVFromSoap(const GCVAServiceSoap::UserListRV& in, GCVASResult<GTable<GCVASUser>>& out)
{
    ConvertErrorFromSoap(in, out.mError);
    ConvertUserListFromSoap(in.mUsers, out.mValue);
}

void ConvertLngStringRVToSoap(const GCVASResult<GLngString>& in, GCVAServiceSoap::LngStringRV& out)
{
    ConvertErrorToSoap(in.mError, out);
    ConvertMessageToSoap(in.mValue, out.mLngString);
}

void ConvertLngStringRVFromSoap(const GCVAServiceSoap::LngStringRV& in, GCVASResult<GLngString>& out)
{
    ConvertErrorFromSoap(in, out.mError);
    ConvertMessageFromSoap(in.mLngString, out.mValue);
}

void ConvertDateTimeToSoap(const GDateTime& in, GCVAServiceSoap::DateTime& out)
{
    ConvertStringToSoap(in.GetPDFDate(), out.mDateTime);
}

void ConvertDateTimeFromSoap(const GCVAServiceSoap::DateTime& in, GDateTime& out)
{
    out = ParseSoapDateTime(in.mDateTime);
}

GDateTime ParseSoapDateTime(const std::string& text)
{
    GDateTime date(false);
    (void)date.SetPDFDate(StringFromSoap(text).GetBytes(UTF8()));
    return date;
}

void ConvertDateTimeToTm(const GDateTime& in, tm& out)
{
    in.ToTm(out);
}

void ConvertTmToDateTime(const tm& in, GDateTime& out)
{
    out = GDateTime(in, true);
}
