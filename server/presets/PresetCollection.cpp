/*
 * Works out which groups a user belongs to and gathers the preset files of those groups' folders,
 * each with its digest and confined to its folder. MembershipEvaluator answers the group questions
 * from the settings manager or from a snapshot; the database paths of the accepted groups are
 * merged, sorted and walked one after another by FolderWalk, which appends to one shared result
 * table. The restriction queries rest on the same memberships. GCVTMembershipIndex stands beside
 * this: for group tables before and after a change it reduces a user name to a signature of the
 * user lists naming it.
 */
#include "server/presets/PresetCollection.h"

#include "foundation/errors/GException.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GFileType.h"
#include "foundation/platform/linux/PLinuxFolderTrail.h"
#include "foundation/system/GDumpStream.h"
#include "foundation/text/GStdStringBridge.h"
#include "foundation/text/GUTF8Encoding.h"
#include "server/digest/GCVCFileFacts.h"
#include "server/digest/GCVCMD5HashTracker.h"
#include "server/presets/PresetFolderContainment.h"
#include "server/presets/PresetFolderListing.h"
#include "server/settings/GCVTSettingsManager.h"
#include "server/sync/GCVCCommonLayer.h"
#include "server/sync/SyncFileTypes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{
GCVCMD5HashTracker& Tracker()
{
    // Without a tracker nothing can be hashed, so the exception ends the walk that asked instead
    // of leaving files without digests.
    GCVCMD5HashTracker* tracker = GCVCCommonLayer::GetMD5HashTracker();
    if (tracker == nullptr)
        throw GSimpleException(GMessageID::kGeneralException);
    return *tracker;
}

// The group record, or an empty one when it cannot be read (logged).
GCVTGroupInfo ReadGroup(GCVTSettingsManager& settings, const GString& groupId)
{
    GCVTGroupInfo group{GString()};
    try
    {
        settings.GetGroupInfo(groupId, group);
    }
    catch (const GException& e)
    {
        LogException(e);
        // Replaced whole, so nothing that a failed read may have left in the record is used.
        group = GCVTGroupInfo(GString());
    }
    return group;
}

bool MatchesAny(const GTable<GCVASUser>& users, const GString& user)
{
    for (const GCVASUser& entry : users)
        if (entry.Matches(user))
            return true;
    return false;
}

void LogSkipped(const GPathName& item, const char* reason)
{
    GDump::gDump << GDump::TimeStamp << " Preset collection - skipped "
                 << ToReadableUTF8(item.GetNativePath()) << ": " << reason << std::endl;
}

