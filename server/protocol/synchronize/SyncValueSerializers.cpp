// Serializers of the synchronisation services' numbers, flags and
// enumerations (declared extern in the description). They write what the
// generated ones would, but read as the desktop clients expect: an empty
// element is 0 (or false), and an enumeration number outside its table is
// kept. Other texts are type faults, as before.

#include "GCVCServiceSoapH.h"

#include <cstring>
#include <limits>

namespace
{

// One row of a name table: the number kept in memory and the text that stands for it in the XML.
struct EnumName
{
    int value;
    const char* name;
};

// The texts have a hyphen where the C++ enumerators have an underscore: eControl_Pong is sent as
// eControl-Pong. The numbers repeat those of the enumerations and must be kept in step with them
// by hand.
const EnumName kControlNames[] = {{0, "eControl-NoAnswer"}, {1, "eControl-Pong"}};
const EnumName kCheckStatusNames[] = {
    {0, "eCheckStatus-NoAnswer"}, {1, "eCheckStatus-Ok"}, {2, "eCheckStatus-DoReconnect"}};
// A file type added to the enumeration needs a row here too; without one it is written as its bare
// number, and its name is refused on reading.
const EnumName kFileTypeNames[] = {{0, "eFileType-VAL"}, {1, "eFileType-VLC"},  {2, "eFileType-VCMM"},
                                   {3, "eFileType-VDL"}, {4, "eFileType-VGC"},  {5, "eFileType-VOI"},
                                   {6, "eFileType-QPP"}, {7, "eFileType-VTO"},  {8, "eFileType-VQWS"},
                                   {9, "eFileType-VVS"}, {10, "eFileType-QCC"}, {11, "eFileType-TXT"},
                                   {12, "eFileType-VSC"}};

// An empty text counts as blank, as the loop then never runs; this is what lets an empty element
// read as 0 or false.
bool IsBlank(const char* text)
{
    for (; *text != '\0'; ++text)
    {
        // Unsigned, so that bytes above 127 do not turn negative and pass for blanks where char is
        // signed. Control characters count as blanks, tabs and line breaks among them.
        const unsigned char c = static_cast<unsigned char>(*text);
        if (c > ' ')
            return false;
    }
    return true;
}

// A decimal integer within [low, high], blanks around it allowed.
bool ParseDecimal(const char* text, long long low, long long high, long long* value)
{
    while (*text != '\0' && static_cast<unsigned char>(*text) <= ' ')
        ++text;
    // The sign is noted before it is skipped. One sign at most is taken, so "--5" fails at the
    // digit test below.
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    // At least one digit is required, which refuses a lone sign or a name.
    if (*text < '0' || *text > '9')
        return false;
    long long number = 0;
    // The digits are gathered without the sign, so the magnitude may go one past high: for int,
    // 2147483648 has to get through for the sake of -2147483648. Stopping there also keeps a long
    // row of digits from overflowing the long long.
    for (; *text >= '0' && *text <= '9'; ++text)
    {
        number = number * 10 + (*text - '0');
        if (number > high + 1)
            return false;
    }
    while (*text != '\0' && static_cast<unsigned char>(*text) <= ' ')
        ++text;
    // Anything left after the trailing blanks spoils the number: "12 " gives 12, while "12a" and
    // "1.5" fail.
    if (*text != '\0')
        return false;
    number = negative ? -number : number;
    // The exact bounds are tested once the sign is applied: 2147483648 passed the loop but is too
    // large for int, and -1 lies below the low bound 0 of an unsigned number.
    if (number < low || number > high)
        return false;
    *value = number;
    return true;
}

// Shared by int and unsigned int, whose limits come from the type. A number out of range or any
// other text gives SOAP_TYPE, and the target then keeps its old value.
template <class T> int ReadNumber(struct soap* context, const char* text, T* value)
{
    // Without a text there is nothing to convert, and the error held by the context is passed on.
    if (text == nullptr)
        return context->error;
    if (IsBlank(text))
    {
        *value = 0;
        return SOAP_OK;
    }
    long long number = 0;
    // The largest limit in use, 4294967295, fits in a long long, so the range is checked before
    // narrowing and the cast cannot change the number.
    if (!ParseDecimal(text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), &number))
        return context->error = SOAP_TYPE;
    *value = static_cast<T>(number);
    return SOAP_OK;
}

// A plain function around the template, with the pointer type ReadElement expects of a converter.
// ReadEnum uses it for its numbers.
int ReadInt(struct soap* context, const char* text, int* value)
{
    return ReadNumber(context, text, value);
}

