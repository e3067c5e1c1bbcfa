#include "foundation/core/GAllocator.h"

#include "foundation/core/GChecks.h"
#include "foundation/core/GEmptyMessage.h"
#include "foundation/core/GSignal.h"
#include "foundation/errors/GMemoryException.h"

#include <atomic>
#include <new>

namespace
{
// Counts entries into the new-handler: 1 when idle, 0 while it runs. A
// failing allocation inside the handler finds 0 and gives up at once.
std::atomic<int32_t> gHandlerEntries{1};

struct HandlerEntry
{
    ~HandlerEntry() { gHandlerEntries.fetch_add(1); }
};

inline uint64_t ZeroAsEight(uint64_t size)
{
    // Callers never ask for 0 bytes on purpose; an 8-byte block keeps such a
    // request and its matching Free safe.
    return size == 0 ? 8 : size;
}
} // namespace

GAllocator& GAllocator::GetInstance()
{
    static GAllocator* const instance = new GAllocator;
    return *instance;
}

GAllocator::GAllocator()
    : mMemoryReleased(false), mFreeCounter(0), mReserve(nullptr), mPreviousHandler(nullptr)
{
    for (auto& entry : mClasses)
        entry = nullptr;
    for (auto& head : mFreeLists)
        head = nullptr;
    for (uint64_t i = 0; i < kMaxClassSize / 8; ++i)
    {
        SizeClass& sizeClass = mClassRecords[i];
        sizeClass.mBlockSize = (i + 1) * 8;
        sizeClass.mChunks = nullptr;
        sizeClass.mAllocCursor = nullptr;
        sizeClass.mFreeCursor = nullptr;
        mClasses[sizeClass.mBlockSize] = &sizeClass;
    }
    TakeReserve();
    mPreviousHandler = std::set_new_handler(&GAllocator::NewHandler);
}

GAllocator::~GAllocator()
{
    ReleaseCached(-1);
    std::set_new_handler(mPreviousHandler);
    GiveBackReserve();
}

void* GAllocator::Allocate(uint64_t size)
{
    size = ZeroAsEight(size);
#if defined(QC_ALLOCATOR_PASSTHROUGH)
    return ::operator new(size);
#else
    if (size <= kMaxClassSize)
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        return TakeFromClass(*mClasses[RoundUp(size)]);
    }
    if (size <= kMaxListSize)
    {
        const uint64_t rounded = RoundUp(size);
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        void* block = mFreeLists[rounded];
        if (block != nullptr)
        {
            mFreeLists[rounded] = *static_cast<void**>(block);
            return block;
        }
        return ::operator new(rounded);
    }
    return ::operator new(size);
#endif
}

void GAllocator::Free(void* block, uint64_t size)
{
    if (block == nullptr)
        return;
    size = ZeroAsEight(size);
#if defined(QC_ALLOCATOR_PASSTHROUGH)
    ::operator delete(block);
#else
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (size <= kMaxClassSize)
    {
        ReturnToClass(*mClasses[RoundUp(size)], block);
    }
    else if (size <= kMaxListSize)
    {
        const uint64_t rounded = RoundUp(size);
        *static_cast<void**>(block) = mFreeLists[rounded];
        mFreeLists[rounded] = block;
    }
    else
    {
        ::operator delete(block);
    }
    if (mFreeCounter++ >= kFullReleaseFrees)
    {
        mFreeCounter = 0;
        ReleaseCached(-1);
    }
#endif
}

void* GAllocator::TakeFromClass(SizeClass& sizeClass)
{
    Chunk* chunk = sizeClass.mAllocCursor;
    if (chunk == nullptr || chunk->mFreeCount == 0)
    {
        chunk = sizeClass.mChunks;
        while (chunk != nullptr && chunk->mFreeCount == 0)
            chunk = chunk->mNext;
        if (chunk == nullptr)
        {
            sizeClass.mAllocCursor = nullptr;
            chunk = CreateChunk(sizeClass.mBlockSize);
            chunk->mNext = sizeClass.mChunks;
            sizeClass.mChunks = chunk;
        }
        sizeClass.mAllocCursor = chunk;
    }
    void* block = chunk->mFreeHead;
    chunk->mFreeHead = *static_cast<void**>(block);
    --chunk->mFreeCount;
    return block;
}

void GAllocator::ReturnToClass(SizeClass& sizeClass, void* block)
{
    auto* address = static_cast<unsigned char*>(block);
    auto contains = [address](const Chunk* chunk)
    { return chunk->mStorage <= address && address < chunk->mStorage + kChunkBytes; };

    Chunk* chunk = sizeClass.mFreeCursor;
    if (chunk == nullptr || !contains(chunk))
    {
        chunk = sizeClass.mChunks;
        while (chunk != nullptr)
        {
            sizeClass.mFreeCursor = chunk;
            if (contains(chunk))
                break;
            chunk = chunk->mNext;
        }
        // A block that no chunk of the class holds is a caller error.
        G_CHECK(chunk != nullptr);
        if (chunk == nullptr)
            return;
    }
    *static_cast<void**>(block) = chunk->mFreeHead;
    chunk->mFreeHead = block;
    ++chunk->mFreeCount;
}

