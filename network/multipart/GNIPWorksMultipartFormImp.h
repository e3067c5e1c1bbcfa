/*
 * Declares a form parser that combines one kit component with a table of allowed fields. Callers
 * describe the fields, parse a file, and then read parts and headers by index from 0. The kit
 * component holds the headers, parts and messages between calls, so a new parse replaces what the
 * getters return. This is also why the getters are not const and why one object handles one body
 * at a time.
 */
#pragma once

// The multipart form over the kit's MIME component.

#include "network/binding/MIME.h"
#include "network/component/GNIPWorksComponent.h"
#include "network/multipart/GNMultipartFormImp.h"

// One allowed field. Parts are matched against it by name, and isFile decides both the size limit
// and which getters return something.
struct GNMultipartTableEntry
{
    // An exact part name, or a pattern when mPatterns is set.
    GString name;
    bool isFile = false;
};

class GNIPWorksMultipartFormImp : public GNMultipartFormImp
{
public:
    // The largest part of a plain (non-file) field.
    static constexpr long long kMaxFieldBytes = 1024;

    // The kit component with its error event caught: FireError receives the raw UTF-8 text and
    // passes it converted to HandleError, which adds it to the message list.
    class MIMEProxy : public GNIPWorksComponent<MIME>
    {
    public:
        virtual void HandleError(int code, const GString& description);
        int FireError(int code, const std::string& description) override;
    };

    GNIPWorksMultipartFormImp();
    ~GNIPWorksMultipartFormImp() override;

    void SetFields(const GTable<GString>& names, bool patterns) override;
    void SetFileField(const GString& name, bool isFile) override;
    void SetTempFolder(const GPathName& folder) override;
    // The three parse functions return true only when the kit decoded the file and every part
    // passed the field check. After false, GetMessages tells the reason.
    bool ParseWithHeaderList(const GTable<GNMultipartHeader>& headers, const GPathName& file) override;
    bool ParseWithHeaderText(const GString& headers, const GPathName& file) override;
    bool ParseFile(const GPathName& file) override;
    void GetMessages(GString& out) override;
    int GetPartCount() override;
    void GetPartName(int index, GString& out) override;
    // For a given part either this or the two file getters can give a result, depending on the
    // field's isFile mark.
    void GetFieldValue(int index, GString& out) override;
    void GetFileName(int index, GString& out) override;
    void GetFilePath(int index, GPathName& out) override;
    void GetPartContentDisposition(int index, GString& out) override;
    void GetPartTransferEncoding(int index, GString& out) override;
    void GetPartContentType(int index, GString& out) override;
    void GetPartCharset(int index, GString& out) override;
    void GetPartHeaders(int index, GString& out) override;
    int GetHeaderCount() override;
    void GetHeaderName(int index, GString& out) override;
    void GetHeaderValue(int index, GString& out) override;

private:
    const GNMultipartTableEntry* FindField(const GString& partName) const;
    bool IsFileField(int index);
    bool DecodeFile(const GPathName& file);
    // Runs after a successful decode, since it reads the part count, names and sizes from mProxy.
    bool CheckParts();
    void KeepKitMessage(int code);
    void PartText(int property, int index, GString& out);

    MIMEProxy mProxy;
    GTable<GNMultipartTableEntry> mFields;
    // Applies to the whole table; exact names and patterns cannot be mixed.
    bool mPatterns = false;
};
