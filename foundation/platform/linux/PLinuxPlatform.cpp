/*
 * Answers questions about the machine, the user and the language by parsing small system files and
 * calling the C library. Nothing is cached: each query reads its source again, and a source that
 * fails leads to a fallback, an empty text, 0 or false. For languages, the environment's locale
 * names become tags in an ordered list without duplicates, and that list is then matched against
 * the available codes. The separators and the bundle identifier are the state shared between
 * calls, and they are kept without a lock.
 */
#include "foundation/platform/linux/PLinuxPlatform.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "foundation/platform/unix/PUNIXTrim.h"
#include "foundation/text/GString.h"

namespace
{
unsigned short gFolderSeparator = '/';
unsigned short gExtensionSeparator = '.';
unsigned short gPathSeparator = ':';
GBuffer gBundleIdentifier;

// Reads to the end of the stream instead of asking for the size first, because files under /proc
// report a size of 0. An empty file counts as read; content is left alone when the file cannot be
// opened.
bool ReadWholeFile(const std::string& path, std::string& content)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream out;
    out << in.rdbuf();
    content = out.str();
    return true;
}

// The value of a "key<TAB>: value" line of /proc/cpuinfo; the first
// processor's.
std::string CpuInfoValue(const std::string& cpuinfo, const char* key)
{
    std::istringstream lines(cpuinfo);
    std::string line;
    while (std::getline(lines, line))
    {
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        // The whole key has to match, so "cpu" does not pick up a "cpu family" line. The first
        // match ends the search even if its value is empty.
        if (PUNIXTrim(line.substr(0, colon)) == key)
            return PUNIXTrim(line.substr(colon + 1));
    }
    return std::string();
}

// An os-release value: unquoted, with the shell escapes that file allows.
std::string OsReleaseValue(const std::string& raw)
{
    std::string value = PUNIXTrim(raw);
    // Quotes are removed only as a matching pair; the size check keeps a lone quote character from
    // counting as both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    {
        char quote = value.front();
        std::string inner = value.substr(1, value.size() - 2);
        if (quote == '\'')
            return inner;
        std::string out;
        for (size_t i = 0; i < inner.size(); ++i)
        {
            // A backslash is dropped and the character behind it kept, so a\"b gives a"b. A
            // backslash at the very end has nothing to escape and stays.
            if (inner[i] == '\\' && i + 1 < inner.size())
                ++i;
            out += inner[i];
        }
        return out;
    }
    return value;
}

std::string ReadOsReleaseKey(const char* path, const char* key)
{
    std::string content;
    if (!ReadWholeFile(path, content))
        return std::string();
    std::istringstream lines(content);
    std::string line;
    const size_t keyLength = std::strlen(key);
    while (std::getline(lines, line))
    {
        // Requiring '=' directly behind the key keeps "VERSION" from matching a "VERSION_ID="
        // line. The length test comes first so that line[keyLength] is in range.
        if (line.size() > keyLength && line.compare(0, keyLength, key) == 0 && line[keyLength] == '=')
            return OsReleaseValue(line.substr(keyLength + 1));
    }
    return std::string();
}

// The fallback is decided for each key: the second file is also read when the first exists but
// lacks the key or gives it an empty value.
std::string OsReleaseKey(const char* key)
{
    std::string value = ReadOsReleaseKey("/etc/os-release", key);
    if (value.empty())
        value = ReadOsReleaseKey("/usr/lib/os-release", key);
    return value;
}

bool ParseHardwareAddress(const std::string& text, GBuffer& address)
{
    std::string trimmed = PUNIXTrim(text);
    unsigned int bytes[6];
    char tail = 0;
    // Six pairs of digits and five colons make 17 characters. The scan must fill exactly six
    // fields: fewer means a malformed text, and a seventh means that something follows the last
    // pair. address is unchanged on failure.
    if (trimmed.size() != 17 ||
        std::sscanf(trimmed.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &bytes[0], &bytes[1], &bytes[2], &bytes[3],
                    &bytes[4], &bytes[5], &tail) != 6)
        return false;
    char raw[6];
    for (int i = 0; i < 6; ++i)
        raw[i] = static_cast<char>(bytes[i]);
    address.Assign(raw, 6);
    return true;
}

