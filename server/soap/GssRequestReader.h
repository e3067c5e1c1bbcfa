#pragma once

// Collects the bytes of one HTTP request and says when it is complete: the
// head up to its empty line, then a body of Content-Length bytes or of
// chunks up to the last one. Bounds the whole request; never throws for
// any input.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class GssRequestReader
{
public:
    enum class State
    {
        kIncomplete,
        kComplete,
        // Longer than the bound, or announcing a longer body.
        kTooLarge,
        // A head or chunk that cannot be read.
        kMalformed
    };

    explicit GssRequestReader(size_t maxBytes);

    State Append(const char* data, size_t length);
    State GetState() const { return mState; }
    // The request's bytes; bytes after a complete request are not kept.
    std::string& GetRequest() { return mBytes; }
    // Where the body's bytes lie in them (offset, length): one piece, or
    // the data of each chunk. Complete requests only.
    using Pieces = std::vector<std::pair<size_t, size_t>>;
    Pieces& GetBodyPieces() { return mBodyPieces; }
    // The Content-Type headers' values, joined by ", "; empty when there
    // is none.
    const std::string& GetContentType() const { return mContentType; }

private:
    State Check();
    State CheckHead();
    State CheckChunks();

    const size_t mMaxBytes;
    std::string mBytes;
    State mState = State::kIncomplete;
    // Where the search for the head's end goes on.
    size_t mHeadScan = 0;
    // 0 while the head is incomplete; else the offset of the body.
    size_t mBodyStart = 0;
    bool mChunked = false;
    size_t mContentLength = 0;
    // Chunked: the offset of the next chunk-size line.
    size_t mChunkScan = 0;
    Pieces mBodyPieces;
    std::string mContentType;
};
