#pragma once

// Hands out the platform's encodings. One factory is installed for the
// process by the platform start (PLinuxPlatformEncodingFactory::StartPlatform)
// and removed by the platform stop. The factory is not locked: programs use it
// from the thread that started the foundation, or after it has made the
// encodings they need.

class GPlatformEncoding;

class GPlatformEncodingFactory
{
public:
    virtual GPlatformEncoding* GetSystemEncoding() = 0;
    virtual GPlatformEncoding* GetShiftJISEncoding() = 0;
    virtual GPlatformEncoding* GetWindowsJapaneseEncoding() = 0;
    virtual GPlatformEncoding* GetDefaultEncoding() = 0;
    virtual ~GPlatformEncodingFactory();

    static GPlatformEncodingFactory* GetInstance();
    // Deletes the installed factory (when any) and installs the argument.
    static void SetInstance(GPlatformEncodingFactory* factory);
};
