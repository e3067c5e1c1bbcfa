#pragma once

// Who the program is: its names, version and build. Each program builds one
// record early at start-up and installs it for the process; everything else
// only reads it. Construction registers the names and version texts in the
// string manager's "Neutral" table, so that their IDs resolve to the
// program's own texts in every language.
//
// No lock: the record is installed on the main thread before other threads
// start and is read-only afterwards.

#include "foundation/core/GBuffer.h"
#include "foundation/text/GString.h"

class GDateTime;

class GflApplicationInfo
{
public:
    // String IDs of the registered texts.
    enum
    {
        kFullProductNameID = 2000000,
        kProductNameRunTogetherID = 2000001,
        kBundleIdentifierID = 2000002,
        kAbbreviationID = 2000003,
        kMajorVersionID = 2000004,
        kMinorVersionID = 2000005,
        kVersionTextID = 2000006,
        kExtraTextID = 2000010
    };

    // Build types.
    enum
    {
        kAlpha = 1,
        kBeta = 2,
        kReleaseCandidate = 3,
        kRelease = 4,
        kPreRelease = 5
    };

    // The byte strings and the extra text are taken over: the caller's
    // objects are left empty. The minor version is given in hundredths
    // (minor * 100 + third * 10 + fourth; 1100 is 11).
    GflApplicationInfo(GBuffer&& fullProductName, GBuffer&& productName, GBuffer&& productNameRunTogether,
                       GBuffer&& bundleIdentifier, GBuffer&& abbreviation, int majorVersion,
                       int minorVersionHundredths, int buildType, int buildStage, int buildNumber, int flag,
                       GString&& extraText);
    // Hands the strings used during the run to the string manager's
    // developer dump (which does nothing unless its settings file is there).
    ~GflApplicationInfo();
    GflApplicationInfo(const GflApplicationInfo&) = delete;
    GflApplicationInfo& operator=(const GflApplicationInfo&) = delete;

    // The installed record, or null.
    static GflApplicationInfo* GetInstance();
    // Deletes the installed record (when any) and installs the argument,
    // which the slot owns from then on; null uninstalls.
    static void SetInstance(GflApplicationInfo* info);

    void GetFullProductName(GString& out) const;
    void GetProductName(GString& out) const;
    void GetProductNameRunTogetherText(GString& out) const;
    void GetProductNameRunTogether(GBuffer& out) const;
    const GBuffer& GetBundleIdentifier() const { return mBundleIdentifier; }
    void GetAbbreviation(GString& out) const;
    int GetMajorVersion() const { return mMajorVersion; }
    int GetMinorVersionHundredths() const { return mMinorVersionHundredths; }
    int GetMinorVersion() const { return mMinorVersionHundredths / 100; }
    int GetBuildType() const { return mBuildType; }
    int GetBuildStage() const { return mBuildStage; }
    int GetBuildNumber() const { return mBuildNumber; }
    int GetFlag() const { return mFlag; }
    const GString& GetExtraText() const { return mExtraText; }

    // "26.11", "05.11.2.5", "26.11 Beta 3", "07".
    void GetVersionText(GString& out) const;
    // The version text, " Build " and the build number.
    void GetFullVersionText(GString& out) const;
    // When the program was built, as in "Nov  2 2026 22:23:26".
    void GetBuildDate(GString& out) const;

    // The version text of any numbers (what GetVersionText writes).
    static void MakeVersionText(GString& out, int majorVersion, int minorVersionHundredths, int buildType,
                                int buildStage);
    // The later of the program module's modification and creation dates.
    static void GetModuleDate(GDateTime& out);

    // Swaps a new abbreviation in and registers the texts again: the texts
    // registered first stay; the string dump's file prefix follows.
    void SetAbbreviation(GBuffer& abbreviation);

private:
    void RegisterNameStrings();

    GBuffer mFullProductName;
    GBuffer mProductName;
    GBuffer mProductNameRunTogether;
    GBuffer mBundleIdentifier;
    GBuffer mAbbreviation;
    int mMajorVersion;
    int mMinorVersionHundredths;
    int mBuildType;
    int mBuildStage;
    int mBuildNumber;
    GString mExtraText;
    int mFlag;
};
