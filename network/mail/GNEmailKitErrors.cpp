/*
 * Turns the mail kit's numeric failure codes into readable text from the string table. The lookup
 * scans a table of inclusive code ranges and adds the code's offset in its range to that range's
 * first message. The second function puts the failing step in front of this description and the
 * number behind it, and sometimes adds the server's reply. No state is kept between calls, so
 * supporting a new code takes a table row and a matching message.
 */
#include "network/mail/GNEmailKitErrors.h"

#include "foundation/prefs/GStringManager.h"
#include "network/errors/GNMessageIDs.h"

namespace
{
// Codes first..last map to firstMessage, firstMessage + 1, ...
struct CodeRange
{
    int mFirst;
    int mLast;
    int mFirstMessage;
};

// A row spanning several codes needs its messages numbered without a gap from mFirstMessage. The
// first row that contains a code wins, so rows must not overlap.
const CodeRange kRanges[] = {
    {3, 6, 10111150},         {100, 100, 10111118},     {101, 101, 10111109},     {102, 102, 10111003},
    {104, 104, 10111120},     {106, 107, 10111121},     {109, 109, 10111123},     {112, 112, 10111124},
    {116, 117, 10111125},     {118, 118, 10111105},     {135, 135, 10111062},     {161, 166, 10111136},
    {169, 170, 10111148},     {201, 201, 10111010},     {211, 213, 10111127},     {270, 276, 10111191},
    {280, 284, 10111154},     {285, 287, 10111159},     {289, 290, 10111162},     {301, 301, 10111135},
    {302, 302, 10111119},     {303, 303, 10111188},     {443, 443, 10111189},     {1105, 1105, 10111130},
    {1117, 1117, 10111131},   {1119, 1119, 10111122},   {1120, 1120, 10111132},   {10004, 10004, 10111116},
    {10009, 10009, 10111133}, {10013, 10013, 10111052}, {10014, 10014, 10111005}, {10022, 10022, 10111030},
    {10024, 10024, 10111061}, {10035, 10071, 10111062}, {10092, 10093, 10111099}, {11001, 11004, 10111101},
};

// 280-284 also carry their secure-connection meaning.
constexpr int kFirstDoubleCode = 280;
constexpr int kLastDoubleCode = 284;
// Their second meanings follow the certificate error, in order.
constexpr int kSecondMeaningFirstMessage = kGNMsgCertificateError;
constexpr int kProtocolErrorCode = 161;
constexpr int kFirewallErrorCode = 118;

GString Message(int id)
{
    return GStringManager::GetString(id);
}
} // namespace

GString GNDescribeEmailKitError(int kitCode)
{
    for (const CodeRange& range : kRanges)
    {
        if (kitCode < range.mFirst || kitCode > range.mLast)
            continue;
        // For code 163 the row 161-166 gives 10111136 + (163 - 161) = 10111138.
        GString text = Message(range.mFirstMessage + (kitCode - range.mFirst));
        // Code 282 has offset 2, so its second text is the one two places after the certificate
        // error.
        if (kitCode >= kFirstDoubleCode && kitCode <= kLastDoubleCode)
        {
            text += Message(kGNMsgOr);
            text += Message(kSecondMeaningFirstMessage + (kitCode - kFirstDoubleCode));
        }
        return text;
    }
    // Reached for codes in the gaps too: 105 lies between the rows for 104 and 106.
    GString text = Message(kGNMsgInternalNetworkError);
    text.Format(GString(kitCode));
    return text;
}

GString GNEmailErrorText(int stepMessage, int kitCode, const GString& lastReply)
{
    GString text = Message(stepMessage);
    text += GNDescribeEmailKitError(kitCode);
    GString code = Message(kGNMsgErrorCode);
    code.Format(GString(kitCode));
    text += code;
    // The reply is added only for codes 161 and 118. A failure in the initializing step leaves it
    // out even with those codes.
    if (stepMessage != kGNMsgInitializingStep &&
        (kitCode == kProtocolErrorCode || kitCode == kFirewallErrorCode) && !lastReply.IsEmpty())
    {
        GString detail = Message(kGNMsgDetailedDescription);
        detail.Format(lastReply);
        text += GString("\n");
        text += detail;
    }
    return text;
}