// The native bytes of the item of the folder.
std::string JoinNative(const std::string& folder, const std::string& name)
{
    // The root folder already ends in a slash: "/" and "a" give "/a", not "//a".
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// One walk of one preset folder, on the paths' native bytes. The folder is
// resolved once; an item that is no link lies where its listed folder
// resolved to, so only links are resolved one by one.
class FolderWalk
{
public:
    FolderWalk(const GPathName& folder, const GTable<GFileType*>& kinds, GTable<GCVCPresetFile>& result)
        : mFolder(folder), mResult(result)
    {
        // Extensions are turned into native bytes once, so that KindOf can compare them with
        // listed names without converting each name.
        for (GFileType* kind : kinds)
            if (kind != nullptr)
                mKinds.push_back({kind, GPathName(kind->GetExtensionRef()).GetNativeBytes()});
        // The result may hold files of folders walked earlier. Their relative paths are noted, so
        // the first folder to supply a path keeps it.
        for (const GCVCPresetFile& present : mResult)
            mTaken.insert(present.mRelativePath.GetNativeBytes());
    }

    void Run()
    {
        GFileSystem::CheckPath(mFolder);
        // Resolved before anything is listed, because IsInside measures each item against this
        // place. When it fails the walk still runs, but IsInside refuses each item and the result
        // stays as it was.
        mFolderResolved = ResolvePresetPath(mFolder, mResolvedFolder);
        mNativeFolder = mFolder.GetNativeBytes();
        const std::string& native = mNativeFolder;
        GCVCFileFacts facts;
        if (!GCVCFileFacts::ReadNative(native, facts))
            return;
        if (facts.mKind != GCVCFileFacts::kFolder)
        {
            // The folder names a file: its name is its relative path.
            mFolderIsFile = true;
            // Without a slash rfind gives npos, and npos + 1 is 0, so the whole text is taken as
            // the name.
            const std::string name = native.substr(native.rfind('/') + 1);
            // The empty parent makes IsInside resolve the file itself, as there is no listed
            // folder to derive its place from.
            AddFile(native, name, name, std::string(), facts);
            return;
        }
        Walk(mFolder, native, mResolvedFolder, std::string());
    }

private:
    // resolved: where the folder leads, empty when not known; relative: its
    // native path below the preset folder.
    void Walk(const GPathName& folder, const std::string& native, const std::string& resolved,
              const std::string& relative)
    {
        // The trail holds the folders from the preset folder down to this one. The Pop at the end
        // takes this folder off again before its siblings are walked, so the test below concerns
        // ancestors only.
        mTrail.Push(folder);
        std::vector<PresetFolderItem> items;
        ListPresetFolder(native, items);
        for (const PresetFolderItem& item : items)
        {
            const std::string itemNative = JoinNative(native, item.mName);
            // An item "c.val" in the subfolder "a" becomes "a/c.val"; directly in the preset
            // folder it stays "c.val".
            const std::string itemRelative = relative.empty() ? item.mName : relative + "/" + item.mName;
            if (item.mFacts.mKind != GCVCFileFacts::kFolder)
            {
                AddFile(itemNative, item.mName, itemRelative, resolved, item.mFacts);
                continue;
            }
            // A link may lead out of the preset folder, or back up the walk.
            std::string resolvedItem;
            if (!IsInside(itemNative, item.mName, resolved, item.mFacts, resolvedItem))
            {
                LogSkipped(itemNative, "outside the preset folder");
                continue;
            }
            const GPathName subfolder = GPathName::FromNativeBytes(itemNative);
            if (mTrail.Contains(subfolder))
            {
                LogSkipped(itemNative, "folder already on the walk");
                continue;
            }
            // The subfolder's resolved place goes down with it, so that its plain items can be
            // placed by joining names alone.
            Walk(subfolder, itemNative, resolvedItem, itemRelative);
        }
        mTrail.Pop();
    }

    // Whether the item of a folder that resolved to resolvedParent (empty
    // when not known) lies inside the preset folder, and where it leads.
    bool IsInside(const std::string& native, const std::string& name, const std::string& resolvedParent,
                  const GCVCFileFacts& facts, std::string& outResolved) const
    {
        // Nothing can be shown to lie inside a folder that did not resolve.
        if (!mFolderResolved)
            return false;
        // For a link "a" leading to "/p/b", the link is resolved here, while the plain file "a/c"
        // is then placed at "/p/b/c" without being resolved itself.
        if (facts.mIsLink || resolvedParent.empty())
        {
            if (!ResolvePresetPath(GPathName::FromNativeBytes(native), outResolved))
                return false;
        }
        else
        {
            outResolved = JoinNative(resolvedParent, name);
        }
        return IsInsideResolvedFolder(outResolved, mResolvedFolder);
    }

    // The kind of the name's extension, compared exactly: "A.VAL" is no
    // action list here. A name without a dot after its first character has
    // no extension.
    GFileType* KindOf(const std::string& name) const
    {
        // For "a.val" the length is 3 and "val" is compared. For ".val", "a." and "a" it is 0,
        // which matches only a kind whose own extension is empty.
        const size_t dot = name.rfind('.');
        const bool hasExtension = dot != std::string::npos && dot != 0 && dot + 1 != name.size();
        const size_t length = hasExtension ? name.size() - dot - 1 : 0;
        GFileType* kind = nullptr;
        // The loop does not stop at the first hit: of two kinds with the same extension the later
        // one is used.
        for (const Kind& known : mKinds)
            if (known.mExtension.size() == length &&
                name.compare(name.size() - length, length, known.mExtension) == 0)
                kind = known.mKind;
        return kind;
    }

    // The tests run from cheap to costly: the name, the facts, the place, the duplicates, and
    // hashing last. A file of no wanted kind is dropped without a log line, as preset folders may
    // hold other files; the refusals for type or place are logged.
    void AddFile(const std::string& native, const std::string& name, const std::string& relative,
                 const std::string& resolvedParent, const GCVCFileFacts& facts)
    {
        GFileType* kind = KindOf(name);
        if (kind == nullptr)
            return;
        // FIFOs and devices are never read: they could block the tracker.
        if (facts.mKind != GCVCFileFacts::kRegularFile)
        {
            LogSkipped(native, "not a regular file");
            return;
        }
        std::string resolved;
        if (!IsInside(native, name, resolvedParent, facts, resolved))
        {
            LogSkipped(native, "outside the preset folder");
            return;
        }
        // Within the walk each relative path comes once: names are listed
        // once per folder.
        if (!mTaken.empty() && mTaken.count(relative) != 0)
            return;
        GCVCPresetFile entry;
        entry.mPath = GPathName::FromNativeBytes(native);
        // Hashed from the file opened beneath the folder, as it is served:
        // a link swapped in after the checks above cannot lend its digest.
        // Called only when the cached digest does not fit the facts.
        const GCVCMD5HashTracker::ContentReader read =
            [this, &relative](const std::function<void(const char*, size_t)>& sink)
        { return ReadInsidePresetFolder(mNativeFolder, mFolderIsFile ? std::string() : relative, sink); };
        // When no digest is obtained the file is left out of the result. The reader refers to
        // relative and to this walk, so it must not be kept beyond the call.
        if (!Tracker().GetHash(entry.mPath, native, facts, read, entry.mDigest))
            return;
        entry.mFileType = kind;
        entry.mRelativePath = GPathName::FromNativeBytes(relative);
        mResult.Append(std::move(entry));
    }

    // This member hides the free function of the same name, hence the leading :: in the call.
    static void LogSkipped(const std::string& native, const char* reason)
    {
        ::LogSkipped(GPathName::FromNativeBytes(native), reason);
    }

    struct Kind
    {
        GFileType* mKind;
        std::string mExtension; // native bytes
    };

    GPathName mFolder;
    std::string mNativeFolder;
    // The folder names a file, read as the folder itself.
    bool mFolderIsFile = false;
    // The caller's table, appended to as files are found; those added before an exception stay in
    // it.
    GTable<GCVCPresetFile>& mResult;
    std::vector<Kind> mKinds;
    PLinuxFolderTrail mTrail;
    // Has a meaning only when mFolderResolved is true, which IsInside tests first.
    std::string mResolvedFolder;
    bool mFolderResolved = false;
    // The relative paths in the result before the walk (native bytes).
    std::unordered_set<std::string> mTaken;
};
} // namespace

