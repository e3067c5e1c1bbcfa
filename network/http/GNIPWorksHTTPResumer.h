#pragma once

// A download that an earlier attempt left unfinished, continued: the bytes
// so far in a data file "HTTPDownload_NNNNN" in the resume folder, the URL
// and the expected length in its ".txt" info file. One resumer serves one
// request. Only bytes that continue the data file are ever appended: an
// answer that does not continue it at the data's size starts the file over.

#include "foundation/core/GBuffer.h"
#include "foundation/core/GHashTable.h"
#include "foundation/files/GPathName.h"

#include <cstdint>
#include <memory>

class GFileOutStream;

class GNIPWorksHTTPResumer
{
public:
    GNIPWorksHTTPResumer(const GPathName& folder, const GBuffer& key);
    virtual ~GNIPWorksHTTPResumer();
    GNIPWorksHTTPResumer(const GNIPWorksHTTPResumer&) = delete;
    GNIPWorksHTTPResumer& operator=(const GNIPWorksHTTPResumer&) = delete;

    bool IsResuming() const { return mResuming; }
    // False when the data on disk is complete; else true with the range to
    // ask for ("<size>-", or empty for everything).
    bool PrepareRequest(const GHashTable<GBuffer, GBuffer>& headers, GBuffer& range);
    int32_t GetProgressPercent() const { return mProgressPercent; }
    // The answer's headers, when its body starts.
    void StartTransfer(const GHashTable<GBuffer, GBuffer>& headers);
    void WriteData(const char* data, int32_t count);
    // Copies the data to the target (when not empty) and removes the files.
    void Finish(const GPathName& target);
    void Discard();

    const GPathName& GetDataPath() const { return mDataPath; }
    const GPathName& GetInfoPath() const { return mInfoPath; }

    // The first two lines of an info file's bytes; false without a first line.
    static bool ReadInfoLines(const GBuffer& bytes, GBuffer& first, GBuffer& second, bool& hasSecond);
    // A decimal text read as signed 64-bit: blanks, a sign, digits (clamped).
    static int64_t ReadLength(const GBuffer& text);

private:
    void CreateDataFile();
    void DeleteFiles();
    void CloseOutput();

    GPathName mFolder;
    GBuffer mKey;
    std::unique_ptr<GFileOutStream> mOutput;
    GPathName mDataPath;
    GPathName mInfoPath;
    bool mResuming = false;
    int64_t mExpectedLength = 0;
    int32_t mProgressPercent = 0;
    int64_t mRequestedFrom = -1; // the offset asked for; -1 = the whole resource
};
