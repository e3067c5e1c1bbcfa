/*
 * Gives typed access to the MIME component's numbered properties and methods. The accessors
 * forward to the base class with a property number and, for headers and parts, an index. Events
 * come in through HandleEvent, which passes an error with at least two parameters to FireError and
 * answers 0 to the rest.
 */
#pragma once

// The layer's wrapper over the kit's MIME component (the multipart decoder).

#include "network/binding/GNKitEventObject.h"

class MIME : public GNKitEventObject
{
public:
    MIME();
    ~MIME() override;

    int SetDecodeFile(const std::string& path) { return SetBytes(GNKitMIME::kDecodeFile, path); }
    int SetHeaderCount(int count) { return SetInteger(GNKitMIME::kHeaderCount, count); }
    int GetHeaderCount() const { return static_cast<int>(GetInteger(GNKitMIME::kHeaderCount)); }
    int SetHeaderName(int index, const std::string& name)
    {
        // SetBytes takes the value before the index, the reverse of this method's own order.
        return SetBytes(GNKitMIME::kHeaderName, name, index);
    }
    std::string GetHeaderName(int index) const { return GetBytes(GNKitMIME::kHeaderName, index); }
    int SetHeaderValue(int index, const std::string& value)
    {
        return SetBytes(GNKitMIME::kHeaderValue, value, index);
    }
    std::string GetHeaderValue(int index) const { return GetBytes(GNKitMIME::kHeaderValue, index); }
    int SetHeaders(const std::string& text) { return SetBytes(GNKitMIME::kHeaders, text); }
    int GetPartCount() const { return static_cast<int>(GetInteger(GNKitMIME::kPartCount)); }
    // One of the part's text properties (GNKitMIME::kPart...).
    std::string GetPartText(int property, int index) const { return GetBytes(property, index); }
    // Not narrowed to int like the counts, so a part larger than 2147483647 bytes keeps its size.
    long long GetPartSize(int index) const { return GetInteger(GNKitMIME::kPartSize, index); }

    int Config(const char* setting) { return CallWithText(GNKitMIME::kConfig, setting); }
    int Decode() { return CallMethod(GNKitMIME::kDecode, 0, nullptr, nullptr); }
    // The file that holds the part's content; empty when the kit has none.
    std::string GetPartContentFile(int index);

    // The default ignores the error and returns 0.
    virtual int FireError(int code, const std::string& description);

protected:
    int HandleEvent(int eventID, int paramCount, void* params[], int lengths[]) override;
};
