#pragma once

// One open WebSocket connection of the kit, client or server side: a read
// loop that hands on each received piece with its final flag, bounded
// writes and the close. Messages are limited to GNKitWS::kMaxMessageBytes;
// Beast closes a connection that exceeds it with status 1009.

#include "network/kit/GNKit.h"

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
    // Drops the transport at once, without a closing handshake.
    virtual void Abort() = 0;
};

template <class NextLayer>
class WSConnectionOver : public WSConnection, public std::enable_shared_from_this<WSConnectionOver<NextLayer>>
{
public:
    template <class... Args> explicit WSConnectionOver(Args&&... args) : mStream(std::forward<Args>(args)...)
    {
        mStream.read_message_max(GNKitWS::kMaxMessageBytes);
    }

    boost::beast::websocket::stream<NextLayer>& Stream() { return mStream; }

    bool IsOpen() const override { return mOpen && mStream.is_open(); }
    void SetOpen() { mOpen = true; }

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
            int status = 1006;
            std::string reason;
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
    bool mOpen = false;
};
} // namespace gnkit
