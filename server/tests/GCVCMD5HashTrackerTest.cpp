/*
 * Checks how the digest tracker answers for files and what it keeps between runs. Small helpers
 * write files with a fixed modification time and compose cache blocks by hand, and answers come
 * back as hex text that can be compared with a freshly computed MD5. A stored digest is told from
 * a recomputed one by changing content behind the tracker's back or by planting a made-up digest
 * in the cache. Tests that examine a saved cache first let the tracker go out of scope or wait for
 * a child process to report its save. The unreadable-file test has to start as root, because its
 * child switches to another user.
 */
#include "server/digest/GCVCMD5HashTracker.h"

#include "foundation/io/GBin2TextStream.h"
#include "foundation/io/GMemoryInStream.h"
#include "foundation/tests/support/FoundationTest.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "foundation/text/GUTF8Encoding.h"
#include "server/digest/MD5.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace
{
// 2020-01-02 03:04:05 UTC and its PDF date text.
constexpr time_t kStamp = 1577934245;
// Agrees with kStamp to the second, so a cache block bearing this date counts as current for a
// file stamped with kStamp.
const char* const kStampText = "D:20200102030405Z";
// Thirty-two hex digits that belong to none of the test contents. A tracker that answers with them
// must have taken them from the cache file instead of hashing.
const char* const kFakeDigest = "00112233445566778899aabbccddeeff";

GPathName Path(const std::string& text)
{
    return GPathName(GString::FromUTF8(text.c_str()));
}

std::string Text(const GBuffer& buffer)
{
    // A null data pointer is swapped for an empty literal, so the string constructor gets a real
    // pointer. The explicit length keeps zero bytes inside the buffer.
    return std::string(buffer.GetData() == nullptr ? "" : buffer.GetData(), buffer.GetLength());
}

std::string Hex(const GBuffer& digest)
{
    static const char* const digits = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < digest.GetLength(); ++i)
    {
        // Without the cast a byte of 0x80 or more could be negative where char is signed, and the
        // shift would give a negative index. Byte 0xAB gives digits[10] and digits[11], so "ab".
        const unsigned char c = static_cast<unsigned char>(digest.GetData()[i]);
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string Md5Hex(const std::string& content)
{
    // Works from the string in memory, not from a file, so a test can still name the digest of
    // content that has since been overwritten.
    return Text(MD5DigestHex(GBuffer(content.data(), static_cast<int>(content.size()))));
}

void WriteFile(const std::string& path, const std::string& content)
{
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before a caller stamps or hashes it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sets access and modification time together. A failing assertion leaves this helper but not the
// calling test, which runs on with the failure recorded.
void SetTime(const std::string& path, time_t seconds, long nanoseconds = 0)
{
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, 0));
}

timespec GetTime(const std::string& path)
{
    struct stat status;
    // EXPECT is needed here: the fatal ASSERT form returns without a value, which a function
    // returning timespec cannot do.
    EXPECT_EQ(0, ::stat(path.c_str(), &status));
    return status.st_mtim;
}

// Composes one cache block. The texts go in unescaped, so they must hold no quote or line break of
// their own. An empty hash still gives a Hash line with an empty value, while withHash = false
// drops the line, which the loading table uses as a malformed block.
std::string Block(const std::string& path, const std::string& date, const std::string& valid,
                  const std::string& hash, bool withHash = true)
{
    std::string text = "#BEGINDICT\n\"Path\" \"" + path + "\"\n\"ModificationDate\" \"" + date +
                       "\"\n\"Valid\" \"" + valid + "\"\n";
    if (withHash)
        text += "\"Hash\" \"" + hash + "\"\n";
    return text + "#ENDDICT\n";
}

// The digest the tracker hands out, as hex; "false" when it refuses.
std::string Ask(GCVCMD5HashTracker& tracker, const std::string& path)
{
    GBuffer digest;
    if (!tracker.GetHash(Path(path), digest))
        return "false";
    // An MD5 digest is 16 raw bytes, which Hex turns into the 32 digits that the cache file and
    // Md5Hex use.
    EXPECT_EQ(16, digest.GetLength());
    return Hex(digest);
}

class GCVCMD5HashTrackerTest : public FoundationTest
{
protected:
    // Gives a name without creating the file, which appears when a test writes it or a tracker
    // saves to it.
    std::string Cache() const { return mScratch / "QuarlexCorvane_1.md5cache"; }
    // A file of the scratch folder with the fixed time stamp.
    std::string MakeFile(const std::string& name, const std::string& content)
    {
        const std::string path = mScratch / name;
        WriteFile(path, content);
        // The stamp has to follow the write, since writing moves the modification time to the
        // present.
        SetTime(path, kStamp);
        return path;
    }

    ScratchFolder mScratch;
};

// Cache files written by hand: which blocks does a new tracker take? A file
// whose block was loaded answers with the block's digest, otherwise with its
// real one.
TEST_F(GCVCMD5HashTrackerTest, LoadsBlocksUpToTheFirstMalformedOne)
{
    // One cache text and the answers expected after loading it. The expectations are code words
    // that the loop below translates: "fake" for kFakeDigest, "real" for the MD5 of the file's
    // content, "false" for a refusal. The builder is a plain function pointer, so the lambdas in
    // the table cannot capture anything.
    struct Row
    {
        const char* name;
        // Builds the cache text from the three file paths a, b, c.
        std::string (*cache)(const std::string&, const std::string&, const std::string&);
        const char* expectA;
        const char* expectB;
        const char* expectC;
    };
    const Row rows[] = {
        {"third block without Hash",
         [](const std::string& a, const std::string& b, const std::string& c)
         {
             // The blocks ahead of the malformed one stay loaded, so a and b still answer from the
             // cache.
             return Block(a, kStampText, "true", kFakeDigest) + Block(b, kStampText, "true", kFakeDigest) +
                    Block(c, kStampText, "true", "", false);
         },
         "fake", "fake", "real"},
        {"a path twice: the first block wins",
         [](const std::string& a, const std::string&, const std::string&)
         {
             // The two digests differ, so the answer shows which block was taken.
             return Block(a, kStampText, "true", kFakeDigest) +
                    Block(a, kStampText, "true", "ffeeddccbbaa99887766554433221100");
         },
         "fake", "real", "real"},
        {"Valid in upper case ends the loading",
         [](const std::string& a, const std::string& b, const std::string& c)
         {
             // The block for c is well formed, yet c is expected to be hashed: loading stops at
             // the bad block and does not skip over it.
             return Block(a, kStampText, "true", kFakeDigest) + Block(b, kStampText, "TRUE", kFakeDigest) +
                    Block(c, kStampText, "true", kFakeDigest);
         },
         "fake", "real", "real"},
        {"a valid digest of 31 digits ends the loading",
         [](const std::string& a, const std::string& b, const std::string&)
         {
             // substr(1) drops the first of the 32 digits.
             return Block(a, kStampText, "true", kFakeDigest) +
                    Block(b, kStampText, "true", std::string(kFakeDigest).substr(1));
         },
         "fake", "real", "real"},
        {"a relative path ends the loading",
         [](const std::string& a, const std::string& b, const std::string&)
         {
             // The bad block comes first here, so the good ones for a and b are never reached.
             return Block("relative/x.val", kStampText, "true", kFakeDigest) +
                    Block(a, kStampText, "true", kFakeDigest) + Block(b, kStampText, "true", kFakeDigest);
         },
         "real", "real", "real"},
        {"a date that is no PDF date ends the loading",
         [](const std::string& a, const std::string& b, const std::string&)
         { return Block(a, kStampText, "true", kFakeDigest) + Block(b, "yesterday", "true", kFakeDigest); },
         "fake", "real", "real"},
        {"upper-case digits read like lower case; CR line ends are read",
         [](const std::string& a, const std::string& b, const std::string&)
         {
             // The expected answer is still kFakeDigest in lower case, because Hex prints the
             // digest bytes in lower case however the cache spelled them.
             std::string text = Block(a, kStampText, "true", "00112233445566778899AABBCCDDEEFF") +
                                Block(b, kStampText, "true", kFakeDigest);
             // Every line feed is replaced, so the loader sees lone CR line ends and no CR LF
             // pairs.
             for (char& ch : text)
                 if (ch == '\n')
                     ch = '\r';
             return text;
         },
         "fake", "fake", "real"},
        {"a stale date is hashed again",
         [](const std::string& a, const std::string&, const std::string&)
         { return Block(a, "D:20200102030406Z", "true", kFakeDigest); },
         "real", "real", "real"},
        {"Valid false is remembered while the date holds",
         [](const std::string& a, const std::string&, const std::string&)
         { return Block(a, kStampText, "false", ""); },
         "false", "real", "real"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ScratchFolder folder;
        const std::string a = folder / "a.val";
        const std::string b = folder / "b.val";
        const std::string c = folder / "c.val";
        for (const std::string& path : {a, b, c})
        {
            // The path is part of the content, so the three real digests differ and an answer for
            // the wrong file would show.
            WriteFile(path, "content of " + path);
            SetTime(path, kStamp);
        }
        const std::string cache = folder / "cache";
        WriteFile(cache, row.cache(a, b, c));
        // The cache has to be complete on disk before the tracker is built on it. With false as
        // second argument, destruction does not save pending changes.
        GCVCMD5HashTracker tracker(Path(cache), false);
        const std::string expect[] = {row.expectA, row.expectB, row.expectC};
        const std::string files[] = {a, b, c};
        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(files[i]);
            const std::string wanted = expect[i] == std::string("fake")   ? kFakeDigest
                                       : expect[i] == std::string("real") ? Md5Hex("content of " + files[i])
                                                                          : "false";
            EXPECT_EQ(wanted, Ask(tracker, files[i]));
        }
    }
}

TEST_F(GCVCMD5HashTrackerTest, PathsThatDifferOnlyInCaseAreTwoEntries)
{
    // Relies on a case-sensitive file system; otherwise the second call would overwrite the first
    // file.
    const std::string lower = MakeFile("preset.val", "lower");
    const std::string upper = MakeFile("PRESET.val", "upper");
    WriteFile(Cache(), Block(lower, kStampText, "true", kFakeDigest) +
                           Block(upper, kStampText, "true", "ffeeddccbbaa99887766554433221100"));
    GCVCMD5HashTracker tracker(Path(Cache()), false);
    EXPECT_EQ(kFakeDigest, Ask(tracker, lower));
    EXPECT_EQ("ffeeddccbbaa99887766554433221100", Ask(tracker, upper));
}

TEST_F(GCVCMD5HashTrackerTest, WithoutCachePathDigestsAreReusedInMemoryWhileTheFileIsUnchanged)
{
    const std::string file = MakeFile("a.val", "first");
    // With an empty cache path there is no file to save to, even though the flag asks for saving.
    GCVCMD5HashTracker tracker(GPathName(), true);
    tracker.SetWriteDelay(0);
    EXPECT_EQ(Md5Hex("first"), Ask(tracker, file));

    // Same size and the same time restored: the stored digest is reused.
    const timespec before = GetTime(file);
    // "other" has five characters like "first", so neither size nor time gives the new content
    // away.
    WriteFile(file, "other");
    SetTime(file, before.tv_sec, before.tv_nsec);
    EXPECT_EQ(Md5Hex("first"), Ask(tracker, file));

    // Rewritten within the same second: the nanoseconds tell.
    SetTime(file, before.tv_sec, before.tv_nsec + 1);
    EXPECT_EQ(Md5Hex("other"), Ask(tracker, file));

    // Another size under the same time is a change too.
    const timespec now = GetTime(file);
    WriteFile(file, "longer content");
    SetTime(file, now.tv_sec, now.tv_nsec);
    EXPECT_EQ(Md5Hex("longer content"), Ask(tracker, file));

    SetTime(file, kStamp + 100);
    WriteFile(file, "third");
    EXPECT_EQ(Md5Hex("third"), Ask(tracker, file));

    // Removing an empty path must leave the tracker able to answer for the real file afterwards.
    tracker.Remove(GPathName());
    EXPECT_EQ(Md5Hex("third"), Ask(tracker, file));
    // Nothing but the file itself in the folder.
    struct stat status;
    EXPECT_NE(0, ::stat(Cache().c_str(), &status));
}

TEST_F(GCVCMD5HashTrackerTest, SavedFileIsPrivateWithLineFeedsAndANewTrackerReusesIt)
{
    const std::string file = MakeFile("a.val", "saved content");
    const std::string gone = MakeFile("gone.val", "soon deleted");
    {
        // The inner scope ends the tracker's life before the cache is read below.
        GCVCMD5HashTracker tracker(Path(Cache()), true);
        tracker.SetWriteDelay(0);
        EXPECT_EQ(Md5Hex("saved content"), Ask(tracker, file));
        EXPECT_EQ(Md5Hex("soon deleted"), Ask(tracker, gone));
        // The digest of this file is already held when it disappears. The next request must
        // refuse, and the path must be missing from the saved text checked further down.
        ASSERT_EQ(0, ::unlink(gone.c_str()));
        EXPECT_EQ("false", Ask(tracker, gone));
    }
    struct stat status;
    ASSERT_EQ(0, ::stat(Cache().c_str(), &status));
    // The mask drops the file type and keeps the permission bits with set-ID and sticky bits, so
    // none of those may be set either.
    EXPECT_EQ(0600u, status.st_mode & 07777);
    const std::string text = ReadFile(Cache());
    EXPECT_EQ(std::string::npos, text.find('\r'));
    EXPECT_EQ(std::string::npos, text.find(gone));
    EXPECT_EQ(0u, text.find("#BEGINDICT\n"));
    for (const std::string& line :
         {"\"Path\" \"" + file + "\"\n", std::string("\"ModificationDate\" \"") + kStampText + "\"\n",
          std::string("\"Valid\" \"true\"\n"), "\"Hash\" \"" + Md5Hex("saved content") + "\"\n"})
        EXPECT_NE(std::string::npos, text.find(line)) << line << text;
    // "#ENDDICT\n" is 9 characters long, so its last occurrence must start at size - 9: nothing
    // follows the final block.
    EXPECT_EQ(text.size() - 9, text.rfind("#ENDDICT\n"));

    // Same size and second: a restarted tracker answers from the file without
    // reading the changed content.
    WriteFile(file, "other content");
    SetTime(file, kStamp);
    GCVCMD5HashTracker again(Path(Cache()), false);
    EXPECT_EQ(Md5Hex("saved content"), Ask(again, file));
}

TEST_F(GCVCMD5HashTrackerTest, DestructionSavesAPendingChangeOnlyWithTheFlag)
{
    for (bool flag : {true, false})
    {
        SCOPED_TRACE(flag);
        ScratchFolder folder;
        const std::string file = folder / "a.val";
        WriteFile(file, "content");
        const std::string cache = folder / "cache";
        {
            GCVCMD5HashTracker tracker(Path(cache), flag);
            // The delay is far longer than this scope lives, so a cache file found afterwards must
            // come from the destructor. Without the flag none may exist.
            tracker.SetWriteDelay(300);
            EXPECT_EQ(Md5Hex("content"), Ask(tracker, file));
        }
        struct stat status;
        EXPECT_EQ(flag, ::stat(cache.c_str(), &status) == 0);
    }
}

TEST_F(GCVCMD5HashTrackerTest, UnreadableFileStaysFalseAcrossARestart)
{
    const std::string file = MakeFile("locked.val", "secret");
    // Mode 0 denies reading to the child's user; the open folder mode on the next line lets that
    // same user create the cache file there.
    ASSERT_EQ(0, ::chmod(file.c_str(), 0));
    ASSERT_EQ(0, ::chmod(mScratch.Path().c_str(), 0777));
    // Root reads anything: the tracker runs as the user nobody in a child.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups. Exit code 3 keeps a failed switch apart from the 1 that reports a digest.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        bool answered = false;
        {
            // Destroyed before the child ends, so that the save happens.
            GCVCMD5HashTracker tracker(Path(Cache()), true);
            tracker.SetWriteDelay(0);
            GBuffer digest;
            answered = tracker.GetHash(Path(file), digest);
            // The call stands left of the ||, so it runs whatever the first answer was. Both
            // requests must be refused for the child to exit with 0.
            answered = tracker.GetHash(Path(file), digest) || answered;
        }
        ::_exit(answered ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(0, WEXITSTATUS(status));
    const std::string text = ReadFile(Cache());
    EXPECT_NE(std::string::npos, text.find("\"Valid\" \"false\"")) << text;
    EXPECT_NE(std::string::npos, text.find("\"Hash\" \"\"")) << text;

    // Read as root now, yet the remembered answer holds while the date does.
    GCVCMD5HashTracker tracker(Path(Cache()), false);
    EXPECT_EQ("false", Ask(tracker, file));
    // One second more no longer matches the saved date, so the file is read again, and root can
    // read it.
    SetTime(file, kStamp + 1);
    EXPECT_EQ(Md5Hex("secret"), Ask(tracker, file));
}

TEST_F(GCVCMD5HashTrackerTest, FifosFoldersAndBadPathsAreNotHashed)
{
    const std::string fifo = mScratch / "pipe.val";
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here; a
    // tracker that simply opened it would hang.
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    GCVCMD5HashTracker tracker(GPathName(), false);
    EXPECT_EQ("false", Ask(tracker, fifo));
    EXPECT_EQ("false", Ask(tracker, mScratch.Path()));
    EXPECT_EQ("false", Ask(tracker, mScratch / "missing.val"));
    EXPECT_EQ("false", Ask(tracker, "relative.val"));
    // Starts with known content to show that a refused request leaves the caller's buffer alone.
    GBuffer digest("untouched");
    EXPECT_FALSE(tracker.GetHash(GPathName(), digest));
    EXPECT_EQ("untouched", Text(digest));
}

TEST_F(GCVCMD5HashTrackerTest, AKilledSaverAlwaysLeavesACompleteFile)
{
    const std::string files = mScratch / "files";
    ASSERT_EQ(0, ::mkdir(files.c_str(), 0700));
    for (int i = 0; i < 40; ++i)
        WriteFile(files + "/f" + std::to_string(i) + ".val", std::string(100 + i, 'x'));
    // The rounds share one cache path, so from the second round on the child starts with the file
    // that the killed one left behind.
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE(round);
        {
            ChildProcess child({QC_TEST_DIGEST_SAVER_PROGRAM, Cache(), files});
            ASSERT_TRUE(child.IsStarted());
            ASSERT_TRUE(child.WaitForLine("saved", 60s));
            // SIGKILL cannot be caught, so no destructor runs in the child and the file stays as
            // the last write left it.
            ASSERT_EQ(0, ::kill(child.GetPid(), SIGKILL));
            int status = 0;
            ASSERT_TRUE(child.WaitForExit(30s, status));
        }
        const std::string text = ReadFile(Cache());
        // The raw bytes are read through the cache parser itself. Because it stops at the first
        // malformed block, a file cut short would give fewer than 40 entries.
        GBuffer bytes(text.data(), static_cast<int>(text.size()));
        GMemoryInStream memory(bytes);
        GBin2TextStream reader(memory, GUTF8Encoding::GetInstance());
        std::unordered_map<std::string, std::shared_ptr<GCVCMD5HashTracker::CacheEntry>> table;
        GCVCMD5HashTracker::ReadCacheBlocks(reader, table);
        EXPECT_EQ(40u, table.size());
        for (const auto& [key, entry] : table)
            EXPECT_TRUE(entry->valid) << key;
    }
}
} // namespace
