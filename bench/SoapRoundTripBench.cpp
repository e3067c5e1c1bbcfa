// One synchronisation request served end to end through memory streams: our
// skeleton (adapters on the generated one) against the generated skeleton on
// the same description, for a long file list and a 1 MiB hex answer.

#include "bench/SoapRequests.h"
#include "server/protocol/synchronize/QCSynchronizeService.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace GCVCServiceSoap;

// Measures a request from parsing to the serialised answer, with string streams in place of a
// socket. ServeOnce runs the request on BenchService, which puts the same handlers over whichever
// skeleton it is given, so only the skeleton differs within a pair. The request text selects the
// handler, and that handler copies a prepared list or string into the response.
constexpr int kFileCount = 1000;
constexpr size_t kHexSize = 1u << 20;

const std::vector<FileInfo>& Files()
{
    // Built on the first call and kept until the program ends; later requests only copy it.
    static const std::vector<FileInfo> files = []
    {
        std::vector<FileInfo> list(kFileCount);
        for (int i = 0; i < kFileCount; ++i)
        {
            list[i].mClientFilePath = "Team/Presets/file" + std::to_string(i) + ".vsc";
            list[i].mServerFileID = "/srv/database/Team/Presets/file" + std::to_string(i) + ".vsc";
            list[i].mFileType.mExtension = "vsc";
            list[i].mHexMD5Hash = "0123456789abcdef0123456789abcdef";
        }
        return list;
    }();
    return files;
}

const std::string& Hex()
{
    static const std::string hex = []
    {
        static const char kDigits[] = "0123456789abcdef";
        std::string text(kHexSize, '0');
        // Since 7 and 16 share no factor, every run of 16 characters holds each digit once: 0, 7,
        // e, 5, c and so on.
        for (size_t i = 0; i < kHexSize; ++i)
            text[i] = kDigits[(i * 7) % 16];
        return text;
    }();
    return hex;
}

// The same handlers over either skeleton.
template <class Base> class BenchService : public Base
{
public:
    // ServeOnce constructs its services directly and does not ask for copies.
    QCSynchronizeGeneratedService* copy() override { return nullptr; }
    int GetListOfFilesToSync(const std::string&, std::vector<FileType>, FileInfoRV& out) override
    {
        out.mFileInfo = Files();
        return SOAP_OK;
    }
    // The two requests below name only GetListOfFilesToSync and SyncFile, so the other handlers
    // just report success and leave their outputs untouched.
    int GetPreferredSyncInterval(UIntRV&) override { return SOAP_OK; }
    int SyncFile(const FileInfo&, StringRV& out) override
    {
        out.mString = Hex();
        return SOAP_OK;
    }
    int GetRestricted(const std::string&, const std::string&, BoolRV&) override { return SOAP_OK; }
    int GetVersion(VersionRV&) override { return SOAP_OK; }
    int Translate(const std::string&, const std::string&, StringRV&) override { return SOAP_OK; }
    int Ping(ControlEnum&) override { return SOAP_OK; }
    int RegisterClient(const ClientInfo&, BoolReturnValue&) override { return SOAP_OK; }
    int UnregisterClient(const ClientInfo&, NoReturnValue&) override { return SOAP_OK; }
    int SubscribeToFileType(const FileTypeSubscription&, BoolReturnValue&) override { return SOAP_OK; }
    int CheckStatus(const ClientInfo&, CheckStatusEnum&) override { return SOAP_OK; }
};

// The handler ignores the user name and the file type, so the answer is the whole list whatever
// they say.
const std::string kListRequest =
    SyncSoapRequest("<GCVC:GetListOfFilesToSync><inUserName>bob</inUserName><inFileTypes>"
                    "<mExtension>vsc</mExtension></inFileTypes></GCVC:GetListOfFilesToSync>");
const std::string kSyncFileRequest = SyncSoapRequest(
    "<GCVC:SyncFile><inFileInfo><mServerFileID>/srv/a.vsc</mServerFileID></inFileInfo></GCVC:SyncFile>");

template <class Base> void ServeOnce(benchmark::State& state, const std::string& request)
{
    size_t written = 0;
    for (auto _ : state)
    {
        // Streams and service are new in each iteration, so their construction counts in the time.
        // The streams are declared before the service and therefore outlive it, which matters
        // because it holds pointers to them.
        std::istringstream in(request);
        std::ostringstream out;
        BenchService<Base> service;
        service.is = &in;
        service.os = &out;
        // SkipWithError does not leave the loop by itself, hence the break.
        if (service.serve() != SOAP_OK)
        {
            state.SkipWithError("serve failed");
            break;
        }
        // Releases what the runtime allocated for this request; the answer is already in the
        // stream.
        service.destroy();
        written = out.str().size();
        benchmark::DoNotOptimize(written);
    }
    // Throughput counts the bytes of the answer, not of the request. The last size stands for all
    // iterations because the request and the handler data do not change.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(written));
}

void SoapRoundTripFiles_ours(benchmark::State& state)
{
    ServeOnce<QCSynchronizeService>(state, kListRequest);
}
void SoapRoundTripFiles_reference(benchmark::State& state)
{
    ServeOnce<QCSynchronizeGeneratedService>(state, kListRequest);
}
void SoapRoundTripHex_ours(benchmark::State& state)
{
    ServeOnce<QCSynchronizeService>(state, kSyncFileRequest);
}
void SoapRoundTripHex_reference(benchmark::State& state)
{
    ServeOnce<QCSynchronizeGeneratedService>(state, kSyncFileRequest);
}

} // namespace

BENCHMARK(SoapRoundTripFiles_ours)->Name("SoapRoundTrip/ours/1000 FileInfo")->Unit(benchmark::kMillisecond);
BENCHMARK(SoapRoundTripFiles_reference)
    ->Name("SoapRoundTrip/reference/1000 FileInfo")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SoapRoundTripHex_ours)->Name("SoapRoundTrip/ours/1 MiB hex")->Unit(benchmark::kMillisecond);
BENCHMARK(SoapRoundTripHex_reference)
    ->Name("SoapRoundTrip/reference/1 MiB hex")
    ->Unit(benchmark::kMillisecond);
