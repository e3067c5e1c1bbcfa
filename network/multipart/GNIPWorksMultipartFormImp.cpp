/*
 * Decodes a multipart form body from a file and accepts it only if its parts fit a table of
 * expected fields. The table is filled by SetFields and then SetFileField, before parsing. Three
 * parse entries differ in where the headers come from; each ends in DecodeFile, which runs the kit
 * and then CheckParts. The getters afterwards read the decoded parts straight from the kit object,
 * which also gathers the messages of a failed parse. Text crosses to and from the kit as UTF-8,
 * paths as native bytes.
 */
#include "network/multipart/GNIPWorksMultipartFormImp.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GStdStringBridge.h"

#include "foundation/text/GRegExp.h"
#include "network/component/GNKitText.h"

#include <string>

GNMultipartFormImp::~GNMultipartFormImp() = default;

// Stores the event in the form "[code] description", the same form KeepKitMessage uses for
// returned codes.
void GNIPWorksMultipartFormImp::MIMEProxy::HandleError(int code, const GString& description)
{
    AddMessage(ToGString("[" + std::to_string(code) + "] ", GUTF8Encoding::GetInstance()) + description);
}

int GNIPWorksMultipartFormImp::MIMEProxy::FireError(int code, const std::string& description)
{
    HandleError(code, ToGString(description, GUTF8Encoding::GetInstance()));
    return 0;
}

GNIPWorksMultipartFormImp::GNIPWorksMultipartFormImp() = default;

GNIPWorksMultipartFormImp::~GNIPWorksMultipartFormImp() = default;

// Replaces the whole table, and every entry starts as a plain field. SetFileField therefore has to
// come after this call, and must be repeated after each new one.
void GNIPWorksMultipartFormImp::SetFields(const GTable<GString>& names, bool patterns)
{
    mPatterns = patterns;
    GTable<GNMultipartTableEntry> fields;
    for (const GString& name : names)
        fields.Append(GNMultipartTableEntry{name, false});
    mFields = std::move(fields);
}

// Compares with the table entry's text, also when entries are patterns: pass the pattern itself,
// not a part name it would match. Duplicate entries are all changed; a name that is not in the
// table changes nothing.
void GNIPWorksMultipartFormImp::SetFileField(const GString& name, bool isFile)
{
    for (GNMultipartTableEntry& entry : mFields)
    {
        if (entry.name == name)
            entry.isFile = isFile;
    }
}

void GNIPWorksMultipartFormImp::SetTempFolder(const GPathName& folder)
{
    const std::string setting = std::string(GNKitMIME::kConfigTempFilePath) + "=" + folder.GetNativeBytes();
    mProxy.Config(setting.c_str());
}

// For failures that come back as a return code: pairs the code with the kit's last error text. It
// must run before another kit call can replace that text.
void GNIPWorksMultipartFormImp::KeepKitMessage(int code)
{
    mProxy.AddMessage(ToGString("[" + std::to_string(code) + "] ", GUTF8Encoding::GetInstance()) +
                      ToGString(mProxy.GNKitEventObject::GetLastError(), GUTF8Encoding::GetInstance()));
}

bool GNIPWorksMultipartFormImp::ParseWithHeaderList(const GTable<GNMultipartHeader>& headers,
                                                    const GPathName& file)
{
    mProxy.ClearMessages();
    // Removes header text left by an earlier ParseWithHeaderText, so that the list alone describes
    // this body.
    mProxy.SetHeaders(std::string());
    int result = mProxy.SetHeaderCount(headers.GetCount());
    // The count set above makes room for the indexed entries. The first nonzero code ends the loop
    // and is the one reported.
    for (int i = 0; result == 0 && i < headers.GetCount(); ++i)
    {
        result = mProxy.SetHeaderName(i, ToStdString(headers[i].name, GUTF8Encoding::GetInstance()));
        if (result == 0)
            result = mProxy.SetHeaderValue(i, ToStdString(headers[i].value, GUTF8Encoding::GetInstance()));
    }
    if (result != 0)
    {
        KeepKitMessage(result);
        return false;
    }
    return DecodeFile(file);
}

bool GNIPWorksMultipartFormImp::ParseWithHeaderText(const GString& headers, const GPathName& file)
{
    mProxy.ClearMessages();
    // The reverse of the list form: entries from an earlier header list are dropped before the
    // text is set.
    mProxy.SetHeaderCount(0);
    const int result = mProxy.SetHeaders(ToStdString(headers, GUTF8Encoding::GetInstance()));
    if (result != 0)
    {
        KeepKitMessage(result);
        return false;
    }
    return DecodeFile(file);
}

// Clears both header forms, so nothing from an earlier parse is applied to this file.
bool GNIPWorksMultipartFormImp::ParseFile(const GPathName& file)
{
    mProxy.ClearMessages();
    mProxy.SetHeaderCount(0);
    mProxy.SetHeaders(std::string());
    return DecodeFile(file);
}

// Clears the messages again, so those raised while headers were being set survive only if that
// step failed and this function was not reached.
bool GNIPWorksMultipartFormImp::DecodeFile(const GPathName& file)
{
    mProxy.ClearMessages();
    int result = mProxy.SetDecodeFile(file.GetNativeBytes());
    if (result == 0)
        result = mProxy.Decode();
    if (result != 0)
    {
        KeepKitMessage(result);
        return false;
    }
    return CheckParts();
}