// Changes only A to Z, whatever the C locale, so tags compare the same everywhere. A null data
// pointer is replaced by "" because std::string may not be built from null.
GBuffer LowerASCII(const GBuffer& text)
{
    std::string lower(text.GetData() != nullptr ? text.GetData() : "", static_cast<size_t>(text.GetLength()));
    for (char& c : lower)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return GBuffer(lower.data(), static_cast<int>(lower.size()));
}
} // namespace

namespace PLinuxPlatform
{
int GetOperatingSystemKind()
{
    return 1;
}

const char* GetWebLinkPlatformName()
{
    return "unix";
}

bool Initialize()
{
    gFolderSeparator = '/';
    gExtensionSeparator = '.';
    gPathSeparator = ':';
    return true;
}

unsigned short GetPathSeparator()
{
    return gPathSeparator;
}

unsigned short GetFolderSeparator()
{
    return gFolderSeparator;
}

unsigned short GetExtensionSeparator()
{
    return gExtensionSeparator;
}

int GetSeparatorKind(unsigned short unit)
{
    if (unit == gFolderSeparator)
        return 1;
    if (unit == gPathSeparator)
        return 2;
    return 0;
}

bool GetPrimaryMACAddress(GTable<GBuffer>& addresses)
{
    return GetPrimaryMACAddress(addresses, "/sys/class/net");
}

bool GetPrimaryMACAddress(GTable<GBuffer>& addresses, const char* netFolder)
{
    addresses.RemoveAll();
    DIR* folder = opendir(netFolder);
    if (folder == nullptr)
        return false;
    std::vector<std::string> names;
    while (dirent* entry = readdir(folder))
    {
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
    }
    closedir(folder);
    // readdir promises no order, so sorting is what makes the first address the same on every
    // call. The order is by bytes: "eth10" comes before "eth2".
    std::sort(names.begin(), names.end());

    for (const std::string& name : names)
    {
        std::string base = std::string(netFolder) + "/" + name;
        // Physical interfaces have a device; loopback, bridges, tunnels and
        // other virtual ones have none.
        struct stat st;
        if (stat((base + "/device").c_str(), &st) != 0)
            continue;
        std::string type;
        // An interface is dropped only when its type can be read and is not 1; one without a
        // readable type stays a candidate.
        if (ReadWholeFile(base + "/type", type) && PUNIXTrim(type) != "1") // ARPHRD_ETHER
            continue;
        std::string text;
        GBuffer address;
        // An address that is missing or not six bytes long skips the interface without failing the
        // whole call.
        if (ReadWholeFile(base + "/address", text) && ParseHardwareAddress(text, address))
            addresses.Append(address);
    }
    return !addresses.IsEmpty();
}

bool GetPrimaryMACAddressTexts(GTable<GString>& texts)
{
    return GetPrimaryMACAddressTexts(texts, "/sys/class/net");
}

bool GetPrimaryMACAddressTexts(GTable<GString>& texts, const char* netFolder)
{
    texts.RemoveAll();
    GTable<GBuffer> addresses;
    bool found = GetPrimaryMACAddress(addresses, netFolder);
    for (const GBuffer& address : addresses)
    {
        // Room for 17 characters and the closing zero. The bytes are read as unsigned because a
        // negative char would be widened and printed with more than two digits. Each address has
        // the six bytes ParseHardwareAddress stored.
        char text[18];
        const unsigned char* b = reinterpret_cast<const unsigned char*>(address.GetData());
        std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", b[0], b[1], b[2], b[3], b[4], b[5]);
        texts.Append(GString(text));
    }
    return found;
}

bool GetHostName(GString& name)
{
    // The array starts zeroed and its last byte is withheld from gethostname, so the text is
    // terminated even if a long name is cut off.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        host[0] = 0;
    name = GString::FromUTF8(host);
    return true;
}

bool GetUserName(GString& name)
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may answer -1 when it has no limit to suggest; 16384 is then the starting size.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry;
    passwd* result = nullptr;
    int error;
    // ERANGE asks for a larger buffer, so the size doubles until the entry fits or the buffer has
    // reached 1 MiB, which bounds the loop.
    while ((error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result)) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    // A missing entry is no error for getpwuid_r: it returns 0 with a null result, so both have to
    // be tested. name stays as it was on false.
    if (error != 0 || result == nullptr)
        return false;
    name = GString::FromUTF8(result->pw_name);
    return true;
}

int GetProcessorCount()
{
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 0;
}

