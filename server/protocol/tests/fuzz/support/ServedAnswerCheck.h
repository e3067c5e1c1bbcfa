#pragma once

// What a SOAP skeleton may write for one request read from memory: nothing,
// or one answer (an HTTP message exactly as long as its head says, or a
// bare envelope), a success only after its operation ran and did not fail.
// Aborts otherwise, so the fuzzer reports it.

#include <cstdlib>
#include <string>

inline int CountInAnswer(const std::string& text, const std::string& what)
{
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// Nothing, an HTTP message without body, or one envelope (bare, or in an
// HTTP message exactly as long as its head says, a success status only
// without a fault). True when an envelope went out.
inline bool CheckAnswerFraming(const std::string& answer)
{
    if (answer.empty())
        return false;
    const bool fault = answer.find("<SOAP-ENV:Fault>") != std::string::npos;
    if (answer.compare(0, 9, "HTTP/1.1 ") == 0)
    {
        const size_t headEnd = answer.find("\r\n\r\n");
        const size_t lengthAt = answer.find("\r\nContent-Length: ");
        if (headEnd == std::string::npos || lengthAt == std::string::npos || lengthAt > headEnd)
            std::abort();
        const size_t length = std::strtoul(answer.c_str() + lengthAt + 18, nullptr, 10);
        if (answer.size() != headEnd + 4 + length)
            std::abort();
        // The runtime answers some messages that are no POST (HEAD, OPTIONS,
        // a status line instead of a request line) with an empty body.
        if (length == 0)
            return false;
        const bool success = answer.compare(0, 15, "HTTP/1.1 200 OK") == 0;
        if (success == fault)
            std::abort();
    }
    if (CountInAnswer(answer, "<SOAP-ENV:Envelope") != 1)
        std::abort();
    return true;
}

inline void CheckServedAnswer(const std::string& answer, bool ran, bool operationFailed)
{
    if (!CheckAnswerFraming(answer))
    {
        // An empty body means no operation ran.
        if (!answer.empty() && ran)
            std::abort();
        return;
    }
    // The stand-ins' records never hold a fault element, so only a failure
    // can bring one; a success needs its operation.
    const bool fault = answer.find("<SOAP-ENV:Fault>") != std::string::npos;
    if (!fault && (!ran || operationFailed))
        std::abort();
}
