/*
 * Holds the preset type keys with their display names, and the copying rules of the group record.
 * One table, kPresetNames, feeds both GetPresetTypeKeys and TranslatePreset, so a new preset type
 * needs a constant, its declaration in the header and a row in the table. Assignment and the
 * setters copy user lists through CopyUsers.
 */
#include "admin/records/GCVATClientGroupInfo.h"

#include <QCoreApplication>
#include <QtGlobal>

// A const at namespace scope is normally private to its source file; the extern declarations in
// the header make these visible to others.
const QString kPresetActionLists = QStringLiteral("ActionLists");
const QString kPresetColorLibraries = QStringLiteral("ColorLibraries");
const QString kPresetColorManagementPresets = QStringLiteral("ColorManagementPresets");
const QString kPresetDesignLayouts = QStringLiteral("DesignLayouts");
const QString kPresetGlobalChanges = QStringLiteral("GlobalChanges");
const QString kPresetOutputIntents = QStringLiteral("OutputIntents");
const QString kPresetPreflightProfileComparisons = QStringLiteral("PreflightProfileComparisons");
const QString kPresetPreflightProfiles = QStringLiteral("PreflightProfiles");
const QString kPresetPreflightReportTemplates = QStringLiteral("PreflightReportTemplates");
const QString kPresetTembolos = QStringLiteral("Tembolos");
const QString kPresetWorkspaces = QStringLiteral("Workspaces");
const QString kPresetVariableSets = QStringLiteral("VariableSets");

namespace
{
struct PresetName
{
    // Points to the constant instead of copying it, so the text is read only when a function walks
    // the table.
    const QString* mKey;
    const char* mName;
};

// The display names stand here as source texts so that the translation
// tools find them in the group tool's context.
const PresetName kPresetNames[] = {
    {&kPresetActionLists, QT_TRANSLATE_NOOP("GCVATGroupTool", "Action Lists")},
    {&kPresetColorLibraries, QT_TRANSLATE_NOOP("GCVATGroupTool", "Color Libraries")},
    {&kPresetColorManagementPresets, QT_TRANSLATE_NOOP("GCVATGroupTool", "Color Management Presets")},
    {&kPresetDesignLayouts, QT_TRANSLATE_NOOP("GCVATGroupTool", "Design Layouts")},
    {&kPresetGlobalChanges, QT_TRANSLATE_NOOP("GCVATGroupTool", "Global Changes")},
    {&kPresetOutputIntents, QT_TRANSLATE_NOOP("GCVATGroupTool", "Output Intents")},
    {&kPresetPreflightProfileComparisons,
     QT_TRANSLATE_NOOP("GCVATGroupTool", "Preflight Profile Comparisons")},
    {&kPresetPreflightProfiles, QT_TRANSLATE_NOOP("GCVATGroupTool", "Preflight Profiles")},
    {&kPresetPreflightReportTemplates, QT_TRANSLATE_NOOP("GCVATGroupTool", "Preflight Report Templates")},
    {&kPresetTembolos, QT_TRANSLATE_NOOP("GCVATGroupTool", "Tembolos")},
    {&kPresetWorkspaces, QT_TRANSLATE_NOOP("GCVATGroupTool", "Workspaces")},
    {&kPresetVariableSets, QT_TRANSLATE_NOOP("GCVATGroupTool", "Variable Sets")},
};
} // namespace

const QStringList& GetPresetTypeKeys()
{
    // Built once, on the first call. That call must come after the key constants are initialized,
    // so it does not belong in another file's static initializer.
    static const QStringList sKeys = []
    {
        QStringList keys;
        for (const PresetName& preset : kPresetNames)
            keys.append(*preset.mKey);
        return keys;
    }();
    return sKeys;
}

GCVATClientGroupInfo::GCVATClientGroupInfo(const QString& name) : mGroupName(name) {}

GCVATClientGroupInfo::~GCVATClientGroupInfo() = default;

GCVATClientGroupInfo::GCVATClientGroupInfo(const GCVATClientGroupInfo& other)
{
    *this = other;
}

// Copy construction also ends here, on members that start out empty. A new member must be added to
// this list, or copies will silently lack it.
GCVATClientGroupInfo& GCVATClientGroupInfo::operator=(const GCVATClientGroupInfo& other)
{
    mGroupId = other.mGroupId;
    mGroupName = other.mGroupName;
    mIncludeOption = other.mIncludeOption;
    CopyUsers(other.mIncludeUsers, mIncludeUsers);
    mIncludeGroups = other.mIncludeGroups;
    CopyUsers(other.mExcludeUsers, mExcludeUsers);
    mExcludeGroups = other.mExcludeGroups;
    SetDatabasePaths(other.mDatabasePaths);
    mRestrictedPresetTypes = other.mRestrictedPresetTypes;
    return *this;
}

void GCVATClientGroupInfo::SetDatabasePaths(const GTable<GPathName>& paths)
{
    if (&paths != &mDatabasePaths)
        mDatabasePaths = paths;
}

void GCVATClientGroupInfo::CopyUsers(const GTable<GCVASUser>& from, GTable<GCVASUser>& to)
{
    // Without this test, assigning a record to itself would empty the table before it was read.
    if (&from == &to)
        return;
    to.RemoveAll();
    for (const GCVASUser& user : from)
        to.Append(user);
}

QString GCVATClientGroupInfo::TranslatePreset(QString key)
{
    for (const PresetName& preset : kPresetNames)
    {
        // The comparison is exact and case-sensitive: "ActionLists" gives the translation of
        // "Action Lists", while "actionlists" falls through to the warning and comes back as it
        // was. Translating on each call lets the name follow the translators installed at that
        // moment.
        if (*preset.mKey == key)
            return QCoreApplication::translate("GCVATGroupTool", preset.mName);
    }
    QMessageLogger(nullptr, 0, nullptr, "default")
        .warning("unknown preset type in GCVATClientGroupInfo::TranslatePreset");
    return key;
}
