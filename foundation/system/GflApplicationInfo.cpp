/*
 * Keeps the program's name and version record and turns its stored bytes and numbers into text on
 * request. The constructor swaps the byte strings in and then registers the resulting texts in the
 * "Neutral" string table; the text getters build a fresh GString from the same members at each
 * call. The version getters share one builder: GetVersionText hands the stored numbers to the
 * static MakeVersionText, and GetFullVersionText adds the build number to that result. The
 * installed record sits in a file-local slot behind GetInstance and SetInstance, and its
 * destruction passes the full product name to the string manager's dump.
 */
#include "foundation/system/GflApplicationInfo.h"

#include "foundation/core/GDateTime.h"
#include "foundation/core/GInstanceSlot.h"
#include "foundation/errors/GException.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GPathName.h"
#include "foundation/files/GSpecialFolder.h"
#include "foundation/prefs/GStringManager.h"
#include "foundation/prefs/GStringTable.h"
#include "foundation/text/GASCIIEncoding.h"
#include "foundation/text/GUTF8Encoding.h"

namespace
{
GInstanceSlot<GflApplicationInfo> gInstance;

// Passes the buffer's own length along, so the stored bytes need no terminating zero.
GString AsciiText(const GBuffer& bytes)
{
    return GString(bytes.GetData(), bytes.GetLength(), GASCIIEncoding::GetInstance());
}
} // namespace

GflApplicationInfo::GflApplicationInfo(GBuffer&& fullProductName, GBuffer&& productName,
                                       GBuffer&& productNameRunTogether, GBuffer&& bundleIdentifier,
                                       GBuffer&& abbreviation, int majorVersion, int minorVersionHundredths,
                                       int buildType, int buildStage, int buildNumber, int flag,
                                       GString&& extraText)
    : mMajorVersion(majorVersion), mMinorVersionHundredths(minorVersionHundredths), mBuildType(buildType),
      mBuildStage(buildStage), mBuildNumber(buildNumber), mExtraText(std::move(extraText)), mFlag(flag)
{
    // The swaps must come before RegisterNameStrings, which reads these members to build the
    // registered texts.
    mFullProductName.Swap(fullProductName);
    mProductName.Swap(productName);
    mProductNameRunTogether.Swap(productNameRunTogether);
    mBundleIdentifier.Swap(bundleIdentifier);
    mAbbreviation.Swap(abbreviation);
    RegisterNameStrings();
}

GflApplicationInfo::~GflApplicationInfo()
{
    // A developer aid that does nothing without its settings file; it must
    // never stop the program from ending.
    try
    {
        GStringManager::DumpUsedStrings(AsciiText(mFullProductName));
    }
    catch (const GException&)
    {
    }
}

GflApplicationInfo* GflApplicationInfo::GetInstance()
{
    return gInstance.Get();
}

void GflApplicationInfo::SetInstance(GflApplicationInfo* info)
{
    gInstance.Set(info);
}

void GflApplicationInfo::RegisterNameStrings()
{
    GStringTable* neutral = GStringManager::GetOrCreateTable(GString("Neutral"));
    neutral->Add(kFullProductNameID, AsciiText(mFullProductName), nullptr);
    neutral->Add(kProductNameRunTogetherID, AsciiText(mProductNameRunTogether), nullptr);
    // The identifier is decoded as UTF-8, while the names around it are taken as ASCII.
    neutral->Add(
        kBundleIdentifierID,
        GString(mBundleIdentifier.GetData(), mBundleIdentifier.GetLength(), GUTF8Encoding::GetInstance()),
        nullptr);
    neutral->Add(kAbbreviationID, AsciiText(mAbbreviation), nullptr);
    neutral->Add(kMajorVersionID, GString(mMajorVersion), nullptr);
    // Registers the whole minor only: 1125 hundredths give 11. The third and fourth numbers appear
    // in the version text instead.
    neutral->Add(kMinorVersionID, GString(GetMinorVersion()), nullptr);
    GString version;
    GetVersionText(version);
    neutral->Add(kVersionTextID, version, nullptr);
    neutral->Add(kExtraTextID, mExtraText, nullptr);
    // This is the step that takes effect when SetAbbreviation runs the method again, because the
    // table keeps the text it already has under an ID.
    GStringManager::SetDumpFilePrefix(AsciiText(mAbbreviation));
}

