/*
 * Translates texts, paths, range lists, messages, users and dates to and from the string members
 * of the wire types. Nearly everything passes through ConvertStringToSoap and
 * ConvertStringFromSoap, so the rules for stray bytes and zero bytes are set there. Messages are
 * the exception on the way out: they are encoded strictly first and rebuilt in readable form only
 * when that fails. The result types are put together from the smaller conversions, error first and
 * value second. The functions keep no state between calls.
 */
#include "protocol/management/conversions/ManagementConversions.h"

#include "foundation/core/GBuffer.h"
#include "foundation/core/GRangeList.h"
#include "foundation/errors/GException.h"
#include "foundation/text/GASCIIEncoding.h"
#include "foundation/text/GStdStringBridge.h"
#include "foundation/text/GUTF8Encoding.h"

#include <cstring>
#include <memory>

namespace
{

GEncoding* UTF8()
{
    return GUTF8Encoding::GetInstance();
}

// Computes the form from a default message instead of spelling it out, so the comparison in
// ConvertMessageFromSoap follows any change in how ToText writes.
GString TextOfEmptyMessage()
{
    GString text;
    GLngString().ToText(text);
    return text;
}

// Goes out to UTF-8 and back, so that stray bytes become the characters of "\xNN" and the
// resulting text can be encoded. The size is passed along because the bytes are not read as a
// zero-terminated string.
GString Readable(const GString& text)
{
    const std::string bytes = ToReadableUTF8(text);
    return GString::FromUTF8(bytes.data(), static_cast<int>(bytes.size()));
}

// The message with every text and path made readable before its text form is
// written: the form counts the units of each text, so escaping afterwards
// would break it.
GLngString ReadableMessage(const GLngString& in)
{
    // A message with a string ID holds no literal text to repair, so the ID is carried over and
    // only the arguments can need work.
    GLngString out =
        in.HasStringID() ? GLngString(in.GetStringID()) : GLngString(Readable(in.GetLiteralText()));
    // Arguments are added again in index order, because their position ties them to the
    // placeholders: the first one belongs to %1.
    for (int i = 0; i < in.GetArgumentCount(); ++i)
    {
        const GLngString::Argument& argument = in.GetArgument(i);
        switch (argument.GetKind())
        {
        case GLngString::kKindStringID:
            out.AddStringIDArgument(argument.GetInt());
            break;
        case GLngString::kKindInt:
            out.AddIntArgument(argument.GetInt());
            break;
        case GLngString::kKindText:
            out.AddArgument(Readable(argument.GetText()));
            break;
        case GLngString::kKindPath:
        {
            // Rebuilt as a path and not added as plain text, so the argument keeps its kind in the
            // copy.
            GPathName path;
            path.SetString(Readable(argument.GetPath()->GetString()));
            out.AddArgument(std::move(path));
            break;
        }
        case GLngString::kKindMessage:
            // A nested message can hold unreadable texts of its own, at any depth, hence the
            // recursion.
            out.AddArgument(ReadableMessage(*argument.GetMessage()));
            break;
        case GLngString::kKindMeasure:
            out.AddMeasureArgument(argument.GetDouble());
            break;
        default:
            break;
        }
    }
    return out;
}

} // namespace

void ConvertStringToSoap(const GString& in, std::string& out)
{
    if (in.IsEmpty())
    {
        out.clear();
        return;
    }
    // A file name's stray bytes go out as "\xNN" rather than emptying the text.
    out = ToReadableUTF8(in);
}

void ConvertStringFromSoap(const std::string& in, GString& out)
{
    // strnlen stops at the first zero byte but never reads past the string's size: the five bytes
    // "ab", zero, "cd" give a length of 2, and a string without a zero byte gives its full size.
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
    // The member is read as UTF-8 text before it becomes ASCII bytes, so whatever follows a zero
    // byte does not reach the buffer.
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
    // Offset 0 sends the numbers as the list holds them; ConvertRangeListFromSoap parses without
    // any shift, so another offset here would move the ranges at the receiver.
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
    GBuffer bytes;
    // Only a complete conversion is sent as it is. An incomplete one would lose part of the text
    // while the unit counts in the form still announced the full length.
    if (text.GetBytes(bytes, UTF8()) == GEncoding::kStatusComplete)
    {
        // A null data pointer is replaced by "" because assign needs a valid pointer even for a
        // length of 0.
        out.assign(bytes.GetData() == nullptr ? "" : bytes.GetData(), static_cast<size_t>(bytes.GetLength()));
        return;
    }
    // The repair is done on the message's parts and the form written anew, so its counts fit the
    // longer escaped texts.
    ReadableMessage(in).ToText(text);
    ConvertStringToSoap(text, out);
}

void ConvertMessageFromSoap(const std::string& in, GLngString& out)
{
    GString text = StringFromSoap(in);
    // Stays null when FromText throws, which sends the text to the literal branch below.
    std::unique_ptr<GLngString> parsed;
    try
    {
        parsed = GLngString::FromText(text);
    }
    catch (const GException&)
    {
        // A text that announces more than it holds: not a message's form.
    }
    // A parse that gives a non-empty message is taken at once. An empty result counts as success
    // only if the text was empty or is exactly the empty message's form; otherwise the text itself
    // becomes the error. The text is moved only in the else branch, after the last comparison that
    // needs it.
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
    // Uses the two-name constructor on purpose: the one-name form would search the account
    // database of the machine that receives the user and could replace the names sent.
    out = GCVASUser(StringFromSoap(in.mLogonName), StringFromSoap(in.mDisplayName));
}

void ConvertUserListToSoap(const GTable<GCVASUser>& in, std::vector<GCVAServiceSoap::User>& out)
{
    out.clear();
    out.reserve(static_cast<size_t>(in.GetCount()));
    for (const GCVASUser& user : in)
    {
        out.emplace_back();
        // Fills the new entry in place, so no User is built and then copied into the vector.
        ConvertUserToSoap(user, out.back());
    }
}

void ConvertUserListFromSoap(const std::vector<GCVAServiceSoap::User>& in, GTable<GCVASUser>& out)
{
    out.RemoveAll();
    for (const GCVAServiceSoap::User& user : in)
    {
        // Created anew for each entry because the Append below moves from it.
        GCVASUser converted;
        ConvertUserFromSoap(user, converted);
        out.Append(std::move(converted));
    }
}

void ConvertUserRVToSoap(const GCVASResult<GCVASUser>& in, GCVAServiceSoap::UserRV& out)
{
    // The result type derives from ReturnValue, so it is passed whole and its inherited mError is
    // filled. The user is converted even when there is an error.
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
    // Starts from a fixed date, not the current time. The parser's verdict is ignored because a
    // text that fails is meant to yield that date, so callers can't tell the two apart by the
    // result.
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
