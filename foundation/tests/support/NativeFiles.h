#pragma once

// Setting up and inspecting files with plain POSIX calls, beside the code
// under test, so that a test does not check the code with itself.

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

// Replaces the file's content; the folder must exist.
inline void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// The same, then gives the file the mode.
inline void WriteFile(const std::string& path, const std::string& content, mode_t mode)
{
    WriteFile(path, content);
    ::chmod(path.c_str(), mode);
}

// The whole file; empty when it cannot be read.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Whether anything (a link too) is at the path.
inline bool Exists(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

// The permission bits of the item itself (a link is not followed).
inline mode_t ModeOf(const std::string& path)
{
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0)
    {
        ADD_FAILURE() << "no item at " << path;
        return 0;
    }
    return status.st_mode & 07777;
}
