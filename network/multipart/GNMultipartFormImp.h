#pragma once

// A multipart/form-data body read and checked against the declared form
// fields: every part must belong to a declared field, and a plain field's
// part holds at most 1024 bytes. Parse operations never throw for the body's
// faults: they return false and keep readable messages.

#include "foundation/core/GTable.h"
#include "foundation/files/GPathName.h"
#include "foundation/text/GString.h"

struct GNMultipartHeader
{
    GString name;
    GString value;
};

class GNMultipartFormImp
{
public:
    virtual ~GNMultipartFormImp();

    virtual void SetFields(const GTable<GString>& names, bool patterns) = 0;
    virtual void SetFileField(const GString& name, bool isFile) = 0;
    virtual void SetTempFolder(const GPathName& folder) = 0;
    virtual bool ParseWithHeaderList(const GTable<GNMultipartHeader>& headers, const GPathName& file) = 0;
    virtual bool ParseWithHeaderText(const GString& headers, const GPathName& file) = 0;
    virtual bool ParseFile(const GPathName& file) = 0;
    virtual void GetMessages(GString& out) = 0;
    virtual int GetPartCount() = 0;
    virtual void GetPartName(int index, GString& out) = 0;
    virtual void GetFieldValue(int index, GString& out) = 0;
    virtual void GetFileName(int index, GString& out) = 0;
    // A private temporary file holding the part's content; never a path
    // made from the names the body gives.
    virtual void GetFilePath(int index, GPathName& out) = 0;
    virtual void GetPartContentDisposition(int index, GString& out) = 0;
    virtual void GetPartTransferEncoding(int index, GString& out) = 0;
    virtual void GetPartContentType(int index, GString& out) = 0;
    virtual void GetPartCharset(int index, GString& out) = 0;
    virtual void GetPartHeaders(int index, GString& out) = 0;
    virtual int GetHeaderCount() = 0;
    virtual void GetHeaderName(int index, GString& out) = 0;
    virtual void GetHeaderValue(int index, GString& out) = 0;
};
