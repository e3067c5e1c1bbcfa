// Saves the digest cache in a loop until it is killed: arguments are the
// cache file and a folder of files. Every round gives each file a new
// modification time and asks for its digest, which schedules a save at once.
// "saved" is printed once a save made after the first round is on disk.

#include "foundation/files/GPathName.h"
#include "foundation/startup/GBasicFramework.h"
#include "foundation/text/GString.h"
#include "server/digest/GCVCMD5HashTracker.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    GBasicFramework::Initialize();
    const std::string cache = argv[1];
    const std::string folder = argv[2];
    std::vector<std::string> files;
    if (DIR* dir = ::opendir(folder.c_str()))
    {
        while (const dirent* item = ::readdir(dir))
            if (item->d_name[0] != '.')
                files.push_back(folder + "/" + item->d_name);
        ::closedir(dir);
    }
    GCVCMD5HashTracker tracker(GPathName(GString::FromUTF8(cache.c_str())), true);
    tracker.SetWriteDelay(0);
    bool announced = false;
    // Every save replaces the file, so a new inode is a new save. The save
    // after the first one that ends after round 1 started after round 1, so
    // it holds every file.
    ino_t last = 0;
    int newSaves = -1;
    for (long round = 1;; ++round)
    {
        for (const std::string& file : files)
        {
            const timespec times[2] = {{round, 0}, {round, 0}};
            ::utimensat(AT_FDCWD, file.c_str(), times, 0);
            GBuffer digest;
            tracker.GetHash(GPathName(GString::FromUTF8(file.c_str())), digest);
        }
        struct stat status;
        const ino_t now = ::stat(cache.c_str(), &status) == 0 ? status.st_ino : 0;
        if (newSaves < 0)
            newSaves = 0;
        else if (now != 0 && now != last)
            ++newSaves;
        last = now;
        if (!announced && newSaves >= 2)
        {
            std::printf("saved\n");
            std::fflush(stdout);
            announced = true;
        }
    }
}
