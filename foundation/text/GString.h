#pragma once

// GString: the text type of every interface. A GString is encoded bytes (a
// GBuffer) plus a counted reference to the encoding they are in.
//
// Text stays in the encoding it was made in (8-bit ASCII for literals and
// numbers, UTF-8, a platform code page, UTF-16) until an operation needs
// characters: then it is converted in place to UTF-16 (machine byte order, no
// byte-order mark, no terminator) and stays UTF-16. Positions, counts and
// single characters are UTF-16 units. Texts in different encodings compare,
// hash and concatenate through their UTF-16 forms.
//
// A null encoding means "no text" (default-constructed, cleared, moved-from);
// it behaves as empty text everywhere. Only GetEncoding() and
// GetEncodingName() ("nullptr") tell it apart.
//
// Making texts from literals:
//   GString("abc")                  8-bit ASCII text. Bytes above 127 have no
//                                   ASCII character and turn into the
//                                   substitution character ("@") when the
//                                   text is converted.
//   GString::FromUTF8("Grüße €")    THE way to make a text from a UTF-8
//                                   literal (or any UTF-8 C text): the bytes
//                                   are kept in the UTF-8 encoding.
//   GString(u16text)                zero-terminated UTF-16 units.
//
// Threads: a GString is used by one thread at a time. The non-const character
// operations convert the text in place. The const overloads of the searching
// operations (Find, FindChar, FindLastChar, FindFirstOf, FindFirstNotOf,
// StartsWith, EndsWith, Mid) never write: they work on the bytes directly
// when the text is UTF-16 and on a temporary UTF-16 form otherwise. A text
// that several threads read (a global constant, a string-table entry) must be
// reached only through const references, and is best converted to UTF-16
// once (ConvertToUnicode) before it is shared, so reading it costs nothing.
//
// The global encodings exist between foundation start and stop; a text made
// while no encodings are installed has no text.

#include <cstdarg>

#include "foundation/core/GBuffer.h"

class GEncoding;
class GCharCode;
template <typename T> class GTable;

class GString
{
public:
    GString() noexcept : mEncoding(nullptr) {}
    // Zero-terminated 8-bit text, ASCII encoding; null gives empty ASCII text.
    GString(const char* text);
    // Zero-terminated text in the given encoding (length by the encoding's
    // GetTextLength); null gives empty text in that encoding.
    GString(const char* text, GEncoding* encoding);
    // Zero-terminated UTF-16 text.
    GString(const unsigned short* units);
    GString(const char* data, int length, GEncoding* encoding);
    // The buffer's bytes (a borrowed buffer stays shared), ASCII encoding.
    explicit GString(const GBuffer& bytes);
    explicit GString(GBuffer&& bytes);
    GString(GBuffer&& bytes, GEncoding* encoding);
    // Decimal text, ASCII encoding.
    explicit GString(int value);
    explicit GString(unsigned int value);
    explicit GString(long long value);
    explicit GString(unsigned long long value);
    GString(double value, int precision);
    GString(const GBuffer& format, double value);
    GString(const GString& other);
    GString(GString&& other) noexcept;
    ~GString();

    // UTF-8 text (a literal or any zero-terminated UTF-8 bytes) in the UTF-8
    // encoding; null gives empty UTF-8 text.
    static GString FromUTF8(const char* text);
    static GString FromUTF8(const char* data, int length);

    GString& operator=(const GString& other);
    // Takes the source's bytes and encoding; the source is left as no text.
    GString& operator=(GString&& other) noexcept;

    void Assign(const char* text, GEncoding* encoding);
    void Assign(const char* data, int length, GEncoding* encoding);
    // Exchanges the bytes with the buffer (it receives the former bytes).
    void Assign(GBuffer&& bytes, GEncoding* encoding);
    void Assign(int value);
    void Assign(unsigned int value);
    void Assign(int value, int minDigits);
    void Assign(double value);
    void Assign(double value, int precision);
    void Assign(const GBuffer& format, double value);
    // Length 0 and no encoding.
    void Clear();

    // ---- Inspection and conversion ----------------------------------------

    const GBuffer& GetBuffer() const { return mBytes; }
    GEncoding* GetEncoding() const { return mEncoding; }
    bool IsEmpty() const { return mBytes.GetLength() == 0; }
    // The encoding's name, or "nullptr" for no text.
    const GBuffer& GetEncodingName() const;

