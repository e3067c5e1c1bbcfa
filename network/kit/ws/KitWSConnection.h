#pragma once

// One open WebSocket connection of the kit, client or server side: a read
// loop that hands on each received piece with its final flag, bounded
// writes and the close. Messages are limited to GNKitWS::kMaxMessageBytes;
// Beast closes a connection that exceeds it with status 1009.

#include "network/kit/GNKit.h"
#include "network/kit/ws/KitWSCommon.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <functional>
#include <memory>
#include <string>

namespace gnkit
{
class WSConnection
{
public:
    using DataHandler = std::function<void(const char* data, size_t size, bool final)>;
    // Status code and reason of the close, and the error that ended the read.
    using ClosedHandler =
        std::function<void(int status, const std::string& reason, boost::beast::error_code)>;

    virtual ~WSConnection() = default;
    virtual bool IsOpen() const = 0;
    virtual void StartReading(DataHandler onData, ClosedHandler onClosed) = 0;
    // Starts one write; *done turns true when it ends, *error holds its result.
    virtual void StartWrite(const char* data, size_t size, bool binary, bool* done,
                            boost::beast::error_code* error) = 0;
    virtual void StartClose(int status, bool* done) = 0;
    // Called after each processing step: a closing handshake that the peer
    // or a failure started (the stream is no longer open, the read not yet
    // ended) is cut at the close bound, so that the read ends and reports.
    virtual void WatchClose() = 0;
    // Drops the transport at once, without a closing handshake.
    virtual void Abort() = 0;
};

template <class NextLayer>
class WSConnectionOver : public WSConnection, public std::enable_shared_from_this<WSConnectionOver<NextLayer>>
{
public:
    template <class... Args>
    explicit WSConnectionOver(Args&&... args)
        : mStream(std::forward<Args>(args)...), mCloseTimer(mStream.get_executor())
    {
        mStream.read_message_max(GNKitWS::kMaxMessageBytes);
    }

    boost::beast::websocket::stream<NextLayer>& Stream() { return mStream; }

    // Open from the opening handshake until the read that ends the
    // connection has reported it, or this side closed or dropped it. A close
    // frame from the peer does not end it yet: the closing handshake and the
    // TCP teardown run on, and the report comes when they end.
    bool IsOpen() const override { return mOpen; }

    // After the opening handshake. A closing handshake that this side
    // starts ends within the close bound, the peer's TCP close included.
    void SetOpen(boost::beast::role_type role)
    {
        auto timeouts = boost::beast::websocket::stream_base::timeout::suggested(role);
        timeouts.handshake_timeout = kWSCloseBound;
        mStream.set_option(timeouts);
        mStream.control_callback(
            [this](boost::beast::websocket::frame_type kind, boost::beast::string_view)
            {
                if (kind == boost::beast::websocket::frame_type::close)
                    mCloseReceived = true;
            });
        mOpen = true;
    }

    void StartReading(DataHandler onData, ClosedHandler onClosed) override
    {
        mOnData = std::move(onData);
        mOnClosed = std::move(onClosed);
        Read();
    }

    void StartWrite(const char* data, size_t size, bool binary, bool* done,
                    boost::beast::error_code* error) override
    {
        mStream.binary(binary);
        mStream.async_write(
            boost::asio::buffer(data, size),
            [self = this->shared_from_this(), done, error](boost::beast::error_code result, size_t)
            {
                *error = result;
                *done = true;
            });
    }

    void StartClose(int status, bool* done) override
    {
        mOpen = false;
        mStream.async_close(boost::beast::websocket::close_reason(static_cast<uint16_t>(status)),
                            [self = this->shared_from_this(), done](boost::beast::error_code)
                            { *done = true; });
    }

    void WatchClose() override
    {
        if (!mOpen || mStream.is_open() || mCloseWatched)
            return;
        mCloseWatched = true;
        mCloseTimer.expires_after(kWSCloseBound);
        mCloseTimer.async_wait(
            [weak = this->weak_from_this()](boost::beast::error_code error)
            {
                const auto self = weak.lock();
                if (error || self == nullptr || !self->mOpen)
                    return;
                boost::beast::error_code ignored;
                boost::beast::get_lowest_layer(self->mStream).socket().close(ignored);
            });
    }

    void Abort() override
    {
        mOpen = false;
        boost::beast::error_code ignored;
        boost::beast::get_lowest_layer(mStream).socket().close(ignored);
    }

private:
    void Read()
    {
        mStream.async_read_some(mBuffer, kReadChunk,
                                [self = this->shared_from_this()](boost::beast::error_code error, size_t)
                                { self->Received(error); });
    }

    void Received(boost::beast::error_code error)
    {
        if (error)
        {
            const bool wasOpen = mOpen;
            mOpen = false;
            mCloseTimer.cancel();
            int status = 1006;
            std::string reason;
            // Both close frames went: a peer whose TCP close came late or
            // never, and was cut at the close bound, still closed normally.
            if (mCloseReceived)
                error = boost::beast::websocket::error::closed;
            if (error == boost::beast::websocket::error::closed)
            {
                status = mStream.reason().code;
                reason = std::string(mStream.reason().reason.data(), mStream.reason().reason.size());
            }
            else if (error == boost::beast::websocket::error::message_too_big)
                status = GNKitWS::kCloseTooBig;
            if (wasOpen && mOnClosed)
                mOnClosed(status, reason, error);
            return;
        }
        const auto data = mBuffer.data();
        const bool final = mStream.is_message_done();
        if (mOnData)
            mOnData(static_cast<const char*>(data.data()), data.size(), final);
        mBuffer.consume(mBuffer.size());
        Read();
    }

    static constexpr size_t kReadChunk = 64 * 1024;
    boost::beast::websocket::stream<NextLayer> mStream;
    boost::beast::flat_buffer mBuffer;
    DataHandler mOnData;
    ClosedHandler mOnClosed;
    boost::asio::steady_timer mCloseTimer;
    bool mOpen = false;
    bool mCloseReceived = false;
    bool mCloseWatched = false;
};
} // namespace gnkit
