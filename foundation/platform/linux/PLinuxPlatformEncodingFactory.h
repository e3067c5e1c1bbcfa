#pragma once

// The platform's encoding factory: one shared PLinuxPlatformEncoding per
// text-encoding number, made on first request and kept until the factory is
// deleted. The text reader asks it for the system encoding on whatever thread
// reads a file, so the cache and the remembered encodings are under a lock.
//
// It also holds the platform start and stop steps of the foundation start.

#include <cstdint>
#include <mutex>

#include "foundation/core/GHashTable.h"
#include "foundation/text/GPlatformEncodingFactory.h"

class PLinuxPlatformEncoding;

class PLinuxPlatformEncodingFactory : public GPlatformEncodingFactory
{
public:
    PLinuxPlatformEncodingFactory();
    ~PLinuxPlatformEncodingFactory() override;

    // The system encoding (UTF-8), re-evaluated on every call.
    GPlatformEncoding* GetSystemEncoding() override;
    // Encoding 1 (Mac Japanese, served as Shift_JIS), remembered once made.
    GPlatformEncoding* GetShiftJISEncoding() override;
    // Encoding 0x421 (Windows-932).
    GPlatformEncoding* GetWindowsJapaneseEncoding() override;
    GPlatformEncoding* GetDefaultEncoding() override;

    // The cached encoding for the number, or a new one put into the cache.
    PLinuxPlatformEncoding* GetEncoding(uint32_t textEncoding);

    // Counted. The first call installs the platform objects, sets the
    // platform line end to LF alone and raises the open-file limit. Always
    // true.
    static bool StartPlatform();
    // Counted; the last call removes the platform objects. A stop without a
    // start leaves the count at 0.
    static void StopPlatform();
    static void InstallPlatformObjects();
    static void UninstallPlatformObjects();
    // Raises the soft open-file limit to the hard limit. Best effort.
    static void RaiseOpenFileLimit();
    // The start count (for tests).
    static int GetStartCount();

private:
    PLinuxPlatformEncoding* GetEncodingLocked(uint32_t textEncoding);

    std::mutex mLock;
    // Every encoding made so far, by number; holds one reference to each.
    GHashTable<unsigned int, PLinuxPlatformEncoding*> mCache;
    PLinuxPlatformEncoding* mShiftJIS = nullptr;
    int32_t mSystemEncodingID = -1;
    PLinuxPlatformEncoding* mSystemEncoding = nullptr;
};