int ReadUnsignedInt(struct soap* context, const char* text, unsigned int* value)
{
    return ReadNumber(context, text, value);
}

// Besides a blank text just four are taken: false, 0, true and 1. "TRUE" or "2" is a type fault.
int ReadBool(struct soap* context, const char* text, bool* value)
{
    if (text == nullptr)
        return context->error;
    if (IsBlank(text) || !std::strcmp(text, "false") || !std::strcmp(text, "0"))
        *value = false;
    else if (!std::strcmp(text, "true") || !std::strcmp(text, "1"))
        *value = true;
    else
        return context->error = SOAP_TYPE;
    return SOAP_OK;
}

// Gives the text to write for a value. The table is taken by reference so that its length comes
// along and the loop covers each row.
template <std::size_t N> const char* NameOf(struct soap* context, const EnumName (&names)[N], int value)
{
    for (const EnumName& entry : names)
    {
        if (entry.value == value)
            return entry.name;
    }
    // A number outside the table is written in digits: 7 as a control value gives "7", which
    // ReadEnum turns back into 7.
    return soap_int2s(context, value);
}

// Exact names first, then any decimal number, which is kept as it is.
template <class Enum, std::size_t N>
int ReadEnum(struct soap* context, const EnumName (&names)[N], const char* text, Enum* value)
{
    if (text == nullptr)
        return context->error;
    // In the control table "eControl-Pong" gives 1 at once; "econtrol-pong" matches no row and
    // then fails as a number.
    for (const EnumName& entry : names)
    {
        if (!std::strcmp(entry.name, text))
        {
            *value = static_cast<Enum>(entry.value);
            return SOAP_OK;
        }
    }
    // ReadInt brings its treatment of blanks along, so an empty element becomes the enumerator
    // with number 0. The enumerations have int as their underlying type, so the cast below can
    // hold whatever number was read.
    int number = 0;
    if (ReadInt(context, text, &number))
        return context->error;
    *value = static_cast<Enum>(number);
    return SOAP_OK;
}

// A member's xsi:type, when it has one, must name its type; a flag may use
// any prefix for "boolean".
bool HasAcceptableType(struct soap* context, const char* type, bool isFlag)
{
    // An element without xsi:type is accepted, and so is any type when the caller names none to
    // check against.
    if (*context->type == '\0' || type == nullptr || *type == '\0')
        return true;
    // soap_match_tag returns 0 for a match. It compares namespaces, so the peer's prefix may
    // differ from ours.
    if (!soap_match_tag(context, context->type, type))
        return true;
    if (isFlag)
    {
        // Only the part after the colon counts: "x:boolean" and a bare "boolean" pass, "x:int"
        // does not.
        const char* colon = std::strchr(context->type, ':');
        return !std::strcmp(colon ? colon + 1 : context->type, "boolean");
    }
    return false;
}

// Reads one element holding a value, as the generated readers do, with a
// converter of our own.
template <class T>
T* ReadElement(struct soap* context, const char* tag, T* value, const char* type, int typeNumber, bool isFlag,
               int (*convert)(struct soap*, const char*, T*))
{
    // Null stands for failure throughout this function, with the reason left in the context.
    if (soap_element_begin_in(context, tag, 0, nullptr))
        return nullptr;
    // Checked before anything is stored, so a wrong type leaves the caller's value alone.
    if (!HasAcceptableType(context, type, isFlag))
    {
        context->error = SOAP_TYPE;
        return nullptr;
    }
    // Registers the value under the element's id, so that references elsewhere in the message can
    // find it. If the caller passed null, the runtime allocates the value, so the returned pointer
    // is the one to use from here on.
    value = static_cast<T*>(soap_id_enter(context, context->id, value, typeNumber, sizeof(T), nullptr,
                                          nullptr, nullptr, nullptr));
    if (value == nullptr)
        return nullptr;
    // In the encoded style an element may hold its value or point to it: an href of "#id1" names
    // another element that carries it.
    if (*context->href != '#')
    {
        // The text stands before the end tag in the stream, so it is converted first. An element
        // closed within its own start tag has no body and therefore no end tag to read.
        const int error = convert(context, soap_value(context), value);
        if ((context->body && soap_element_end_in(context, tag)) || error)
            return nullptr;
    }
    else
    {
        // The target may come later in the message. The runtime then notes this place and fills it
        // when the target is read, so the value may not be set yet when this function returns.
        value = static_cast<T*>(soap_id_forward(context, context->href, value, 0, typeNumber, typeNumber,
                                                sizeof(T), 0, nullptr, nullptr));
        if (context->body && soap_element_end_in(context, tag))
            return nullptr;
    }
    return value;
}