void GflApplicationInfo::SetAbbreviation(GBuffer& abbreviation)
{
    // After the swap the caller's buffer holds the previous abbreviation.
    mAbbreviation.Swap(abbreviation);
    RegisterNameStrings();
}

void GflApplicationInfo::GetFullProductName(GString& out) const
{
    out = AsciiText(mFullProductName);
}

void GflApplicationInfo::GetProductName(GString& out) const
{
    out = AsciiText(mProductName);
}

void GflApplicationInfo::GetProductNameRunTogetherText(GString& out) const
{
    out = AsciiText(mProductNameRunTogether);
}

void GflApplicationInfo::GetProductNameRunTogether(GBuffer& out) const
{
    out = mProductNameRunTogether;
}

void GflApplicationInfo::GetAbbreviation(GString& out) const
{
    out = AsciiText(mAbbreviation);
}

void GflApplicationInfo::GetVersionText(GString& out) const
{
    MakeVersionText(out, mMajorVersion, mMinorVersionHundredths, mBuildType, mBuildStage);
}

void GflApplicationInfo::MakeVersionText(GString& out, int majorVersion, int minorVersionHundredths,
                                         int buildType, int buildStage)
{
    out = GString("");
    if (majorVersion <= 9)
        out += GString("0");
    out += GString(majorVersion);

    const int minor = minorVersionHundredths / 100;
    // Any remainder below 100 selects this form: 1125 gives ".11.2.5" and 510 gives ".5.1.0".
    if (minorVersionHundredths % 100 != 0)
    {
        // The long form: minor, third and fourth number, the minor unpadded.
        out += GString(".");
        out += GString(minor);
        out += GString(".");
        out += GString((minorVersionHundredths % 100) / 10);
        out += GString(".");
        out += GString(minorVersionHundredths % 10);
    }
    else if (minorVersionHundredths >= 100)
    {
        // A whole minor is padded to two digits: 500 gives ".05" and 1100 gives ".11". Zero
        // hundredths enter neither branch, so major 7 stays "07".
        out += GString(".");
        if (minor <= 9)
            out += GString("0");
        out += GString(minor);
    }

    // The stage number is written for alpha, beta and release candidate only. A release, like any
    // unlisted type, leaves the bare numbers.
    switch (buildType)
    {
    case kAlpha:
        out += GString(" Alpha ");
        out += GString(buildStage);
        break;
    case kBeta:
        out += GString(" Beta ");
        out += GString(buildStage);
        break;
    case kReleaseCandidate:
        out += GString(" RC ");
        out += GString(buildStage);
        break;
    case kPreRelease:
        out += GString(" Pre-release");
        break;
    default:
        break;
    }
}

void GflApplicationInfo::GetFullVersionText(GString& out) const
{
    // This call replaces whatever the output held, so the build part has to follow it, as in
    // "26.11 Build 512".
    GetVersionText(out);
    out += GString(" Build ");
    out += GString(mBuildNumber);
}

void GflApplicationInfo::GetBuildDate(GString& out) const
{
    // The preprocessor fills in both parts when this source file is compiled. __DATE__ pads a
    // one-digit day with a blank, hence the two blanks in "Nov  2".
    out = GString(__DATE__ " " __TIME__);
}

void GflApplicationInfo::GetModuleDate(GDateTime& out)
{
    const GPathName module = GFileSystem::GetSpecialFolder(GSpecialFolder::kExecutable);
    GDateTime created;
    GFileSystem::GetModificationDate(module, out);
    GFileSystem::GetCreationDate(module, created);
    // The creation date wins only when it is later, as with a copy that kept an old modification
    // date. Equal dates leave the output as it is.
    if (out.Compare(created) < 0)
        out = created;
}
