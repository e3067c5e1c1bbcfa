/*
 * Finds a passwd entry by login name: a direct lookup with getpwnam_r comes first, and when it
 * gives nothing, a walk through the accounts compares names without regard to ASCII case. Both
 * ways start with a small buffer and double it for as long as the system reports ERANGE. The walk
 * also takes a mutex, since its cursor belongs to the whole process.
 */
#include "protocol/management/platform/PUNIXAccountDatabase.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

namespace
{

constexpr size_t kFirstBufferSize = 1024;
// Entries larger than this are taken for broken.
constexpr size_t kLargestBufferSize = 1024 * 1024;

// The pointers in the entry lead into the caller's buffer, so the texts are copied while that
// buffer is alive. A null field becomes an empty string.
void Take(const passwd& entry, std::string& login, std::string& gecos)
{
    login = entry.pw_name != nullptr ? entry.pw_name : "";
    gecos = entry.pw_gecos != nullptr ? entry.pw_gecos : "";
}

bool FindExact(const char* name, std::string& login, std::string& gecos)
{
    std::vector<char> buffer(kFirstBufferSize);
    for (;;)
    {
        passwd entry{};
        passwd* found = nullptr;
        int status = getpwnam_r(name, &entry, buffer.data(), buffer.size(), &found);
        // From 1024 bytes the buffer doubles at most ten times, up to 1048576; ERANGE at that size
        // falls through and counts as not found.
        if (status == ERANGE && buffer.size() < kLargestBufferSize)
        {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (status != 0 || found == nullptr)
            return false;
        Take(entry, login, gecos);
        return true;
    }
}

bool EqualIgnoringASCIICase(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
    {
        char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
        char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (x != y)
            return false;
    }
    // At least one text has ended here, so this holds only when both have: "list" and "lists"
    // differ.
    return *a == *b;
}

// The walk through all accounts shares the database's cursor, so only one
// thread walks at a time.
std::mutex gWalkMutex;

bool FindIgnoringCase(const char* name, std::string& login, std::string& gecos)
{
    std::lock_guard<std::mutex> lock(gWalkMutex);
    std::vector<char> buffer(kFirstBufferSize);
    bool matched = false;
    setpwent();
    for (;;)
    {
        passwd entry{};
        passwd* found = nullptr;
        int status = getpwent_r(&entry, buffer.data(), buffer.size(), &found);
        if (status == ERANGE && buffer.size() < kLargestBufferSize)
        {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (status != 0 || found == nullptr)
            break;
        if (entry.pw_name != nullptr && EqualIgnoringASCIICase(entry.pw_name, name))
        {
            Take(entry, login, gecos);
            matched = true;
            break;
        }
    }
    endpwent();
    return matched;
}

} // namespace

bool PUNIXAccountDatabase::FindAccount(const char* name, std::string& login, std::string& gecos)
{
    if (name == nullptr || *name == '\0')
        return false;
    // The exact name goes first, so where both "list" and "LIST" exist, the one asked for wins. On
    // false, both outputs keep their old values.
    return FindExact(name, login, gecos) || FindIgnoringCase(name, login, gecos);
}