namespace
{
// One user's membership in the groups, for one request. The evaluation
// keeps its own stack, so a long chain of groups cannot exhaust the
// thread's. Each group record is read once. An answer that never met a
// group on the evaluation path holds wherever the group is reached, so it
// is kept for the whole request; only answers that met a loop depend on the
// path, and those are kept per top-level question and anchor, so even a
// graph full of loops costs each group at most once per anchor.
class MembershipEvaluator
{
public:
    // The settings manager's groups are read.
    MembershipEvaluator(GCVTSettingsManager& settings, const GString& user)
        : mUser(user), mSettings(&settings)
    {
    }
    // Only a pointer to the snapshot is kept, so the snapshot must outlive the evaluator.
    MembershipEvaluator(const GString& user, const GCVTGroupSnapshot& snapshot)
        : mUser(user), mSnapshot(&snapshot)
    {
    }

    // Returns one of the membership codes. The groups of outerPath are marked as if their
    // evaluation were under way, so that reaching one ends the question there: as the reached
    // anchor when it is the anchor, otherwise without an answer.
    int Evaluate(const GString& groupId, const GTable<GString>& outerPath, const GString& anchor)
    {
        std::vector<int> outer;
        for (const GString& id : outerPath)
        {
            const int node = IndexOf(id);
            // Only marks set here are recorded, so an id listed twice is marked and cleared once.
            if (!mNodes[node].mOnPath)
            {
                mNodes[node].mOnPath = true;
                outer.push_back(node);
            }
        }
        const int result = Run(IndexOf(groupId), anchor.IsEmpty() ? kNoAnchor : IndexOf(anchor));
        for (int node : outer)
            mNodes[node].mOnPath = false;
        // These answers leaned on the path just unmarked; kept on, they could be wrong for the
        // next question.
        mLoopAnswers.clear();
        return result;
    }

    bool IsMember(const GString& groupId)
    {
        // Having no answer, as for a group that cannot be read, counts as not being a member.
        return Evaluate(groupId, GTable<GString>(), GString()) == kMembershipMember;
    }

private:
    // No node has this index, so with it no group is ever taken for the anchor.
    static constexpr int kNoAnchor = -1;
    // Must differ from each membership code, as it marks an answer not yet found.
    static constexpr int kUnknown = -1;

    // What is known of one group. Other groups are referred to by their index in mNodes, not by
    // pointer, because the vector moves its elements when it grows.
    struct Node
    {
        GString mId;
        bool mLoaded = false;
        bool mReadable = false;
        bool mEverybody = false;
        bool mUserExcluded = false;
        bool mUserIncluded = false;
        std::vector<int> mExcludes;
        std::vector<int> mIncludes;
        bool mOnPath = false;
        int mAnswer = kUnknown; // an answer that holds on every path
    };

    struct Answer
    {
        int mResult;
        // The result leaned on a group still being evaluated, so it cannot be kept for other
        // paths.
        bool mMetLoop;
    };

    // Stands in for one recursive call. mNext is the place in the list that mIncluding selects,
    // and starts again at 0 when the frame passes from the excluded to the included groups.
    struct Frame
    {
        int mNode;
        // Handed on to the included groups; excluded groups get this frame's own node as their
        // anchor instead.
        int mAnchor;
        bool mIncluding; // past the excluded groups
        size_t mNext;
        bool mMetLoop;
    };

    // Gives an id the same index for the evaluator's whole life, adding a node that is not loaded
    // yet when the id is new. That may move mNodes, so no reference to a Node may be used after a
    // call.
    int IndexOf(const GString& id)
    {
        if (const int* found = mIndex.FindValue(id))
            return *found;
        const int node = static_cast<int>(mNodes.size());
        mNodes.push_back(Node{});
        mNodes.back().mId = id;
        mIndex.Set(id, node);
        return node;
    }

    void Load(int node)
    {
        if (mNodes[node].mLoaded)
            return;
        // Set before the reading, so a group whose reading fails is not tried again; it stays
        // unreadable.
        mNodes[node].mLoaded = true;
        GCVTGroupInfo group{GString()};
        if (mSnapshot != nullptr)
        {
            LoadFromSnapshot(node);
            return;
        }
        {
            try
            {
                mSettings->GetGroupInfo(mNodes[node].mId, group);
            }
            catch (const GException& e)
            {
                LogException(e);
                return;
            }
        }
        std::vector<int> excludes;
        for (const GString& id : group.GetExcludeGroups())
            excludes.push_back(IndexOf(id));
        std::vector<int> includes;
        for (const GString& id : group.GetIncludeGroups())
            includes.push_back(IndexOf(id));
        // Taken only now: the IndexOf calls above may have moved the nodes.
        Node& loaded = mNodes[node];
        loaded.mReadable = true;
        loaded.mEverybody = group.GetIncludeOption() == GCVTGroupInfo::kIncludeEverybody;
        loaded.mUserExcluded = MatchesAny(group.GetExcludeUsers(), mUser);
        loaded.mUserIncluded = MatchesAny(group.GetIncludeUsers(), mUser);
        loaded.mExcludes = std::move(excludes);
        loaded.mIncludes = std::move(includes);
    }

