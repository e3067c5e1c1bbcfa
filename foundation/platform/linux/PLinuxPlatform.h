#pragma once

// Facts about the machine and the user, and the platform's separator
// characters. Free functions: the values they read come from uname, sysconf,
// sysinfo, /proc/cpuinfo, /etc/os-release, /sys/class/net and the locale
// variables of the environment.

#include <string>

#include "foundation/core/GBuffer.h"
#include "foundation/core/GTable.h"

class GPathName;
class GString;

namespace PLinuxPlatform
{
// Sets the separator values (they hold the same values before it runs).
// Always true.
bool Initialize();

unsigned short GetPathSeparator();      // ':' (between entries of a path list)
unsigned short GetFolderSeparator();    // '/'
unsigned short GetExtensionSeparator(); // '.'
// 1 for the folder separator, 2 for the path separator, else 0.
int GetSeparatorKind(unsigned short unit);

// The operating-system kind of the platform layer: 0 macOS, 1 Linux,
// 2 Windows. Always 1 here.
int GetOperatingSystemKind();
// The platform's name in web links: "unix".
const char* GetWebLinkPlatformName();

// The 6-byte hardware addresses of the physical Ethernet interfaces (those
// with a device link under /sys/class/net), in order of the interface names,
// so the first is the primary one. Cleared first; true when one was found.
bool GetPrimaryMACAddress(GTable<GBuffer>& addresses);
// The same, read below another folder laid out as /sys/class/net.
bool GetPrimaryMACAddress(GTable<GBuffer>& addresses, const char* netFolder);
// The same addresses as "00:1b:63:84:45:e6" texts.
bool GetPrimaryMACAddressTexts(GTable<GString>& texts);
bool GetPrimaryMACAddressTexts(GTable<GString>& texts, const char* netFolder);

// The host name (UTF-8). Always true; empty when the system does not tell.
bool GetHostName(GString& name);
// The login name of the real user ID from the user database (UTF-8); false
// when there is no entry.
bool GetUserName(GString& name);

// Processors online; 0 when the system does not tell.
int GetProcessorCount();
// Physical cores (distinct core IDs of /proc/cpuinfo), the logical count
// where the file does not tell them apart; 0 when unknown.
int GetPhysicalProcessorCount();
// The processor's model text from /proc/cpuinfo (UTF-8), else the machine
// architecture of uname.
GString GetProcessorBrand();
std::string GetProcessorBrandUTF8();
// The running kernel: sysname, release and version of uname.
std::string GetKernelVersion();
// The machine architecture of uname ("x86_64", "aarch64").
std::string GetMachineArchitecture();
// Physical memory in bytes; 0 when unknown.
unsigned long long GetPhysicalMemory();

// PRETTY_NAME of /etc/os-release (else /usr/lib/os-release), for example
// "Debian GNU/Linux 12 (bookworm)"; "Linux" and the kernel release when
// neither file names one.
GString GetOSVersionText();
std::string GetOSVersionTextUTF8();
// PRETTY_NAME read from one os-release file; "" when missing.
std::string ReadPrettyName(const char* osReleasePath);
// The numbers of VERSION_ID ("12" gives 12, 0, 0; "22.04" gives 22, 4, 0);
// 0, 0, 0 when the system does not tell.
void GetOSVersionNumbers(int& major, int& minor, int& patch);

// Bundles do not exist on this platform: always empty.
GString GetBundleShortVersion(const GPathName& path);

// The user's preferred languages, most preferred first, as lower-case tags
// ("de_DE.UTF-8" gives "de-de"; zh_CN and zh_SG give "zh-hans", zh_TW, zh_HK
// and zh_MO give "zh-hant"): the entries of LANGUAGE, then LC_ALL,
// LC_MESSAGES and LANG. "C" and "POSIX" name no language and are left out.
void GetPreferredLanguages(GTable<GBuffer>& tags);
// One locale name as a language tag; empty for "C", "POSIX" and "".
GBuffer LanguageTagFromLocale(const char* locale);
// The string-file language code ("enUS", "deDE", ...) among the available
// ones that best serves the preferred languages; "enUS" when none does.
void GetPreferredLanguageCode(const GTable<GBuffer>& available, GBuffer& code);
void ChooseLanguageCode(const GTable<GBuffer>& preferred, const GTable<GBuffer>& available, GBuffer& code);
// True when the first preferred language has two characters or more and is
// not Japanese; false when there is none.
bool PreferredLanguageIsNotJapanese();
// The first preferred language tag; empty when there is none.
GString GetFirstPreferredLanguage();

void SetBundleIdentifier(GBuffer& identifier); // swaps the argument in
const GBuffer& GetBundleIdentifier();
} // namespace PLinuxPlatform
