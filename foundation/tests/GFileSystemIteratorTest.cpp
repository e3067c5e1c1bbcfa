/*
 * Checks the walk over a folder tree: what it reports, what it enters, in which order, and that it
 * comes to an end. The tests build small trees below a temporary root and walk them with two bit
 * masks, the first for the items to report and the second for the folders to enter. The order of
 * items within a folder is not fixed, so most results are compared as sets, with a count beside
 * them where a repeated path matters.
 */
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/errors/GException.h"
#include "foundation/files/GFileSystemIterator.h"
#include "support/FilesTestSupport.h"

using namespace files_test;

namespace
{

class GFileSystemIteratorTest : public TempFolderTest
{
protected:
    // The reported paths relative to the root, in walk order.
    std::vector<std::string> Walk(const std::string& inFolder, int inReport, int inDescend)
    {
        std::vector<std::string> result;
        const GFileSystemIterator& end = GFileSystemIterator::GetEnd();
        // The end is tested before GetCurrent is used, because GetCurrent is null there. Cutting
        // mRoot.size() + 1 characters also takes the slash, so "<root>/t/a.txt" becomes "t/a.txt";
        // this relies on link targets lying below the root as well.
        for (GFileSystemIterator it(Path(inFolder), inReport, inDescend); it != end; ++it)
            result.push_back(it.GetCurrent()->GetNativeBytes().substr(mRoot.size() + 1));
        return result;
    }

    // Drops order and repeats, so a path reported twice shows only in the size of the list.
    static std::set<std::string> AsSet(const std::vector<std::string>& inList)
    {
        return std::set<std::string>(inList.begin(), inList.end());
    }