GAllocator::Chunk* GAllocator::CreateChunk(uint64_t blockSize)
{
    auto* storage = static_cast<unsigned char*>(::operator new(kChunkBytes));
    Chunk* chunk;
    try
    {
        chunk = new Chunk;
    }
    catch (...)
    {
        ::operator delete(storage);
        throw;
    }
    const auto capacity = static_cast<int32_t>(kChunkBytes / blockSize);
    chunk->mStorage = storage;
    chunk->mBlockSize = blockSize;
    chunk->mCapacity = capacity;
    chunk->mFreeCount = capacity;
    chunk->mNext = nullptr;
    // Thread the blocks in ascending order so the lowest address goes first.
    unsigned char* block = storage;
    for (int32_t i = 0; i + 1 < capacity; ++i, block += blockSize)
        *reinterpret_cast<void**>(block) = block + blockSize;
    *reinterpret_cast<void**>(block) = nullptr;
    chunk->mFreeHead = storage;
    return chunk;
}

void GAllocator::ReleaseCached(int count)
{
    if (count == 0)
        return;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    int released = 0;
    for (uint64_t size = kMaxListSize + 1; size-- > 0;)
    {
        while (void* block = mFreeLists[size])
        {
            mFreeLists[size] = *static_cast<void**>(block);
            ::operator delete(block);
            if (count > 0 && ++released == count)
                return;
        }
    }
    ReleaseEmptyChunks();
}

void GAllocator::ReleaseEmptyChunks()
{
    for (SizeClass& sizeClass : mClassRecords)
    {
        Chunk** link = &sizeClass.mChunks;
        while (Chunk* chunk = *link)
        {
            if (chunk->mFreeCount == chunk->mCapacity)
            {
                *link = chunk->mNext;
                ::operator delete(chunk->mStorage);
                delete chunk;
                sizeClass.mAllocCursor = nullptr;
                sizeClass.mFreeCursor = nullptr;
            }
            else
            {
                link = &chunk->mNext;
            }
        }
    }
}

void GAllocator::Trim()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    ReleaseCached(kTrimCount);
}

void GAllocator::SetMemoryReleased(bool released)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mMemoryReleased = released;
}

bool GAllocator::WasMemoryReleased()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mMemoryReleased;
}

void GAllocator::TakeReserve()
{
    void* reserve = ::operator new(kReserveBytes);
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (mReserve == nullptr)
        mReserve = reserve;
    else
        ::operator delete(reserve);
}

void GAllocator::GiveBackReserve()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    ::operator delete(mReserve);
    mReserve = nullptr;
}

void GAllocator::NewHandler()
{
    if (gHandlerEntries.fetch_sub(1) <= 0)
    {
        gHandlerEntries.fetch_add(1);
        throw GMemoryException();
    }
    HandlerEntry entry;

    GAllocator& allocator = GetInstance();
    allocator.GiveBackReserve();
    allocator.SetMemoryReleased(false);
    // Low-memory receivers may give back memory of their own and say so.
    GSignal<GEmptyMessage>::GetSignal(kLowMemorySignal).Send(GEmptyMessage());
    allocator.ReleaseCached(-1);

    bool retry = false;
    if (allocator.mPreviousHandler != nullptr)
    {
        try
        {
            allocator.mPreviousHandler();
            retry = true;
        }
        catch (const std::bad_alloc&)
        {
        }
    }
    if (!retry && !allocator.WasMemoryReleased())
        throw GMemoryException();

    allocator.TakeReserve();
}

int GAllocator::GetChunkCount(uint64_t size)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    size = ZeroAsEight(size);
    if (size > kMaxClassSize)
        return 0;
    int count = 0;
    for (const Chunk* chunk = mClasses[RoundUp(size)]->mChunks; chunk != nullptr; chunk = chunk->mNext)
        ++count;
    return count;
}

int GAllocator::GetCachedBlockCount(uint64_t size)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    size = ZeroAsEight(size);
    if (size <= kMaxClassSize || size > kMaxListSize)
        return 0;
    int count = 0;
    for (void* block = mFreeLists[RoundUp(size)]; block != nullptr; block = *static_cast<void**>(block))
        ++count;
    return count;
}

bool GAllocator::HasAllocationCursor(uint64_t size)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    size = ZeroAsEight(size);
    return size <= kMaxClassSize && mClasses[RoundUp(size)]->mAllocCursor != nullptr;
}

bool GAllocator::HasFreeCursor(uint64_t size)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    size = ZeroAsEight(size);
    return size <= kMaxClassSize && mClasses[RoundUp(size)]->mFreeCursor != nullptr;
}

int32_t GAllocator::GetFreeCounter()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mFreeCounter;
}

bool GAllocator::HoldsReserve()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mReserve != nullptr;
}
