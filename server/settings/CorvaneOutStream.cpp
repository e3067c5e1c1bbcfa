/*
 * Gathers written buffers in memory, swaps the two outer markers on the way, and passes the bytes
 * to the base stream in large pieces.
 */
#include "server/settings/CorvaneOutStream.h"

namespace
{
// Large enough for a whole ordinary configuration in one write.
constexpr int kGatherLimit = 256 * 1024;
} // namespace

CorvaneOutStream::~CorvaneOutStream() = default;

int CorvaneOutStream::Write(const GBuffer& data)
{
    static const GBuffer kBeginPrefs("#BEGINPREFS");
    static const GBuffer kEndPrefs("#ENDPREFS");
    static const GBuffer kBeginConfig("#BEGINCONFIG");
    static const GBuffer kEndConfig("#ENDCONFIG");
    // Compares the whole buffer, so a marker inside longer data passes through unchanged.
    if (data == kBeginPrefs)
        mPending += kBeginConfig;
    else if (data == kEndPrefs)
        mPending += kEndConfig;
    else
        mPending += data;
    if (mPending.GetLength() >= kGatherLimit)
        Flush();
    // Reports the caller's length, not the gathered one: 11 for "#BEGINPREFS", although 12 bytes
    // were added.
    return data.GetLength();
}

void CorvaneOutStream::Flush()
{
    if (mPending.GetLength() == 0)
        return;
    // The qualified call is needed: this class's own Write would append to mPending again.
    GAtomicFileOutStream::Write(mPending);
    mPending.SetLength(0);
}

void CorvaneOutStream::Finish()
{
    // Must precede Commit, or the bytes still gathered would be missing from the new file.
    Flush();
    Commit();
}