    void LoadFromSnapshot(int node)
    {
        // A copy, since IndexOf may move the node holding the original while the id is still
        // needed further down.
        const GString id = mNodes[node].mId;
        const GCVTGroupInfo* group = mSnapshot->GetGroups().FindValue(id);
        // A group absent from the snapshot stays unreadable, just like one the settings manager
        // fails to read.
        if (group == nullptr)
            return;
        std::vector<int> excludes;
        for (const GString& excluded : group->GetExcludeGroups())
            excludes.push_back(IndexOf(excluded));
        std::vector<int> includes;
        for (const GString& included : group->GetIncludeGroups())
            includes.push_back(IndexOf(included));
        Node& loaded = mNodes[node];
        loaded.mReadable = true;
        loaded.mEverybody = group->GetIncludeOption() == GCVTGroupInfo::kIncludeEverybody;
        loaded.mUserExcluded = mSnapshot->Excludes(id, mUser);
        loaded.mUserIncluded = mSnapshot->Includes(id, mUser);
        loaded.mExcludes = std::move(excludes);
        loaded.mIncludes = std::move(includes);
    }

    // The node fills the upper 32 bits and the anchor the lower: node 3 with anchor 5 gives
    // 0x0000000300000005. Without the cast to 32 bits the anchor -1 would spread its ones over the
    // node's half.
    static uint64_t LoopKey(int node, int anchor)
    {
        return (static_cast<uint64_t>(static_cast<uint32_t>(node)) << 32) | static_cast<uint32_t>(anchor);
    }

    // The answer when it is known without walking the group's lists;
    // otherwise the group's frame is pushed and false returned.
    bool Enter(int node, int anchor, Answer& outAnswer)
    {
        Node& entered = mNodes[node];
        // The group's own answer is still being worked out, and entering it again would go round
        // without end. This test comes first, as such a group has no stored answer to find.
        if (entered.mOnPath)
        {
            outAnswer = {node == anchor ? kMembershipAnchorReached : kMembershipNoAnswer, true};
            return true;
        }
        if (entered.mAnswer != kUnknown)
        {
            outAnswer = {entered.mAnswer, false};
            return true;
        }
        const auto loop = mLoopAnswers.find(LoopKey(node, anchor));
        if (loop != mLoopAnswers.end())
        {
            // Still marked as having met a loop, so that the asking group's result is not kept for
            // all paths either.
            outAnswer = {loop->second, true};
            return true;
        }
        Load(node);
        // Fetched anew, because Load may have grown mNodes and left the earlier reference
        // dangling.
        Node& group = mNodes[node];
        // An excluded user is out whatever the other lists say. Neither case depends on the path,
        // so both answers are kept for the whole request.
        if (!group.mReadable || group.mUserExcluded)
        {
            group.mAnswer = group.mReadable ? kMembershipNotMember : kMembershipNoAnswer;
            outAnswer = {group.mAnswer, false};
            return true;
        }
        group.mOnPath = true;
        mStack.push_back(Frame{node, anchor, false, 0, false});
        return false;
    }

    // Ends the top frame with the result.
    Answer Leave(int result)
    {
        // Copied, because pop_back destroys the frame while its fields are still needed.
        const Frame frame = mStack.back();
        mStack.pop_back();
        Node& group = mNodes[frame.mNode];
        group.mOnPath = false;
        if (frame.mMetLoop)
            mLoopAnswers[LoopKey(frame.mNode, frame.mAnchor)] = result;
        else
            group.mAnswer = result;
        return {result, frame.mMetLoop};
    }

    // Each turn takes in a child's answer, enters the next child, or ends the top frame and hands
    // its answer to the one below. A group's excluded groups are asked first, then its own user
    // lists, then its included groups; the first decisive answer ends it.
    int Run(int root, int anchor)
    {
        Answer answer{kMembershipNoAnswer, false};
        if (Enter(root, anchor, answer))
            return answer.mResult;
        // The place of the root's frame; when that one ends, its answer is the whole answer.
        const size_t base = mStack.size() - 1;
        bool haveChild = false;
        for (;;)
        {
            // Both references are good only until the next Enter or Leave, which may move the
            // stack or the nodes. After each of those the loop therefore starts a new turn or
            // returns.
            Frame& frame = mStack.back();
            const Node& group = mNodes[frame.mNode];
            int finished = kUnknown;
            if (haveChild)
            {
                haveChild = false;
                // Passed on even when the child's result decides nothing, because this group's
                // result then still rests on a loop that was cut short.
                frame.mMetLoop = frame.mMetLoop || answer.mMetLoop;
                // A reached anchor decides like a membership. Example: A excludes B, and B
                // includes A without naming the user. B is entered with A as its anchor, finds A
                // on the path and ends with kMembershipAnchorReached, so A ends with
                // kMembershipNotMember. The other two results leave the question open, and the
                // next group is asked.
                const bool counts =
                    answer.mResult == kMembershipMember || answer.mResult == kMembershipAnchorReached;
                if (counts)
                    finished = frame.mIncluding ? answer.mResult : kMembershipNotMember;
            }
            if (finished == kUnknown && !frame.mIncluding)
            {
                if (frame.mNext < group.mExcludes.size())
                {
                    const int child = group.mExcludes[frame.mNext++];
                    // This group is the anchor here: if the excluded group leads back to it, being
                    // a member of this group would itself bring the exclusion about.
                    haveChild = Enter(child, frame.mNode, answer);
                    continue;
                }
                // Reached only when no excluded group applied, so an exclusion outweighs both the
                // everybody option and the user's own entry.
                if (group.mEverybody || group.mUserIncluded)
                    finished = kMembershipMember;
                frame.mIncluding = true;
                frame.mNext = 0;
            }
            if (finished == kUnknown)
            {
                if (frame.mNext < group.mIncludes.size())
                {
                    const int child = group.mIncludes[frame.mNext++];
                    // The anchor is handed on unchanged, so a longer chain still finds it: with A
                    // excluding B, B including C and C including A, the anchor is reached through
                    // C.
                    haveChild = Enter(child, frame.mAnchor, answer);
                    continue;
                }
                // The list has run out, so the user is no member, even when some included groups
                // gave no answer.
                finished = kMembershipNotMember;
            }
            // Must be worked out before Leave takes the frame off the stack.
            const bool last = mStack.size() - 1 == base;
            answer = Leave(finished);
            if (last)
                return answer.mResult;
            haveChild = true;
        }
    }

