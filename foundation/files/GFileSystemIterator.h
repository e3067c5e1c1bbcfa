#pragma once

#include "foundation/files/GPathName.h"
#include "foundation/platform/linux/PLinuxFileSystemIteratorImp.h"

// Walks the items of a folder depth-first, a folder before its contents, in
// the system's listing order. The report mask chooses what is reported, the
// descend mask what is entered, both made of ItemKind values. A folder that
// does not exist or cannot be listed is an empty walk.
//
//     for (GFileSystemIterator it(folder, kFiles, kFolders); it != GFileSystemIterator::GetEnd(); ++it)
//         Use(*it.GetCurrent());
class GFileSystemIterator : public PLinuxFileSystemIteratorImp
{
public:
    // The end iterator.
    GFileSystemIterator();
    GFileSystemIterator(const GPathName& folder, int reportMask, int descendMask);
    ~GFileSystemIterator() override;

    GFileSystemIterator& operator++();
    // Null at the end.
    const GPathName* GetCurrent() const { return mCurrent; }
    bool IsValid() const { return mCurrent != nullptr; }

    bool operator==(const GFileSystemIterator& other) const;
    bool operator!=(const GFileSystemIterator& other) const { return !(*this == other); }

    static const GFileSystemIterator& GetEnd();

private:
    GPathName* mCurrent;
};