// The soap_out functions below all end here and differ only in type number and text.
int WriteElement(struct soap* context, const char* tag, int id, const void* value, const char* type,
                 int typeNumber, const char* text)
{
    // The value's address and type number decide whether the element carries an id, which is why
    // the pointer comes along with the finished text. If the start tag fails, the text is not
    // sent.
    if (soap_element_begin_out(context, tag, soap_embedded_id(context, id, value, typeNumber), type) ||
        soap_send(context, text))
        return context->error;
    return soap_element_end_out(context, tag);
}

// Binds the table to the reader, since a converter for ReadElement has no parameter for one. The
// next two functions do the same for their enumerations.
int ReadControl(struct soap* context, const char* text, ControlEnumValue* value)
{
    return ReadEnum(context, kControlNames, text, value);
}

int ReadCheckStatus(struct soap* context, const char* text, CheckStatusEnumValue* value)
{
    return ReadEnum(context, kCheckStatusNames, text, value);
}

int ReadFileType(struct soap* context, const char* text, VelmoraFileTypeValue* value)
{
    return ReadEnum(context, kFileTypeNames, text, value);
}

} // namespace

// xsd:int
void soap_default_xsd__int(struct soap*, int* value)
{
    *value = 0;
}
// The generated code calls these functions by names built from the typedef in the description, so
// a renamed typedef needs the same change here.
const char* soap_xsd__int2s(struct soap* context, int value)
{
    return soap_int2s(context, value);
}
// Converts a text without an element around it. The element reader uses the same ReadInt, so both
// accept the same texts.
int soap_s2xsd__int(struct soap* context, const char* text, int* value)
{
    return ReadInt(context, text, value);
}
int soap_out_xsd__int(struct soap* context, const char* tag, int id, const int* value, const char* type)
{
    return WriteElement(context, tag, id, value, type, SOAP_TYPE_xsd__int, soap_int2s(context, *value));
}
int* soap_in_xsd__int(struct soap* context, const char* tag, int* value, const char* type)
{
    // The false asks for a full match of the type name; the boolean reader alone passes true.
    return ReadElement(context, tag, value, type, SOAP_TYPE_xsd__int, false, ReadInt);
}

// NoReturnValue: an int under its own type name.
void soap_default_NoReturnValue(struct soap*, int* value)
{
    *value = 0;
}
const char* soap_NoReturnValue2s(struct soap* context, int value)
{
    return soap_int2s(context, value);
}
int soap_s2NoReturnValue(struct soap* context, const char* text, int* value)
{
    return ReadInt(context, text, value);
}
int soap_out_NoReturnValue(struct soap* context, const char* tag, int id, const int* value, const char* type)
{
    // Both this type and xsd__int are int in C++; the separate type number lets the runtime tell
    // them apart when it tracks ids.
    return WriteElement(context, tag, id, value, type, SOAP_TYPE_NoReturnValue, soap_int2s(context, *value));
}
int* soap_in_NoReturnValue(struct soap* context, const char* tag, int* value, const char* type)
{
    return ReadElement(context, tag, value, type, SOAP_TYPE_NoReturnValue, false, ReadInt);
}

// xsd:unsignedInt
void soap_default_xsd__unsignedInt(struct soap*, unsigned int* value)
{
    *value = 0;
}
const char* soap_xsd__unsignedInt2s(struct soap* context, unsigned int value)
{
    return soap_unsignedInt2s(context, value);
}
int soap_s2xsd__unsignedInt(struct soap* context, const char* text, unsigned int* value)
{
    // "-1" is a type fault here and does not wrap round to 4294967295.
    return ReadUnsignedInt(context, text, value);
}
int soap_out_xsd__unsignedInt(struct soap* context, const char* tag, int id, const unsigned int* value,
                              const char* type)
{
    return WriteElement(context, tag, id, value, type, SOAP_TYPE_xsd__unsignedInt,
                        soap_unsignedInt2s(context, *value));
}
unsigned int* soap_in_xsd__unsignedInt(struct soap* context, const char* tag, unsigned int* value,
                                       const char* type)
{
    return ReadElement(context, tag, value, type, SOAP_TYPE_xsd__unsignedInt, false, ReadUnsignedInt);
}