    GString mUser;
    // One of the two: the groups' source.
    GCVTSettingsManager* mSettings = nullptr;
    const GCVTGroupSnapshot* mSnapshot = nullptr;
    std::vector<Node> mNodes;
    // The node index of each id; nodes are never removed, so the indexes stay right.
    GHashTable<GString, int> mIndex;
    std::vector<Frame> mStack;
    std::unordered_map<uint64_t, int> mLoopAnswers;
};
} // namespace

// The path is only read. Each call builds a new evaluator, so nothing learnt about the groups is
// carried over to the next call.
int EvaluateGroupMembership(GCVTSettingsManager& settings, const GString& user, const GString& groupId,
                            GTable<GString>& path, const GString& anchor)
{
    return MembershipEvaluator(settings, user).Evaluate(groupId, path, anchor);
}

bool IsUserInGroup(GCVTSettingsManager& settings, const GString& user, const GString& groupId)
{
    return MembershipEvaluator(settings, user).IsMember(groupId);
}

void CollectUserPresetFiles(GCVTSettingsManager& settings, const GString& user,
                            const GTable<GFileType*>& kinds, GTable<GCVCPresetFile>& result)
{
    GTable<GString> ids;
    settings.GetGroupIds(ids);
    GTable<GString> folders;
    // One evaluator for all ids, so nested groups that several of them share are evaluated on
    // stored answers. The record of a member group is read once more below for its folders.
    MembershipEvaluator membership(settings, user);
    for (const GString& id : ids)
    {
        if (!membership.IsMember(id))
            continue;
        const GCVTGroupInfo group = ReadGroup(settings, id);
        for (const GString& folder : group.GetDatabasePaths())
            folders.AppendUnique(folder);
    }
    if (folders.IsEmpty())
        return;
    // The order decides between folders holding the same relative path: the walk keeps the file
    // already in the result, so the folder that sorts first wins.
    std::sort(folders.begin(), folders.end(),
              [](const GString& a, const GString& b) { return a.Compare(b) < 0; });
    for (const GString& folder : folders)
        CollectPresetFilesInFolder(GPathName(folder), kinds, result);
}

namespace
{
// The text's UTF-8 bytes; false when it has no UTF-8 form.
bool Utf8Key(const GString& text, std::string& out)
{
    if (text.GetEncoding() == GUTF8Encoding::GetInstance())
    {
        // What GetBytes would copy out.
        const GBuffer& own = text.GetBuffer();
        out.assign(own.GetData() == nullptr ? "" : own.GetData(), static_cast<size_t>(own.GetLength()));
        return true;
    }
    GBuffer bytes;
    // On false the output may hold just part of the text, so it must not be used as a key then.
    const bool complete = text.GetBytes(bytes, GUTF8Encoding::GetInstance()) == GEncoding::kStatusComplete;
    out.assign(bytes.GetData() == nullptr ? "" : bytes.GetData(), static_cast<size_t>(bytes.GetLength()));
    return complete;
}
} // namespace

namespace
{
// The order counts: the same users listed in another order are taken as different, which costs the
// index only a second entry for the group.
bool SameUsers(const GTable<GCVASUser>& a, const GTable<GCVASUser>& b)
{
    if (a.GetCount() != b.GetCount())
        return false;
    for (int i = 0; i < a.GetCount(); ++i)
    {
        if (!(a[i] == b[i]))
            return false;
    }
    return true;
}

// A null group stands on one side of the change only and so counts as different.
bool SameUserLists(const GCVTGroupInfo* a, const GCVTGroupInfo& b)
{
    return a != nullptr && SameUsers(a->GetIncludeUsers(), b.GetIncludeUsers()) &&
           SameUsers(a->GetExcludeUsers(), b.GetExcludeUsers());
}
} // namespace

