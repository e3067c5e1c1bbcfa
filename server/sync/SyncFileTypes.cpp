/*
 * Maps file types between the server's codes, their folder names and the SOAP enumeration through
 * one constant table. Lookups scan the rows in order and fall back to text, so none of them can
 * fail. Only the folder names need building, since callers get references to GBuffer objects that
 * last as long as the process.
 */
#include "server/sync/SyncFileTypes.h"

#include "server/protocol/description/SyncEnumerations.h"

namespace
{
using namespace GCVCServiceSoap;

struct FileTypeRow
{
    int code;
    const char* folder;
    int soapIndex;
};

// Text must stay the last row, because kTextRow is the row count less one, now 12. New types go
// above it; a row's position is not its SOAP index.
const FileTypeRow kRows[] = {
    {kFileTypePreflightProfiles, "PreflightProfiles", eFileType_QPP},
    {kFileTypeActionLists, "ActionLists", eFileType_VAL},
    {kFileTypeOutputIntents, "OutputIntents", eFileType_VOI},
    {kFileTypeWorkspaces, "Workspaces", eFileType_VQWS},
    {kFileTypePreflightProfileComparisons, "PreflightProfileComparisons", eFileType_QCC},
    {kFileTypeGlobalChanges, "GlobalChanges", eFileType_VGC},
    {kFileTypeDesignLayouts, "DesignLayouts", eFileType_VDL},
    {kFileTypeTembolos, "Tembolos", eFileType_VTO},
    {kFileTypeColorManagementPresets, "ColorManagementPresets", eFileType_VCMM},
    {kFileTypeColorLibraries, "ColorLibraries", eFileType_VLC},
    {kFileTypeVariableSets, "VariableSets", eFileType_VVS},
    {kFileTypeShortcut, "Shortcut", eFileType_VSC},
    {kFileTypeText, "Text", eFileType_TXT},
};
constexpr int kRowCount = static_cast<int>(sizeof(kRows) / sizeof(kRows[0]));
// The text row answers for every code not listed.
constexpr int kTextRow = kRowCount - 1;

// Built once, on first use.
const GBuffer* FolderNames()
{
    // The language makes this initialisation run once even when several threads arrive together.
    static const GBuffer* const names = []
    {
        static GBuffer built[kRowCount];
        for (int i = 0; i < kRowCount; ++i)
            built[i] = GBuffer(kRows[i].folder);
        return built;
    }();
    return names;
}

// Code 30 gives row 3, "Workspaces"; an unlisted code such as 7 gives row 12, "Text".
int RowOfCode(int code)
{
    for (int i = 0; i < kRowCount; ++i)
        if (kRows[i].code == code)
            return i;
    return kTextRow;
}
} // namespace

const GBuffer& GetPreflightReportTemplatesKey()
{
    static const GBuffer key("PreflightReportTemplates");
    return key;
}

const GBuffer& GetFileTypeFolderName(int code)
{
    return FolderNames()[RowOfCode(code)];
}

int ConvertFileTypeToSoap(int code)
{
    return kRows[RowOfCode(code)].soapIndex;
}

int ConvertFileTypeFromSoap(int index)
{
    for (int i = 0; i < kRowCount; ++i)
        if (kRows[i].soapIndex == index)
            return kRows[i].code;
    return kFileTypeText;
}
