#pragma once

// Base of every exception the foundation raises. An exception is a value that
// carries the numeric ID of the message describing the failure; the message
// texts live in the string tables and are looked up only when the exception
// is reported, so an exception can be raised anywhere, even when memory is
// short.

#include <cstdint>

class GException
{
public:
    // Message 2450, "General Exception".
    GException();
    explicit GException(int messageID);
    GException(const GException& other);
    GException& operator=(const GException& other);
    virtual ~GException();

    virtual int GetMessageID() const;

private:
    int32_t mMessageID;
};
