#include "foundation/files/GFileSystemIterator.h"

#include <memory>

GFileSystemIterator::GFileSystemIterator() : mCurrent(nullptr) {}

GFileSystemIterator::GFileSystemIterator(const GPathName& inFolder, int inReportMask, int inDescendMask)
    : PLinuxFileSystemIteratorImp(inFolder, inReportMask, inDescendMask), mCurrent(nullptr)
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
    if (mCurrent != nullptr && !Next(*mCurrent))
    {
        delete mCurrent;
        mCurrent = nullptr;
        End();
    }
    return *this;
}

bool GFileSystemIterator::operator==(const GFileSystemIterator& inOther) const
{
    if (mCurrent == nullptr || inOther.mCurrent == nullptr)
        return mCurrent == inOther.mCurrent;
    return *mCurrent == *inOther.mCurrent && GetState() == inOther.GetState();
}

const GFileSystemIterator& GFileSystemIterator::GetEnd()
{
    static const GFileSystemIterator sEnd;
    return sEnd;
}
