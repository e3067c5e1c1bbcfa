/*
 * Reads and writes the tagged key=value texts that the detection request and reply share. Both
 * classes parse through ParseDetectionText and then pick their keys from the pairs.
 */
#include "protocol/management/detection/DetectionText.h"

#include "foundation/core/GTable.h"
#include "foundation/text/GBufferText.h"
#include "foundation/text/GUTF8Encoding.h"

bool ParseDetectionText(const GBuffer& text, const GBuffer& tag, GHashTable<GBuffer, GString>& pairs)
{
    GTable<char> separators;
    separators.Append(kDetectionFieldSeparator);
    GTable<GBuffer> pieces;
    SplitBuffer(text, separators, pieces, false);
    // The emptiness test comes first, as pieces[0] needs an element.
    if (pieces.IsEmpty() || !(pieces[0] == tag))
        return false;
    for (int i = 1; i < pieces.GetCount(); ++i)
    {
        const GBuffer& piece = pieces[i];
        int equals = piece.FindChar(kDetectionKeyValueSeparator);
        // For "Port=41500" the position is 4, giving "Port" and "41500"; "=5" has position 0 and
        // becomes a key as a whole.
        if (equals > 0)
        {
            GBuffer value = piece.Mid(equals + 1);
            pairs.Set(piece.Mid(0, equals), GString(std::move(value), GUTF8Encoding::GetInstance()));
        }
        else
        {
            pairs.Set(piece, GString());
        }
    }
    return true;
}

void AppendDetectionField(GBuffer& text, const char* key, int value)
{
    text += key;
    text += kDetectionKeyValueSeparator;
    text += GBuffer(value);
    text += kDetectionFieldSeparator;
}