// The first fitting entry wins, so with overlapping patterns the order given to SetFields decides
// whether a part counts as a file. The result points into mFields and is invalid after the next
// SetFields; null means that no entry fits.
const GNMultipartTableEntry* GNIPWorksMultipartFormImp::FindField(const GString& partName) const
{
    if (!mPatterns)
    {
        for (const GNMultipartTableEntry& entry : mFields)
        {
            if (entry.name == partName)
                return &entry;
        }
        return nullptr;
    }
    // The matcher works on bytes, so the part name and the patterns are both turned into UTF-8
    // first.
    const std::string name = ToStdString(partName, GUTF8Encoding::GetInstance());
    const GBuffer text(name.data(), static_cast<int>(name.size()));
    for (const GNMultipartTableEntry& entry : mFields)
    {
        const std::string pattern = ToStdString(entry.name, GUTF8Encoding::GetInstance());
        if (GRegExp::Match(text, GBuffer(pattern.data(), static_cast<int>(pattern.size()))))
            return &entry;
    }
    return nullptr;
}

// Stops at the first part that does not fit. An empty table refuses a body with any part, while a
// body without parts passes. The getters do not consult this result, so callers must use the one
// returned by the parse.
bool GNIPWorksMultipartFormImp::CheckParts()
{
    const int count = mProxy.GetPartCount();
    for (int i = 0; i < count; ++i)
    {
        GString name;
        GetPartName(i, name);
        const GNMultipartTableEntry* field = FindField(name);
        if (field == nullptr)
        {
            mProxy.AddMessage(GString("Unsupported form field '") + name + GString("'"));
            return false;
        }
        // Only plain fields are limited: 1024 bytes pass, 1025 are refused. File parts may have
        // any size here.
        if (!field->isFile && mProxy.GetPartSize(i) > kMaxFieldBytes)
        {
            mProxy.AddMessage(GString("The field is too large"));
            return false;
        }
    }
    return true;
}

void GNIPWorksMultipartFormImp::GetMessages(GString& out)
{
    mProxy.GNIPWorksComponentBase::GetMessages(out);
}

int GNIPWorksMultipartFormImp::GetPartCount()
{
    return mProxy.GetPartCount();
}

void GNIPWorksMultipartFormImp::PartText(int property, int index, GString& out)
{
    out = ToGString(mProxy.GetPartText(property, index), GUTF8Encoding::GetInstance());
}

void GNIPWorksMultipartFormImp::GetPartName(int index, GString& out)
{
    PartText(GNKitMIME::kPartName, index, out);
}

// Goes by the table, not by whether the part carries a file name. The lookup is made at each call,
// so changing the table after a parse changes the answer.
bool GNIPWorksMultipartFormImp::IsFileField(int index)
{
    GString name;
    GetPartName(index, name);
    const GNMultipartTableEntry* field = FindField(name);
    return field != nullptr && field->isFile;
}

// Content of a file field is not turned into text; such a part gives an empty value and is reached
// through GetFilePath.
void GNIPWorksMultipartFormImp::GetFieldValue(int index, GString& out)
{
    if (IsFileField(index))
        out = GString();
    else
        PartText(GNKitMIME::kPartDecodedString, index, out);
}

void GNIPWorksMultipartFormImp::GetFileName(int index, GString& out)
{
    if (IsFileField(index))
        PartText(GNKitMIME::kPartFileName, index, out);
    else
        out = GString();
}

void GNIPWorksMultipartFormImp::GetFilePath(int index, GPathName& out)
{
    // Emptied first, so a plain field never leaves the caller's earlier path in place.
    out = GPathName();
    if (!IsFileField(index))
        return;
    // The kit's own temporary file: the body's names never make a path.
    out = GPathName::FromNativeBytes(mProxy.GetPartContentFile(index));
}

void GNIPWorksMultipartFormImp::GetPartContentDisposition(int index, GString& out)
{
    PartText(GNKitMIME::kPartContentDisposition, index, out);
}

void GNIPWorksMultipartFormImp::GetPartTransferEncoding(int index, GString& out)
{
    PartText(GNKitMIME::kPartTransferEncoding, index, out);
}

void GNIPWorksMultipartFormImp::GetPartContentType(int index, GString& out)
{
    PartText(GNKitMIME::kPartContentType, index, out);
}

void GNIPWorksMultipartFormImp::GetPartCharset(int index, GString& out)
{
    PartText(GNKitMIME::kPartCharset, index, out);
}

void GNIPWorksMultipartFormImp::GetPartHeaders(int index, GString& out)
{
    PartText(GNKitMIME::kPartHeaders, index, out);
}

int GNIPWorksMultipartFormImp::GetHeaderCount()
{
    return mProxy.GetHeaderCount();
}

void GNIPWorksMultipartFormImp::GetHeaderName(int index, GString& out)
{
    out = ToGString(mProxy.GetHeaderName(index), GUTF8Encoding::GetInstance());
}

void GNIPWorksMultipartFormImp::GetHeaderValue(int index, GString& out)
{
    out = ToGString(mProxy.GetHeaderValue(index), GUTF8Encoding::GetInstance());
}