// Gives each group one number for both sides and files the users of its lists under codes made of
// that number, the list and the side. Finish must come last, when the codes of both tables are in
// place.
GCVTMembershipIndex::GCVTMembershipIndex(const GCVTGroupTable& before, const GCVTGroupTable& after)
{
    // Only a first estimate: users that the change adds are not counted, and the tables grow when
    // needed.
    size_t names = 0;
    for (const auto& entry : before)
        names += static_cast<size_t>(entry.GetValue().GetIncludeUsers().GetCount() +
                                     entry.GetValue().GetExcludeUsers().GetCount());
    mByLogonName.Reserve(names);
    mByDisplayName.Reserve(names);
    // A group whose user lists the change left alone names the same users
    // on both sides: indexed once.
    GHashTable<GString, uint32_t> numbers;
    for (const auto& entry : before)
    {
        // Numbers run from 0 without gaps, so the count is the next free one.
        const uint32_t number = static_cast<uint32_t>(numbers.GetCount());
        numbers.Set(entry.GetKey(), number);
        Add(entry.GetValue(), number,
            SameUserLists(after.FindValue(entry.GetKey()), entry.GetValue()) ? kBothSides : kBeforeOnly);
    }
    for (const auto& entry : after)
    {
        if (SameUserLists(before.FindValue(entry.GetKey()), entry.GetValue()))
            continue;
        // A group found in both tables keeps its number, so the codes of the two sides speak of
        // the same group; a new one takes the next number.
        const uint32_t* known = numbers.FindValue(entry.GetKey());
        uint32_t number = static_cast<uint32_t>(numbers.GetCount());
        if (known != nullptr)
            number = *known;
        else
            numbers.Set(entry.GetKey(), number);
        Add(entry.GetValue(), number, kAfterOnly);
    }
    // Shared by the two tables, so that equal sets of codes get the same number in both.
    // GetSignature relies on this when it compares the two numbers.
    std::unordered_map<std::string, uint32_t> setNumbers;
    mByLogonName.Finish(mSets, setNumbers);
    mByDisplayName.Finish(mSets, setNumbers);
}

// For a UTF-8 name the view points into the name's own buffer, otherwise into the buffer passed
// in. It is good only while that owner lives unchanged.
bool GCVTMembershipIndex::NameBytes(const GString& name, std::string& buffer, std::string_view& outBytes)
{
    if (name.GetEncoding() == GUTF8Encoding::GetInstance())
    {
        const GBuffer& own = name.GetBuffer();
        outBytes = std::string_view(own.GetData() == nullptr ? "" : own.GetData(),
                                    static_cast<size_t>(own.GetLength()));
        return true;
    }
    if (!Utf8Key(name, buffer))
        return false;
    outBytes = buffer;
    return true;
}

void GCVTMembershipIndex::Add(const GCVTGroupInfo& group, uint32_t number, uint32_t sides)
{
    std::string buffer;
    const auto name = [&](const GTable<GCVASUser>& users, uint32_t list)
    {
        // The side is combined by bits, so list numbers must stay clear of the bits that mark the
        // sides.
        const uint32_t code = sides | list;
        for (const GCVASUser& user : users)
        {
            // The raw codes, in the order met, are the whole signature of an empty user name. Such
            // an entry is filed under its names below as well.
            if (user.IsEmpty())
                mNamingEmpty.append(reinterpret_cast<const char*>(&code), sizeof(code));
            std::string_view bytes;
            // A name without a UTF-8 form cannot be filed. A single one makes GetSignature refuse
            // to answer, since the index then lacks an entry.
            if (NameBytes(user.GetLogonName(), buffer, bytes))
                mByLogonName.Add(bytes, code);
            else
                mHasOddNames = true;
            if (NameBytes(user.GetDisplayName(), buffer, bytes))
                mByDisplayName.Add(bytes, code);
            else
                mHasOddNames = true;
        }
    };
    // Each group has two list numbers: group 3 has 6 for its included users and 7 for its excluded
    // ones.
    name(group.GetIncludeUsers(), 2 * number);
    name(group.GetExcludeUsers(), 2 * number + 1);
}

// The capacity is a power of two, as the mask in SlotOf needs, and more than twice the number of
// names: 10 names need at least 21 slots and get 32.
void GCVTMembershipIndex::NameTable::Reserve(size_t names)
{
    size_t capacity = 16;
    while (capacity < 2 * names + 1)
        capacity *= 2;
    mSlots.assign(capacity, Slot{});
    mCodes.reserve(names);
}

// Cut to 32 bits for the slot. Names with the same hash are still told apart, because SlotOf
// compares their text.
uint32_t GCVTMembershipIndex::NameTable::HashOf(std::string_view name)
{
    return static_cast<uint32_t>(std::hash<std::string_view>{}(name));
}

// Finds the name's slot, or the empty one where it belongs, by stepping on from the hash's place.
// With 16 slots the hash 31 starts at 15 and goes on at 0. The table must have a power of two as
// its size and at least one empty slot, or the search for an absent name would not end.
size_t GCVTMembershipIndex::NameTable::SlotOf(std::string_view name, uint32_t hash) const
{
    const size_t mask = mSlots.size() - 1;
    size_t at = hash & mask;
    while (mSlots[at].mFirst != kNone && (mSlots[at].mHash != hash || NameOf(mSlots[at]) != name))
        at = (at + 1) & mask;
    return at;
}

void GCVTMembershipIndex::NameTable::Add(std::string_view name, uint32_t code)
{
    // Codes are counted, not distinct names, so the table may grow early but not late: with 16
    // slots the eighth code doubles it. At least half the slots thus stay empty.
    if (mSlots.empty() || 2 * (mCodes.size() + 1) >= mSlots.size())
    {
        // Grown by placing every name again.
        std::vector<Slot> old = std::move(mSlots);
        mSlots.assign(old.empty() ? 16 : 2 * old.size(), Slot{});
        for (const Slot& slot : old)
        {
            // The slot is copied as it is, since it refers to its name and codes by position, and
            // its stored hash saves hashing again.
            if (slot.mFirst != kNone)
                mSlots[SlotOf(NameOf(slot), slot.mHash)] = slot;
        }
    }
    const uint32_t hash = HashOf(name);
    Slot& slot = mSlots[SlotOf(name, hash)];
    if (slot.mFirst == kNone)
    {
        slot.mHash = hash;
        slot.mNameAt = static_cast<uint32_t>(mNames.size());
        slot.mNameLength = static_cast<uint32_t>(name.size());
        mNames.append(name);
    }
    // The new code goes to the head of the name's chain: codes added as 6, 9 and 2 are met as 2, 9
    // and 6. The first one added takes over kNone and so ends the chain.
    mCodes.push_back(Code{code, slot.mFirst});
    slot.mFirst = static_cast<uint32_t>(mCodes.size() - 1);
}

