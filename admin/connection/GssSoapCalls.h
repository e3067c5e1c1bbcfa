#pragma once

// The logged management call: every call of the application goes through
// Call, which writes "GssSoapCalls - <time stamp><description>", runs the
// proxy's operation on a fresh answer, logs a failure with the fault, turns
// the answer into the caller's record (also after a failure) and ends with
// an empty line.

#include "admin/connection/ProxyWrapper.h"
#include "admin/records/AdminConversions.h"

#include "protocol/management/conversions/GCVASResult.h"
#include "protocol/management/conversions/ManagementConversions.h"

#include "foundation/system/GDumpStream.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <type_traits>

namespace GssSoapCalls
{
// The record of each answer type.
inline void ConvertAnswer(const GCVAServiceSoap::UserListRV& in, GCVASResult<GTable<GCVASUser>>& out)
{
    ConvertUserListRVFromSoap(in, out);
}
inline void ConvertAnswer(const GCVAServiceSoap::UserRV& in, GCVASResult<GCVASUser>& out)
{
    ConvertUserRVFromSoap(in, out);
}
inline void ConvertAnswer(const GCVAServiceSoap::LngStringRV& in, GCVASResult<GLngString>& out)
{
    ConvertLngStringRVFromSoap(in, out);
}
inline void ConvertAnswer(const GCVAServiceSoap::StringRV& in, GCVASResult<QString>& out)
{
    ConvertStringRVFromSoap(in, out);
}
inline void ConvertAnswer(const GCVAServiceSoap::StringListRV& in, GCVASResult<QStringList>& out)
{
    ConvertStringListRVFromSoap(in, out);
}
inline void ConvertAnswer(const GCVAServiceSoap::GroupInfoRV& in, GCVASResult<GCVATClientGroupInfo>& out)
{
    ConvertGroupInfoRVFromSoap(in, out);
}
inline void ConvertAnswer(const GCVAServiceSoap::ConnectionInfoListRV& in,
                          GCVASResult<QList<GCVATConnectionInfo>>& out)
{
    ConvertConnectionInfoListRVFromSoap(in, out);
}
inline void ConvertAnswer(const GCVAServiceSoap::ReturnValue& in, GLngString& out)
{
    ConvertErrorFromSoap(in, out);
}
inline void ConvertAnswer(const GCVAServiceSoap::Preferences& in, GCVATPreferences& out)
{
    ConvertClientPreferencesFromSoap(in, out);
}
inline void ConvertAnswer(const GCVAServiceSoap::HostInfo& in, GCVAServiceSoap::HostInfo& out)
{
    out.mPort = in.mPort;
    out.mHostname = in.mHostname;
    out.mIP = in.mIP;
}
inline void ConvertAnswer(const int& in, int& out)
{
    out = in;
}
inline void ConvertAnswer(const GCVAServiceSoap::Version& in, GCVAServiceSoap::Version& out)
{
    out.mMajor = in.mMajor;
    out.mMinor = in.mMinor;
}

// The answer type that an operation (a callable taking the proxy and the
// answer) fills.
template <class F> struct AnswerOf : AnswerOf<decltype(&F::operator())>
{
};
template <class C, class R, class P, class A> struct AnswerOf<R (C::*)(P&, A&) const>
{
    using type = A;
};

// True for result code 0; otherwise writes
// `Failed " <description> ":<fault string>` and the fault detail.
bool LogFailure(GCVAServiceSoap::QCManagerProxy& proxy, const char* description, int result);

// True when the call went through, whatever the answer's error field says.
// The operation is called with the proxy and a default answer.
template <class Operation, class Record>
bool Call(GCVAServiceSoap::QCManagerProxy& proxy, Operation operation, Record& record,
          const char* description)
{
    using Answer = typename AnswerOf<Operation>::type;
    using GDump::gDump;
    gDump << "GssSoapCalls - " << GDump::TimeStamp << description << std::endl;
    Answer answer{};
    const int result = operation(proxy, answer);
    const bool succeeded = LogFailure(proxy, description, result);
    ConvertAnswer(static_cast<const Answer&>(answer), record);
    gDump << std::endl;
    return succeeded;
}
} // namespace GssSoapCalls

// True when the call succeeded and the error is empty; otherwise shows an
// error box under the title with the server's text, or the connection
// message when the call itself failed.
bool ReportSoapFailure(const QString& title, bool succeeded, const GLngString& error);