// xsd:boolean
void soap_default_xsd__boolean(struct soap*, bool* value)
{
    *value = false;
}
const char* soap_xsd__boolean2s(struct soap*, bool value)
{
    // Flags are written as words, though 1 and 0 are accepted on reading.
    return value ? "true" : "false";
}
int soap_s2xsd__boolean(struct soap* context, const char* text, bool* value)
{
    return ReadBool(context, text, value);
}
int soap_out_xsd__boolean(struct soap* context, const char* tag, int id, const bool* value, const char* type)
{
    return WriteElement(context, tag, id, value, type, SOAP_TYPE_xsd__boolean, *value ? "true" : "false");
}
bool* soap_in_xsd__boolean(struct soap* context, const char* tag, bool* value, const char* type)
{
    // The true lets the element's type have any prefix before "boolean".
    return ReadElement(context, tag, value, type, SOAP_TYPE_xsd__boolean, true, ReadBool);
}

// ControlEnum
void soap_default_ControlEnum(struct soap*, enum ControlEnumValue* value)
{
    *value = GCVCServiceSoap::eControl_NoAnswer;
}
const char* soap_ControlEnum2s(struct soap* context, enum ControlEnumValue value)
{
    return NameOf(context, kControlNames, value);
}
int soap_s2ControlEnum(struct soap* context, const char* text, enum ControlEnumValue* value)
{
    return ReadControl(context, text, value);
}
int soap_out_ControlEnum(struct soap* context, const char* tag, int id, const enum ControlEnumValue* value,
                         const char* type)
{
    return WriteElement(context, tag, id, value, type, SOAP_TYPE_ControlEnum,
                        NameOf(context, kControlNames, *value));
}
enum ControlEnumValue* soap_in_ControlEnum(struct soap* context, const char* tag,
                                           enum ControlEnumValue* value, const char* type)
{
    // An empty element gives eControl_NoAnswer, while a failed read gives null.
    return ReadElement(context, tag, value, type, SOAP_TYPE_ControlEnum, false, ReadControl);
}

// CheckStatusEnum
void soap_default_CheckStatusEnum(struct soap*, enum CheckStatusEnumValue* value)
{
    *value = GCVCServiceSoap::eCheckStatus_NoAnswer;
}
const char* soap_CheckStatusEnum2s(struct soap* context, enum CheckStatusEnumValue value)
{
    return NameOf(context, kCheckStatusNames, value);
}
int soap_s2CheckStatusEnum(struct soap* context, const char* text, enum CheckStatusEnumValue* value)
{
    // Both "eCheckStatus-Ok" and "1" give eCheckStatus_Ok.
    return ReadCheckStatus(context, text, value);
}
int soap_out_CheckStatusEnum(struct soap* context, const char* tag, int id,
                             const enum CheckStatusEnumValue* value, const char* type)
{
    return WriteElement(context, tag, id, value, type, SOAP_TYPE_CheckStatusEnum,
                        NameOf(context, kCheckStatusNames, *value));
}
enum CheckStatusEnumValue* soap_in_CheckStatusEnum(struct soap* context, const char* tag,
                                                   enum CheckStatusEnumValue* value, const char* type)
{
    // A status of 5 from a peer arrives as 5, so code that switches over the result has to expect
    // values without an enumerator.
    return ReadElement(context, tag, value, type, SOAP_TYPE_CheckStatusEnum, false, ReadCheckStatus);
}

// VelmoraFileType
void soap_default_VelmoraFileType(struct soap*, enum VelmoraFileTypeValue* value)
{
    *value = GCVCServiceSoap::eFileType_VAL;
}
const char* soap_VelmoraFileType2s(struct soap* context, enum VelmoraFileTypeValue value)
{
    return NameOf(context, kFileTypeNames, value);
}
int soap_s2VelmoraFileType(struct soap* context, const char* text, enum VelmoraFileTypeValue* value)
{
    // Number 0 is eFileType_VAL, so an empty text reads as that type; the other two enumerations
    // have a no-answer value at 0.
    return ReadFileType(context, text, value);
}
int soap_out_VelmoraFileType(struct soap* context, const char* tag, int id,
                             const enum VelmoraFileTypeValue* value, const char* type)
{
    // File type 11 goes out as "eFileType-TXT", a 13 as "13".
    return WriteElement(context, tag, id, value, type, SOAP_TYPE_VelmoraFileType,
                        NameOf(context, kFileTypeNames, *value));
}
enum VelmoraFileTypeValue* soap_in_VelmoraFileType(struct soap* context, const char* tag,
                                                   enum VelmoraFileTypeValue* value, const char* type)
{
    // The type number has to be the one the writer uses, since ids and references are matched by
    // it.
    return ReadElement(context, tag, value, type, SOAP_TYPE_VelmoraFileType, false, ReadFileType);
}