// Replaces each name's chain by the place of its set in sets. The chains are dropped afterwards,
// so no name may be added from then on.
void GCVTMembershipIndex::NameTable::Finish(std::vector<std::string>& sets,
                                            std::unordered_map<std::string, uint32_t>& numbers)
{
    std::vector<uint32_t> codes;
    std::string bytes;
    for (Slot& slot : mSlots)
    {
        if (slot.mFirst == kNone)
            continue;
        codes.clear();
        for (uint32_t at = slot.mFirst; at != kNone; at = mCodes[at].mNext)
            codes.push_back(mCodes[at].mCode);
        // Put in order and freed of repeats, so that the same codes give the same bytes however
        // they were added: 7, 6, 7 becomes 6, 7.
        std::sort(codes.begin(), codes.end());
        codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
        bytes.assign(reinterpret_cast<const char*>(codes.data()), codes.size() * sizeof(uint32_t));
        // The number offered is the next place in sets; bytes seen before keep the number they
        // have.
        const auto [known, added] = numbers.emplace(bytes, static_cast<uint32_t>(sets.size()));
        if (added)
            sets.push_back(bytes);
        slot.mSet = known->second;
    }
    mCodes = std::vector<Code>();
}

uint32_t GCVTMembershipIndex::NameTable::Find(std::string_view name) const
{
    if (mSlots.empty())
        return kNone;
    // For an unknown name SlotOf stops at an empty slot, whose mSet Finish has left alone. Sets
    // are found only after Finish has run.
    return mSlots[SlotOf(name, HashOf(name))].mSet;
}

