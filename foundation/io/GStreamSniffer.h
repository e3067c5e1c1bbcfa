#pragma once

#include "foundation/io/GInStream.h"

class GString;

// Tells the kind of a document, image, font or data file from its first
// 4096 bytes and its length. It reads a clone of the stream, so the caller's
// stream stays where it was; a stream that cannot be cloned reads as kind 0.
class GStreamSniffer
{
public:
    enum Kind
    {
        kNotImplemented = 0,
        kEmpty = 1,
        kPDF = 2,
        kPostScript = 3,
        kEPS = 4,
        kJPG = 5,
        kGIF = 6,
        kTIFF = 7,
        kBitmap = 8,
        kPNG = 9,
        kCMap = 10,
        kMMType1 = 11,
        kWinType1 = 12,
        kPSType1 = 13,
        kOpenTypeCFF = 14,
        kTrueType = 15,
        kOpenTypeCFFTrueType = 16,
        kTrueTypeCollection = 17,
        kType1MacSFNT = 18,
        kTrueTypeMac = 19,
        kICCProfile = 20,
        kFontMetrics = 21,
        kXML = 22
    };

    // The content kind of the stream; 0 when no test recognises it.
    static int DetectKind(GInStream& stream);

    // Applies the test of one kind; 0, 1 and kinds outside 2..22 give false.
    static bool IsOfKind(GInStream& stream, int kind);

    // The localised display text of the kind (messages 7201 to 7224; kinds
    // outside 0..22 have the text of message 7100).
    static const GString& GetKindName(int kind);
};