int GetPhysicalProcessorCount()
{
    std::string cpuinfo;
    if (ReadWholeFile("/proc/cpuinfo", cpuinfo))
    {
        // Cores are told apart by (physical id, core id); blocks are
        // separated by blank lines.
        std::set<std::pair<std::string, std::string>> cores;
        std::istringstream lines(cpuinfo);
        std::string line, physical, core;
        auto flush = [&]()
        {
            // Core numbers repeat from one package to the next, so the pair is the key. Two
            // packages with two cores each and two threads per core give 8 blocks but 4 pairs. A
            // block without a core id is not counted.
            if (!core.empty())
                cores.emplace(physical, core);
            // Both values are cleared so that a block lacking one of them does not inherit it from
            // the block before.
            physical.clear();
            core.clear();
        };
        while (std::getline(lines, line))
        {
            if (PUNIXTrim(line).empty())
            {
                flush();
                continue;
            }
            size_t colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            std::string key = PUNIXTrim(line.substr(0, colon));
            if (key == "physical id")
                physical = PUNIXTrim(line.substr(colon + 1));
            else if (key == "core id")
                core = PUNIXTrim(line.substr(colon + 1));
        }
        // The last block may end without a blank line behind it and would otherwise be lost.
        flush();
        if (!cores.empty())
            return static_cast<int>(cores.size());
    }
    // Reached when the file is unreadable or names no core. This counts configured processors,
    // whereas GetProcessorCount counts those online.
    long count = sysconf(_SC_NPROCESSORS_CONF);
    return count > 0 ? static_cast<int>(count) : 0;
}

std::string GetProcessorBrandUTF8()
{
    std::string cpuinfo;
    if (ReadWholeFile("/proc/cpuinfo", cpuinfo))
    {
        // Each key is searched through the whole text before the next is tried, so the order of
        // this list decides, not the order of the lines.
        for (const char* key : {"model name", "Model", "cpu model", "Hardware", "cpu"})
        {
            std::string value = CpuInfoValue(cpuinfo, key);
            if (!value.empty())
                return value;
        }
    }
    return GetMachineArchitecture();
}

GString GetProcessorBrand()
{
    return GString::FromUTF8(GetProcessorBrandUTF8().c_str());
}

std::string GetKernelVersion()
{
    struct utsname names;
    if (uname(&names) != 0)
        return std::string();
    return std::string(names.sysname) + " " + names.release + " " + names.version;
}

std::string GetMachineArchitecture()
{
    struct utsname names;
    if (uname(&names) != 0)
        return std::string();
    return names.machine;
}

unsigned long long GetPhysicalMemory()
{
    struct sysinfo info;
    if (sysinfo(&info) != 0)
        return 0;
    // totalram counts blocks of mem_unit bytes: 1000 blocks of 4096 give 4096000. It is widened
    // before the multiplication so that a 32-bit long does not overflow; a unit of 0 is taken as
    // 1.
    return static_cast<unsigned long long>(info.totalram) * (info.mem_unit == 0 ? 1 : info.mem_unit);
}

std::string ReadPrettyName(const char* osReleasePath)
{
    return ReadOsReleaseKey(osReleasePath, "PRETTY_NAME");
}

std::string GetOSVersionTextUTF8()
{
    std::string name = OsReleaseKey("PRETTY_NAME");
    if (!name.empty())
        return name;
    struct utsname names;
    if (uname(&names) != 0)
        return "Linux";
    return std::string("Linux ") + names.release;
}

GString GetOSVersionText()
{
    return GString::FromUTF8(GetOSVersionTextUTF8().c_str());
}

// Numbers are read from left to right until something other than a digit follows a dot or the
// start. Those not reached keep their 0, so a text that starts with a letter gives 0, 0, 0.
void GetOSVersionNumbers(int& major, int& minor, int& patch)
{
    major = minor = patch = 0;
    std::string id = OsReleaseKey("VERSION_ID");
    int* parts[3] = {&major, &minor, &patch};
    const char* p = id.c_str();
    for (int i = 0; i < 3 && std::isdigit(static_cast<unsigned char>(*p)); ++i)
    {
        char* end = nullptr;
        // Base 10 is stated so that a leading zero does not mean octal: in "22.04" the second
        // number is 4. Values beyond the range of int are capped.
        long value = std::strtol(p, &end, 10);
        *parts[i] = static_cast<int>(std::min(value, 0x7fffffffL));
        if (*end != '.')
            break;
        p = end + 1;
    }
}