// For a name that is not empty, the signature is the ordered codes of the lists naming the user by
// either name, as raw bytes. True with an empty signature means that no list does; false means
// that the index cannot tell, which a caller must not take for the same thing.
bool GCVTMembershipIndex::GetSignature(const GString& user, std::string& outSignature) const
{
    outSignature.clear();
    if (mHasOddNames)
        return false;
    if (user.IsEmpty())
    {
        outSignature = mNamingEmpty;
        return true;
    }
    std::string buffer;
    std::string_view userKey;
    if (!NameBytes(user, buffer, userKey))
        return false;
    // Upper case is used for the logon table only; the display table is asked for the name exactly
    // as given.
    std::string upperKey;
    if (std::all_of(userKey.begin(), userKey.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    {
        // ASCII maps to ASCII alone: the text's own upper case, without
        // the round trip through UTF-16.
        upperKey = userKey;
        for (char& c : upperKey)
        {
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        }
    }
    else
    {
        GString upper(user);
        upper.ToUpper();
        if (!Utf8Key(upper, upperKey))
            return false;
    }
    const uint32_t byLogon = mByLogonName.Find(upperKey);
    const uint32_t byDisplay = mByDisplayName.Find(userKey);
    // A user usually stands in the same lists by both names.
    if (byDisplay == kNone || byLogon == byDisplay)
    {
        if (byLogon != kNone)
            outSignature = mSets[byLogon];
        return true;
    }
    if (byLogon == kNone)
    {
        outSignature = mSets[byDisplay];
        return true;
    }
    const std::string& logonCodes = mSets[byLogon];
    const std::string& displayCodes = mSets[byDisplay];
    // The sets are byte strings, so they are copied into whole numbers to be ordered by value.
    // Logon codes 6, 7 and display codes 7, 12 give 6, 7, 12.
    std::vector<uint32_t> codes((logonCodes.size() + displayCodes.size()) / sizeof(uint32_t));
    std::memcpy(codes.data(), logonCodes.data(), logonCodes.size());
    std::memcpy(reinterpret_cast<char*>(codes.data()) + logonCodes.size(), displayCodes.data(),
                displayCodes.size());
    // Brings the merged codes into the form Finish uses, so the signature equals that of a user
    // found in the same lists by one name alone.
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    outSignature.assign(reinterpret_cast<const char*>(codes.data()), codes.size() * sizeof(uint32_t));
    return true;
}

// Members are initialised in the order of their declaration, so mBefore and mAfter must be
// declared ahead of mIndex, which is built from them.
GCVTIndexedGroups::GCVTIndexedGroups(const GCVTGroupTable& before, const GCVTGroupTable& after)
    : mBefore(before), mAfter(after), mIndex(mBefore, mAfter)
{
}

namespace
{
// Both tables are stepped through side by side; the equal counts keep the right one from running
// past its end. The same groups in another order count as different.
bool SameLists(const GCVTGroupTable& indexed, const GCVTGroupTable& groups)
{
    if (indexed.GetCount() != groups.GetCount())
        return false;
    for (auto left = indexed.begin(), right = groups.begin(); left != indexed.end(); ++left, ++right)
    {
        if (!(left->GetKey() == right->GetKey()) || !left->GetValue().SharesUserLists(right->GetValue()))
            return false;
    }
    return true;
}
} // namespace

// Keys and user lists are enough to compare, because the index takes nothing else from a group.
bool GCVTIndexedGroups::Fits(const GCVTGroupTable& before, const GCVTGroupTable& after) const
{
    return SameLists(mBefore, before) && SameLists(mAfter, after);
}

// A group that the snapshot does not hold names nobody, here and in Excludes.
bool GCVTGroupSnapshot::Includes(const GString& groupId, const GString& user) const
{
    const GCVTGroupInfo* group = mGroups.FindValue(groupId);
    return group != nullptr && MatchesAny(group->GetIncludeUsers(), user);
}

bool GCVTGroupSnapshot::Excludes(const GString& groupId, const GString& user) const
{
    const GCVTGroupInfo* group = mGroups.FindValue(groupId);
    return group != nullptr && MatchesAny(group->GetExcludeUsers(), user);
}

void GetUserGroupIds(const GCVTGroupSnapshot& groups, const GString& user, GTable<GString>& result)
{
    // Earlier contents are dropped; the ids then follow the order of the snapshot's table.
    result.RemoveAll();
    MembershipEvaluator membership(user, groups);
    for (const auto& entry : groups.GetGroups())
    {
        if (membership.IsMember(entry.GetKey()))
            result.Append(entry.GetKey());
    }
}

// The same collection as CollectUserPresetFiles, for memberships already worked out, as by
// GetUserGroupIds. Ids without a group in the table are passed over.
void CollectGroupPresetFiles(const GCVTGroupTable& groups, const GTable<GString>& memberIds,
                             const GTable<GFileType*>& kinds, GTable<GCVCPresetFile>& result)
{
    GTable<GString> folders;
    for (const GString& id : memberIds)
    {
        if (const GCVTGroupInfo* group = groups.FindValue(id))
        {
            for (const GString& folder : group->GetDatabasePaths())
                folders.AppendUnique(folder);
        }
    }
    // Ordered as in CollectUserPresetFiles, so that both pick the same file when folders share a
    // relative path.
    std::sort(folders.begin(), folders.end(),
              [](const GString& a, const GString& b) { return a.Compare(b) < 0; });
    for (const GString& folder : folders)
        CollectPresetFilesInFolder(GPathName(folder), kinds, result);
}

// The type is restricted only when every group of the user restricts it. One group that leaves it
// open, or an id without a group, is enough for false, and so is having no group.
bool IsRestrictedForGroups(const GCVTGroupTable& groups, const GTable<GString>& memberIds, const GBuffer& key)
{
    if (memberIds.IsEmpty())
        return false;
    for (const GString& id : memberIds)
    {
        const GCVTGroupInfo* group = groups.FindValue(id);
        if (group == nullptr || group->GetRestrictedPresetTypes().Find(key) < 0)
            return false;
    }
    return true;
}

// The folders come in the order of the group ids, not sorted, and a folder named by several groups
// is listed once.
void CollectUserDatabaseFolders(GCVTSettingsManager& settings, const GString& user, GTable<GPathName>& result)
{
    result.RemoveAll();
    GTable<GString> ids;
    settings.GetGroupIds(ids);
    MembershipEvaluator membership(settings, user);
    for (const GString& id : ids)
    {
        if (!membership.IsMember(id))
            continue;
        const GCVTGroupInfo group = ReadGroup(settings, id);
        for (const GString& folder : group.GetDatabasePaths())
            result.AppendUnique(GPathName(folder));
    }
}

void CollectPresetFilesInFolder(const GPathName& folder, const GTable<GFileType*>& kinds,
                                GTable<GCVCPresetFile>& result)
{
    // The walk adds to the result without emptying it, and rereads the relative paths already
    // there at each call.
    FolderWalk(folder, kinds, result).Run();
}

// Starts from true and is lowered by the first of the user's groups that does not restrict the
// type: restricted in one group but not in another gives false.
void GetRestricted(GCVTSettingsManager& settings, const GString& user, const GBuffer& key, bool& restricted)
{
    restricted = true;
    GTable<GString> ids;
    settings.GetGroupIds(ids);
    bool including = false;
    MembershipEvaluator membership(settings, user);
    for (const GString& id : ids)
    {
        if (!membership.IsMember(id))
            continue;
        if (!IsPresetTypeRestrictedInGroup(settings, key, id))
        {
            restricted = false;
            return;
        }
        including = true;
    }
    // No group of the user was found, so none restricts the type.
    if (!including)
        restricted = false;
}

bool IsPresetTypeRestrictedInGroup(GCVTSettingsManager& settings, const GBuffer& key, const GString& groupId)
{
    // A group that cannot be read arrives as an empty record and so restricts nothing.
    const GCVTGroupInfo group = ReadGroup(settings, groupId);
    for (const GBuffer& type : group.GetRestrictedPresetTypes())
        if (type == key)
            return true;
    return false;
}

bool GetRestrictedForFileType(GCVTSettingsManager& settings, const GString& user, int fileTypeCode)
{
    try
    {
        bool restricted = false;
        GetRestricted(settings, user, GetFileTypeFolderName(fileTypeCode), restricted);
        return restricted;
    }
    catch (const GException& e)
    {
        // The failure is logged and answered as not restricted; exceptions not derived from
        // GException pass on to the caller.
        LogException(e);
        return false;
    }
}

void LogException(const GException& exception)
{
    // The text is made before the lock is taken, so the lock is held only while the line is
    // written. The mutex is recursive, so a thread that already holds it can log too.
    const std::string text = ToReadableUTF8(exception.GetMessageText());
    std::lock_guard<std::recursive_mutex> lock(GDump::gDump.GetMutex());
    GDump::gDump << GDump::TimeStamp << " " << text << std::endl;
}
