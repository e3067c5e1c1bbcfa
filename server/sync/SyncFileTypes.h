#pragma once

#include "foundation/core/GBuffer.h"

// The file-type codes of the preset kinds, their folder names (which double
// as the preset-type keys of restricted groups) and their index in the
// synchronisation service's file-type enumeration. Every code not listed
// counts as text.
enum SyncFileTypeCode : int
{
    kFileTypePreflightProfiles = 2,
    kFileTypeActionLists = 5,
    kFileTypeText = 14,
    kFileTypeOutputIntents = 29,
    kFileTypeWorkspaces = 30,
    kFileTypePreflightProfileComparisons = 31,
    kFileTypeGlobalChanges = 32,
    kFileTypeDesignLayouts = 33,
    kFileTypeTembolos = 34,
    kFileTypeColorManagementPresets = 35,
    kFileTypeColorLibraries = 41,
    kFileTypeVariableSets = 42,
    kFileTypeShortcut = 45,
};

// The preset-type key of preflight report templates; no code maps to it.
const GBuffer& GetPreflightReportTemplatesKey();

// "Text" for a code not listed.
const GBuffer& GetFileTypeFolderName(int code);
// 11 (text) for a code not listed.
int ConvertFileTypeToSoap(int code);
// 14 (text) for an index outside 0 to 12.
int ConvertFileTypeFromSoap(int index);