    // Holds one example for each mask bit: plain and hidden files, nested folders, a hidden folder
    // with a file, and a link to a folder outside t.
    void MakeTree()
    {
        WriteBytes(Native("t/a.txt"), "");
        WriteBytes(Native("t/b.txt"), "");
        WriteBytes(Native("t/.dot"), "");
        WriteBytes(Native("t/sub/c.txt"), "");
        WriteBytes(Native("t/sub/deep/d.txt"), "");
        WriteBytes(Native("t/.hid/e.txt"), "");
        WriteBytes(Native("elsewhere/f.txt"), "");
        ASSERT_EQ(::symlink(Native("elsewhere").c_str(), Native("t/link").c_str()), 0);
    }
};

TEST_F(GFileSystemIteratorTest, EmptyAndMissingFoldersEndAtOnce)
{
    ASSERT_EQ(::mkdir(Native("empty").c_str(), 0700), 0);
    // A mask of -1 has its bits all set, so nothing is filtered out and the walk ends only for
    // lack of items.
    GFileSystemIterator empty(Path("empty"), -1, -1);
    EXPECT_TRUE(empty == GFileSystemIterator::GetEnd());
    EXPECT_EQ(empty.GetCurrent(), nullptr);
    // A missing folder is no error: the iterator starts at the end, which a default-constructed
    // one equals.
    GFileSystemIterator missing(Path("missing"), -1, -1);
    EXPECT_TRUE(missing == GFileSystemIterator());
}

TEST_F(GFileSystemIteratorTest, MasksChooseWhatIsReportedAndEntered)
{
    // The results show the bits. In the first mask 1 reports files, 2 folders, 4 links, and 8 adds
    // hidden files to the files; in the second 2 enters folders, 4 linked folders and 8 hidden
    // ones. The two are independent: with 1 and 2 + 8, "t/.hid/e.txt" is reported while "t/.hid"
    // is not.
    MakeTree();
    EXPECT_EQ(AsSet(Walk("t", 1, 0)), (std::set<std::string>{"t/a.txt", "t/b.txt"}));
    EXPECT_EQ(AsSet(Walk("t", 3, 0)), (std::set<std::string>{"t/a.txt", "t/b.txt", "t/sub"}));
    EXPECT_EQ(AsSet(Walk("t", 1, 2)),
              (std::set<std::string>{"t/a.txt", "t/b.txt", "t/sub/c.txt", "t/sub/deep/d.txt"}));
    EXPECT_EQ(AsSet(Walk("t", 1 + 8, 2)),
              (std::set<std::string>{"t/a.txt", "t/b.txt", "t/.dot", "t/sub/c.txt", "t/sub/deep/d.txt"}));
    EXPECT_EQ(AsSet(Walk("t", 1, 2 + 8)), (std::set<std::string>{"t/a.txt", "t/b.txt", "t/sub/c.txt",
                                                                 "t/sub/deep/d.txt", "t/.hid/e.txt"}));
    EXPECT_EQ(AsSet(Walk("t", 4, 0)), (std::set<std::string>{"t/link"}));
    // Entering the link reports what it points to, not the link itself.
    EXPECT_EQ(AsSet(Walk("t", 1, 6)), (std::set<std::string>{"t/a.txt", "t/b.txt", "t/sub/c.txt",
                                                             "t/sub/deep/d.txt", "elsewhere/f.txt"}));
    const std::set<std::string> withFolders = AsSet(Walk("t", 3, 6));
    EXPECT_EQ(withFolders.count("elsewhere"), 1u);
    EXPECT_EQ(withFolders.count("t/link"), 0u);
}

TEST_F(GFileSystemIteratorTest, AFolderComesBeforeItsContents)
{
    MakeTree();
    const std::vector<std::string> walk = Walk("t", -1, 2);
    auto at = [&](const std::string& inName)
    {
        for (size_t i = 0; i < walk.size(); ++i)
            if (walk[i] == inName)
                return static_cast<int>(i);
        return -1;
    };
    // Needed before the comparisons, since -1 for a missing folder would count as coming before
    // its contents.
    ASSERT_GE(at("t/sub"), 0);
    EXPECT_LT(at("t/sub"), at("t/sub/c.txt"));
    EXPECT_LT(at("t/sub/deep"), at("t/sub/deep/d.txt"));
    // Depth first: the sub-folder's items follow it directly.
    EXPECT_EQ(at("t/sub") + 1, std::min(at("t/sub/c.txt"), at("t/sub/deep")));
}

TEST_F(GFileSystemIteratorTest, IteratorsCompareByPositionAndEnd)
{
    WriteBytes(Native("two/x"), "");
    WriteBytes(Native("two/y"), "");
    GFileSystemIterator first(Path("two"), -1, 0);
    GFileSystemIterator second(Path("two"), -1, 0);
    // The iterators are separate objects, so equality goes by the position reached and not by
    // identity.
    EXPECT_TRUE(first == second);
    ++second;
    EXPECT_FALSE(first == second);
    ++second;
    EXPECT_TRUE(second == GFileSystemIterator::GetEnd());
    ++first;
    ++first;
    EXPECT_TRUE(first == second);
    // The folder has two items, so this third step goes past the end and must stay there.
    ++first;
    EXPECT_TRUE(first == GFileSystemIterator::GetEnd());
}

TEST_F(GFileSystemIteratorTest, ItemsDeletedAfterListingDoNotDisturbTheWalk)
{
    for (int i = 0; i < 5; ++i)
        WriteBytes(Native("del/f" + std::to_string(i)), "");
    // Each file is deleted before the step to the next, so a count of 5 shows that stepping does
    // not need the item just left.
    int seen = 0;
    for (GFileSystemIterator it(Path("del"), 1, 0); it != GFileSystemIterator::GetEnd(); ++it)
    {
        ::unlink(it.GetCurrent()->GetNativeBytes().c_str());
        ++seen;
    }
    EXPECT_EQ(seen, 5);
}

TEST_F(GFileSystemIteratorTest, LinkCyclesAndLinkLoopsEndTheWalk)
{
    WriteBytes(Native("cyc/f.txt"), "");
    WriteBytes(Native("cyc/sub/g.txt"), "");
    ASSERT_EQ(::symlink(".", Native("cyc/self").c_str()), 0);
    ASSERT_EQ(::symlink("..", Native("cyc/sub/up").c_str()), 0);
    ASSERT_EQ(::symlink(Native("cyc").c_str(), Native("cyc/sub/root").c_str()), 0);
    // These two links name each other and so never resolve to an item.
    ASSERT_EQ(::symlink("l2", Native("cyc/l1").c_str()), 0);
    ASSERT_EQ(::symlink("l1", Native("cyc/l2").c_str()), 0);
    ASSERT_EQ(::symlink("nothing-here", Native("cyc/gone").c_str()), 0);

    // Every link is reported as itself; none leads back into the walk, and
    // the loop of links is passed over like the dangling one.
    EXPECT_EQ(AsSet(Walk("cyc", -1, -1)),
              (std::set<std::string>{"cyc/f.txt", "cyc/sub", "cyc/sub/g.txt", "cyc/self", "cyc/sub/up",
                                     "cyc/sub/root", "cyc/l1", "cyc/l2", "cyc/gone"}));
    const std::vector<std::string> files = Walk("cyc", 1, -1);
    // The set alone would hide a file reached a second time through one of the links.
    EXPECT_EQ(files.size(), 2u);
    EXPECT_EQ(AsSet(files), (std::set<std::string>{"cyc/f.txt", "cyc/sub/g.txt"}));
}

TEST_F(GFileSystemIteratorTest, ALinkBesideItsTargetIsNotACycle)
{
    // Not a cycle: the same folder reached twice through links beside each
    // other is walked each time.
    WriteBytes(Native("pair/real/x.txt"), "");
    ASSERT_EQ(::symlink("real", Native("pair/one").c_str()), 0);
    const std::vector<std::string> files = Walk("pair", 1, -1);
    // One path, reported twice: once through "real" and once through "one", whose items appear
    // under the target's path.
    EXPECT_EQ(AsSet(files), (std::set<std::string>{"pair/real/x.txt"}));
    EXPECT_EQ(files.size(), 2u);
}

TEST_F(GFileSystemIteratorTest, ARelativeFolderIsRefused)
{
    // The refusal comes from the constructor, before there is an iterator to step.
    EXPECT_THROW(GFileSystemIterator(GPathName("relative"), -1, 0), GException);
}

} // namespace