GString GetBundleShortVersion(const GPathName&)
{
    return GString();
}

GBuffer LanguageTagFromLocale(const char* locale)
{
    std::string text = locale != nullptr ? locale : "";
    // language[_territory][.codeset][@modifier]
    text = text.substr(0, text.find_first_of(".@"));
    // Tested after the codeset is cut off, so "C.UTF-8" is recognised as well, and before
    // lowering, since these names are upper case.
    if (text.empty() || text == "C" || text == "POSIX")
        return GBuffer();
    for (char& c : text)
    {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c == '_')
            c = '-';
    }
    if (text == "zh-cn" || text == "zh-sg")
        text = "zh-hans";
    else if (text == "zh-tw" || text == "zh-hk" || text == "zh-mo")
        text = "zh-hant";
    return GBuffer(text.data(), static_cast<int>(text.size()));
}

void GetPreferredLanguages(GTable<GBuffer>& tags)
{
    tags.RemoveAll();
    // Duplicates keep their first, most preferred place: LANGUAGE "de_AT:de" with LANG
    // "de_AT.UTF-8" gives "de-at", "de". Empty entries, as between two colons, yield empty tags
    // and are dropped.
    auto add = [&tags](const std::string& locale)
    {
        GBuffer tag = LanguageTagFromLocale(locale.c_str());
        if (tag.GetLength() > 0)
            tags.AppendUnique(tag);
    };
    if (const char* list = std::getenv("LANGUAGE"))
    {
        std::string entries(list);
        size_t start = 0;
        for (;;)
        {
            size_t colon = entries.find(':', start);
            add(entries.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
            if (colon == std::string::npos)
                break;
            start = colon + 1;
        }
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        if (const char* value = std::getenv(variable))
            add(value);
    }
}

// Goes through the preferences in order and takes the first available code with the same first two
// letters, so "de-at" is served by "deDE". Available codes must begin in lower case to match.
// "enUS" is the result even if it is not among the available codes.
void ChooseLanguageCode(const GTable<GBuffer>& preferred, const GTable<GBuffer>& available, GBuffer& code)
{
    auto isAvailable = [&available](const char* wanted) { return available.Find(GBuffer(wanted)) >= 0; };
    for (const GBuffer& entry : preferred)
    {
        GBuffer language = LowerASCII(entry);
        if (language.GetLength() < 2)
            continue;
        // Both Chinese codes begin with "zh", so the script is checked before the two-letter
        // comparison. If the fitting code is not available, that comparison may still choose the
        // other one.
        if (language == GBuffer("zh-hans") && isAvailable("zhCN"))
        {
            code = "zhCN";
            return;
        }
        if (language == GBuffer("zh-hant") && isAvailable("zhTW"))
        {
            code = "zhTW";
            return;
        }
        for (const GBuffer& candidate : available)
        {
            if (candidate.GetLength() >= 2 && std::memcmp(candidate.GetData(), language.GetData(), 2) == 0)
            {
                code = candidate;
                return;
            }
        }
    }
    code = "enUS";
}

void GetPreferredLanguageCode(const GTable<GBuffer>& available, GBuffer& code)
{
    GTable<GBuffer> preferred;
    GetPreferredLanguages(preferred);
    ChooseLanguageCode(preferred, available, code);
}

bool PreferredLanguageIsNotJapanese()
{
    GTable<GBuffer> preferred;
    GetPreferredLanguages(preferred);
    if (preferred.IsEmpty())
        return false;
    GBuffer first = LowerASCII(preferred[0]);
    return first.GetLength() >= 2 && !first.StartsWith(GBuffer("ja"));
}

GString GetFirstPreferredLanguage()
{
    GTable<GBuffer> preferred;
    GetPreferredLanguages(preferred);
    if (preferred.IsEmpty())
        return GString();
    return GString::FromUTF8(preferred[0].GetData(), preferred[0].GetLength());
}

// The previous identifier ends up in the caller's buffer, so the argument does not keep its value.
void SetBundleIdentifier(GBuffer& identifier)
{
    gBundleIdentifier.Swap(identifier);
}

// Returns a reference to the shared buffer, so a later SetBundleIdentifier changes what the caller
// sees through it.
const GBuffer& GetBundleIdentifier()
{
    return gBundleIdentifier;
}
} // namespace PLinuxPlatform
