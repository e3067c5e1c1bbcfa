/*
 * Fills and empties the process-wide encoding slots as one set. Install hands a new object of each
 * class to its SetInstance, and Remove passes null to the same setters. Running Install again
 * swaps in fresh objects and releases the slots' references to the earlier ones.
 */
#include "foundation/text/GBuiltInEncodings.h"

#include "foundation/text/GASCIIEncoding.h"
#include "foundation/text/GMacExpertEncoding.h"
#include "foundation/text/GMacRomanEncoding.h"
#include "foundation/text/GPDFDocEncoding.h"
#include "foundation/text/GStandardEncoding.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GUnicodeEncoding.h"
#include "foundation/text/GWinAnsiEncoding.h"

void GBuiltInEncodings::Install()
{
    GASCIIEncoding::SetInstance(new GASCIIEncoding);
    GMacRomanEncoding::SetInstance(new GMacRomanEncoding);
    GPDFDocEncoding::SetInstance(new GPDFDocEncoding);
    GUnicodeEncoding::SetInstance(new GUnicodeEncoding);
    GMacExpertEncoding::SetInstance(new GMacExpertEncoding);
    GStandardEncoding::SetInstance(new GStandardEncoding);
    GUTF8Encoding::SetInstance(new GUTF8Encoding);
    GWinAnsiEncoding::SetInstance(new GWinAnsiEncoding);
}

// Drops the slots' references only. The default conversions in GEncoding call straight through the
// Unicode slot, so none may run after this.
void GBuiltInEncodings::Remove()
{
    GWinAnsiEncoding::SetInstance(nullptr);
    GUTF8Encoding::SetInstance(nullptr);
    GUnicodeEncoding::SetInstance(nullptr);
    GStandardEncoding::SetInstance(nullptr);
    GPDFDocEncoding::SetInstance(nullptr);
    GMacRomanEncoding::SetInstance(nullptr);
    GMacExpertEncoding::SetInstance(nullptr);
    GASCIIEncoding::SetInstance(nullptr);
}
