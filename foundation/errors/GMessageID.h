#pragma once

// The foundation's message IDs that code raises or tests by name. The
// numbers are fixed: string files, stored files and peers use them.
namespace GMessageID
{
enum : int
{
    kGeneralException = 2450,
    kOutOfMemory = 2451,
    kInvalidDataToDecode = 2452,
    kZLibFailure = 2455,
    kCanceled = 2459,
    kInvalidDataToEncode = 2462,
    kMonthNames = 2400, // + month (1-12)
    kDateFormat = 2413,
    kTimeFormat = 2414,

    kBadFileName = 40004,
    kNotFound = 40010,
    kDuplicate = 40015,
    kIsDirectory = 40032,
    kFileTooLarge = 40037,
    kNotAFolder = 40044,
    kUnknownLaunchError = 40052,
    kNotAnApplication = 40053,
    kNoApplication = 40055,
    kPackageRootNotFound = 40061,
    kFrameworkRootNotFound = 40062,
    kCannotCreateUnique = 40063,
    kNoAccess = 40064,
    kDestinationExists = 40065,
    kPathNotRelative = 40066,
    kPathNotAbsolute = 40067,
    kInvalidPath = 40068,
    kUNIXSystemError = 40074,
    kMovingContext = 40075,               // "Moving %1 to %2"
    kCopyingContext = 40076,              // "Copying %1 to %2"
    kCopyingPermissionsContext = 40077,   // "Copying permissions from %1 to %2"
    kCreatingAliasContext = 40078,        // "Creating Alias %1 to %2"
    kOpeningInApplicationContext = 40079, // "Opening %1 in the application %2"
    kURLNotSupported = 40090,
    kCouldNotLock = 40092,
    kLockFileInUse = 40093,
    kThreadResources = 40253,
    kThreadInvalidValue = 40254,
    kThreadCreation = 40256,
    kInvalidDomain = 40276,
    kInvalidFolderKind = 40277,
    kNoDate = 40278,
    kCannotFind = 40281,
    kBufferTooLong = 40290,
    kInvalidRegularExpression = 40300,
};
} // namespace GMessageID
