#pragma once

// A SOAP server of one generated service: each read request is served by a
// fresh context of the skeleton class, which reads the request from memory
// and writes its answer to the connection with the send time-out. The
// owner may say how a context is made, to hand it what its operations use.

#include "protocol/soapenv/SoapLimits.h"
#include "server/soap/GssRequestBounds.h"
#include "server/soap/GssSoapServerBase.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace GssSoapServing
{
// The request in memory, read by the context in place of its socket.
struct MemoryInput
{
    const std::string* mBytes;
    size_t mOffset = 0;
    // How long the answer's sends wait for room each time.
    std::chrono::milliseconds mSendBound{0};
};

size_t ReadFromMemory(struct soap* context, char* buffer, size_t length);
// Writes the answer to the context's non-blocking socket, each wait for
// room bounded.
int SendBounded(struct soap* context, const char* data, size_t length);

// Prepares a context for one read request on the socket.
void Prepare(struct soap* context, MemoryInput& input, const GssgsoapWorker& job,
             const GssSoapServerBase& server);
// Reads the request's head and answers with a client fault of the text;
// no operation runs.
void AnswerWithClientFault(struct soap* context, const char* text);
// The context's fault text, for the log.
GString FaultText(struct soap* context);
// Closes the connection unless the context already has.
void Finish(struct soap* context);
} // namespace GssSoapServing

template <class TSkeleton> class GssSoapServer : public GssSoapServerBase
{
public:
    // Makes the context of one request; called on the worker serving it.
    using MakeContext = std::function<std::unique_ptr<TSkeleton>()>;

    // Each context made by the skeleton's default constructor.
    GssSoapServer(const char* name, const char* id, const GString& host, const GRangeList& ports,
                  int greatestWorkers = kGreatestWorkers)
        : GssSoapServer(
              name, id, host, ports, [] { return std::make_unique<TSkeleton>(); }, greatestWorkers)
    {
    }
    GssSoapServer(const char* name, const char* id, const GString& host, const GRangeList& ports,
                  MakeContext makeContext, int greatestWorkers = kGreatestWorkers)
        : GssSoapServerBase(name, id, host, ports, greatestWorkers), mMakeContext(std::move(makeContext))
    {
    }
    // The workers use the skeleton's virtual operations: they end first.
    ~GssSoapServer() override { StopAndWait(); }

    void ServeRequest(GssgsoapWorker& job) override
    {
        std::unique_ptr<TSkeleton> context = mMakeContext();
        GssSoapServing::MemoryInput input{&job.GetRequest()};
        GssSoapServing::Prepare(context.get(), input, job, *this);
        job.ReleaseSocket();
        const char* denial = nullptr;
        if (!AdmitCaller(job.GetPeerOwner(), denial))
        {
            GssSoapServing::AnswerWithClientFault(context.get(), denial);
        }
        else if (const char* refusal =
                     GssRequestBounds::Check(job.GetRequest(), job.GetBodyPieces(), job.GetContentType()))
        {
            GssSoapServing::AnswerWithClientFault(context.get(), refusal);
        }
        else if (context->serve() != 0)
        {
            LogError(GString::FromUTF8(
                         ("GssgsoapWorker::Run (" + std::to_string(context->socket) + ") error: ").c_str()) +
                     GssSoapServing::FaultText(context.get()));
        }
        context->destroy();
        GssSoapServing::Finish(context.get());
    }

protected:
    // Whether the peer whose socket's owner the accept thread took may be
    // served; false with the fault text to answer. Everybody by default.
    virtual bool AdmitCaller(const GssPeerOwner& owner, const char*& outDenial)
    {
        (void)owner;
        (void)outDenial;
        return true;
    }

private:
    const MakeContext mMakeContext;
};