    // out = the text in the target encoding; returns the conversion status
    // (1 for a plain copy or no text).
    int GetBytes(GBuffer& out, GEncoding* target) const;
    GBuffer GetBytes(GEncoding* target) const;
    // The text split into the target's character codes; false (and no codes)
    // when the conversion into the target does not complete.
    bool GetCharCodes(GTable<GCharCode>& out, GEncoding* target) const;

    void ConvertToUnicode();
    // UTF-16 in normalisation form C.
    void Normalize();
    // Simple (one-to-one) case mapping of every character, independent of
    // the process locale. No text and empty text stay unchanged.
    void ToLower();
    void ToUpper();

    // ---- Comparison and hashing --------------------------------------------

    // -1, 0 or 1 between the UTF-16 forms, compared as bytes in storage order
    // (least significant byte of each unit first; then the shorter first).
    int Compare(const GString& other) const;
    // Compare < 0 between lower-cased forms; the operands are not changed.
    bool IsLessNoCase(const GString& other) const;
    // GBuffer::Hash of the UTF-16 form; equal texts hash alike.
    unsigned int Hash() const;

    // ---- Concatenation and editing (UTF-16 units) --------------------------

    GString& operator+=(const GString& other);
    void Insert(int position, const GString& text);
    // Only when position is not beyond the end.
    void Insert(int position, unsigned short unit);
    void Erase(int position, int count);
    // Replaces every occurrence of what at or after start; true when the
    // first search found one. The arguments are not changed.
    bool ReplaceAll(int start, const GString& what, const GString& with);
    bool ReplaceChar(int start, unsigned short from, unsigned short to);
    // length -1: to the end. Start beyond the end, or a length of 0 or less
    // other than -1, gives empty UTF-16 text.
    GString Mid(int start, int length = -1);
    GString Mid(int start, int length = -1) const;

    // ---- Searching (-1 when nothing is found) ------------------------------

    int Find(const GString& what, int start = 0);
    int Find(const GString& what, int start = 0) const;
    int FindChar(unsigned short unit, int start = 0);
    int FindChar(unsigned short unit, int start = 0) const;
    int FindLastChar(unsigned short unit, int end);
    int FindLastChar(unsigned short unit, int end) const;
    int FindFirstOf(const unsigned short* set, int count, int start = 0);
    int FindFirstOf(const unsigned short* set, int count, int start = 0) const;
    int FindFirstNotOf(unsigned short unit, int start = 0);
    int FindFirstNotOf(unsigned short unit, int start = 0) const;
    int FindFirstNotOf(const unsigned short* set, int count, int start = 0);
    int FindFirstNotOf(const unsigned short* set, int count, int start = 0) const;
    bool StartsWith(const GString& prefix);
    bool StartsWith(const GString& prefix) const;
    bool EndsWith(const GString& suffix);
    bool EndsWith(const GString& suffix) const;

    // ---- Numbers and placeholders ------------------------------------------

    // Parsed from the ASCII form; 0 when the text holds no number.
    int ToInt() const;
    int ToInt32() const;
    long long ToInt64() const;
    double ToDouble() const;

    // Replaces "%1" to "%9" by the numbered arguments and each "%s" by the
    // next argument in order; placeholders without an argument stay. The
    // result is UTF-16.
    void Format(const GTable<const GString*>& args);
    void Format(const GString& a1);
    void Format(const GString& a1, const GString& a2);
    void Format(const GString& a1, const GString& a2, const GString& a3);
    // Arguments as pointers, ended by a null pointer.
    void Format(const GString* first, ...);
    // "%1" to "%9" and "%s" in the UTF-16 form.
    int CountPlaceholders() const;

private:
    void SetEncoding(GEncoding* encoding);
    bool IsUnicode() const;
    // The UTF-16 form: the bytes themselves when the text is UTF-16 (scratch
    // untouched), else the conversion written into scratch.
    const GBuffer& UnicodeView(GBuffer& scratch) const;
    void FormatUnits(const GBuffer* const* args, int count);

    GBuffer mBytes;
    GEncoding* mEncoding;
};

bool operator==(const GString& left, const GString& right);
inline bool operator!=(const GString& left, const GString& right)
{
    return !(left == right);
}
bool operator<(const GString& left, const GString& right);
GString operator+(const GString& left, const GString& right);
