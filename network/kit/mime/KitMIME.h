#pragma once

// The kit's MIME component: decodes a multipart file into parts whose
// contents are written to private temporary files (mkstemp, mode 0600) in
// the configured folder; the files are deleted at the next decode and when
// the component goes. Part names and file names never name a file.

#include "network/kit/common/KitComponent.h"
#include "network/kit/mime/KitMultipart.h"

#include <string>
#include <vector>

namespace gnkit
{
class KitMIME : public KitComponent
{
public:
    KitMIME(GNKitEventSink sink, void* object);
    ~KitMIME() override;

    void* Get(int property, int index, int* outLength, int64_t* outValue64) override;
    int Set(int property, int index, const void* value, int length) override;
    int Do(int method, int paramCount, void* params[], int lengths[], int64_t* outValue64) override;

private:
    struct Part
    {
        KitMultipartPart mPart;
        std::string mContentFile;
        long long mSize = 0;
    };

    int Decode();
    int DecodeBody(std::string_view message);
    int WritePart(std::string_view content, Part& part);
    void RemovePartFiles();
    std::string TempFolder() const;
    const Part* PartAt(int index) const;

    std::string mDecodeFile;
    std::vector<KitHeaderLine> mHeaderList;
    std::string mHeaderText;
    std::string mTempFolder;
    std::vector<Part> mParts;
    std::string mReturned; // the text a Get or Do handed out last
};
} // namespace gnkit
