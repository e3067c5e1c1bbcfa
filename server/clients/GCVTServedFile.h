#pragma once

// The one way a preset file leaves the server, for a client's request and
// for a push alike: opened once beneath the preset folder it belongs to,
// checked to be a regular file on that open descriptor, and read from it,
// never by path again. What one file may put into an answer is bounded.

#include <cstdint>
#include <string>

class GBuffer;
class GCVTSettingsManager;
class GOutStream;
class GPathName;
class GString;
struct GCVCPresetFile;

// The bytes one served file may hold: a request's answer, one attachment
// of a push.
constexpr long long kDefaultServedFileLimit = 64LL * 1024 * 1024;
// The largest bound that may be set: its answer's text still fits a buffer.
constexpr long long kHighestServedFileLimit = 512LL * 1024 * 1024;

long long GetServedFileLimit();
// 0 or less restores the default; more than the highest bound is taken as
// the highest.
void SetServedFileLimit(long long bytes);

// The file a client asks for by its absolute path, when it lies beneath a
// preset folder of some group of the settings (every group counts): its
// bytes into the stream. Raises 5206008 with the relative path when no folder holds it or
// a link on its way leaves the folder, 40010 when it is missing or no
// regular file, 40037 when it holds more than the bound.
void ReadDistributedFile(GCVTSettingsManager& settings, const GCVCPresetFile& file, GOutStream& stream);
// The same, the bytes appended as two lower-case hexadecimal digits each,
// followed by ">": the text of the answer, built without copies.
void ReadDistributedFileHex(GCVTSettingsManager& settings, const GCVCPresetFile& file, std::string& outHex);

// A file the server collected itself (path), at the relative path (native
// bytes) beneath the folder: read whole. Raises 5206008 when a link on its
// way leaves the folder, 40010 when it is missing or no regular file, 40037
// beyond the bound.
void ReadPresetFolderFile(const GPathName& path, const std::string& nativeFolder, const std::string& relative,
                          const GString& relativeText, GBuffer& outContents);
// The same for a collected file named by its full path and its path below
// its preset folder, the full path being the folder's followed by it.
// Raises 40010 as well when the two do not fit together.
void ReadCollectedPresetFile(const GPathName& path, const GPathName& relative, GBuffer& outContents);
