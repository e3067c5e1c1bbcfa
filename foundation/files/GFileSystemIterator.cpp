/*
 * Holds the current item as a heap path that the inherited Next() fills; a null mCurrent marks the
 * end, whether default-constructed, empty or finished.
 */
#include "foundation/files/GFileSystemIterator.h"

#include <memory>

GFileSystemIterator::GFileSystemIterator() : mCurrent(nullptr) {}

GFileSystemIterator::GFileSystemIterator(const GPathName& folder, int reportMask, int descendMask)
    : PLinuxFileSystemIteratorImp(folder, reportMask, descendMask), mCurrent(nullptr)
{
    auto current = std::make_unique<GPathName>();
    if (Next(*current))
        mCurrent = current.release();
}

GFileSystemIterator::~GFileSystemIterator()
{
    delete mCurrent;
}

GFileSystemIterator& GFileSystemIterator::operator++()
{
    // The same path object is refilled, so a pointer from GetCurrent() changes with each step and
    // dangles once the walk ends.
    if (mCurrent != nullptr && !Next(*mCurrent))
    {
        delete mCurrent;
        mCurrent = nullptr;
        End();
    }
    return *this;
}

bool GFileSystemIterator::operator==(const GFileSystemIterator& other) const
{
    // Ended iterators are equal whatever folder they walked.
    if (mCurrent == nullptr || other.mCurrent == nullptr)
        return mCurrent == other.mCurrent;
    return *mCurrent == *other.mCurrent && GetState() == other.GetState();
}

const GFileSystemIterator& GFileSystemIterator::GetEnd()
{
    static const GFileSystemIterator sEnd;
    return sEnd;
}
