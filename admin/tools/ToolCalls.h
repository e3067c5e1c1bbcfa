#pragma once

// One management call of a tool: a proxy of its own to the found server,
// the logged call, the proxy gone again.

#include "admin/connection/GCVATClient.h"
#include "admin/connection/GssSoapCalls.h"
#include "admin/tools/GCVATMainTool.h"

#include <QString>

#include <memory>
#include <string>

template <class Operation, class Record>
bool CallServer(Operation operation, Record& record, const char* description)
{
    std::unique_ptr<GCVATManagerProxy> proxy(GCVATMainTool::Get()->GetClient()->CreateProxy());
    return GssSoapCalls::Call(*proxy, operation, record, description);
}

// The text as the service carries it.
inline std::string ToSoap(const QString& text)
{
    std::string out;
    ConvertQStringToSoap(text, out);
    return out;
}
