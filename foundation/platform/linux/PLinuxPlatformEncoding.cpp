/*
 * Converts bytes of one text encoding to UTF-16 and back through ICU, and composes UTF-16 text
 * into a normal form. The constructor looks up the converter name once, and each conversion then
 * opens a converter of its own by that name. An encoding without a name does not fail at
 * construction: its conversions fail later, except for empty input, which is complete without a
 * converter. Decoding is all or nothing, while encoding keeps the bytes written before the first
 * failure.
 */
#include "foundation/platform/linux/PLinuxPlatformEncoding.h"

#include <cstring>
#include <string>
#include <vector>

#include <unicode/ucnv.h>
#include <unicode/unorm2.h>

namespace
{
struct ConverterName
{
    uint32_t textEncoding;
    const char* icuName;
};

// Mac Japanese has no ICU converter; Shift_JIS is the closest (see header).
const ConverterName kConverters[] = {
    {PLinuxPlatformEncoding::kMacRoman, "macintosh"},
    {PLinuxPlatformEncoding::kMacJapanese, "Shift_JIS"},
    {PLinuxPlatformEncoding::kUTF16, "UTF16_PlatformEndian"},
    {PLinuxPlatformEncoding::kISOLatin1, "ISO-8859-1"},
    {PLinuxPlatformEncoding::kWindowsLatin1, "windows-1252"},
    {PLinuxPlatformEncoding::kASCII, "US-ASCII"},
    {PLinuxPlatformEncoding::kWindowsJapanese, "windows-932"},
    {PLinuxPlatformEncoding::kUTF8, "UTF-8"},
};

// Returns null for an encoding that is not in the table; the name otherwise points to a literal
// and stays valid for good.
const char* FindConverterName(uint32_t textEncoding)
{
    for (const ConverterName& c : kConverters)
        if (c.textEncoding == textEncoding)
            return c.icuName;
    return nullptr;
}

// A converter of its own for every conversion: ICU converters carry state,
// and the encoding object is shared between threads.
class Converter
{
public:
    explicit Converter(const char* name)
    {
        UErrorCode err = U_ZERO_ERROR;
        // A null name must not reach ucnv_open, which would open ICU's default converter and
        // convert with the wrong encoding. mConverter then stays null, and callers have to test
        // Get().
        if (name != nullptr)
            mConverter = ucnv_open(name, &err);
        if (U_FAILURE(err) && mConverter != nullptr)
        {
            ucnv_close(mConverter);
            mConverter = nullptr;
        }
    }
    ~Converter()
    {
        if (mConverter != nullptr)
            ucnv_close(mConverter);
    }
    // A copy would close the same ICU converter a second time.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    UConverter* Get() const { return mConverter; }

private:
    UConverter* mConverter = nullptr;
};

// The UTF-16 units of a buffer, copied only when the bytes are not aligned
// for 16-bit access.
class Units
{
public:
    // An odd last byte is not counted. The units usually lie in the caller's buffer, which must
    // therefore outlive this object and stay unchanged while Data() is in use.
    explicit Units(const GBuffer& utf16) : mCount(utf16.GetLength() / 2)
    {
        const char* data = utf16.GetData();
        if (reinterpret_cast<uintptr_t>(data) % alignof(UChar) == 0)
            mUnits = reinterpret_cast<const UChar*>(data);
        else
        {
            mCopy.resize(mCount);
            std::memcpy(mCopy.data(), data, static_cast<size_t>(mCount) * 2);
            mUnits = mCopy.data();
        }
    }
    const UChar* Data() const { return mUnits; }
    int32_t Count() const { return mCount; }

private:
    const UChar* mUnits = nullptr;
    int32_t mCount;
    std::vector<UChar> mCopy;
};

void AssignUnits(GBuffer& out, const UChar* units, int32_t count)
{
    out.Assign(reinterpret_cast<const char*>(units), count * 2);
}

// The number is written as a signed 32-bit value, so 0xFFFFFFFF ends the name with "-1".
GBuffer MakeName(uint32_t textEncoding)
{
    std::string name = "MacPlatformEncoding_TextEncoding";
    name += std::to_string(static_cast<int32_t>(textEncoding));
    GBuffer b;
    b.Assign(name.data(), static_cast<int>(name.size()));
    return b;
}
} // namespace

PLinuxPlatformEncoding::PLinuxPlatformEncoding() : PLinuxPlatformEncoding(GetSystemTextEncoding()) {}

PLinuxPlatformEncoding::PLinuxPlatformEncoding(uint32_t textEncoding)
    : mTextEncoding(textEncoding), mName(MakeName(textEncoding)),
      mConverterName(FindConverterName(textEncoding))
{
}

PLinuxPlatformEncoding::~PLinuxPlatformEncoding() = default;

const GBuffer& PLinuxPlatformEncoding::GetName() const
{
    return mName;
}

int PLinuxPlatformEncoding::ToUnicode(const GBuffer& in, GUnicodeEncoding*, GBuffer& out)
{
    // in and out must be different buffers, since out is emptied before in is read.
    out.Assign(nullptr, 0);
    if (in.GetLength() == 0)
        return kStatusComplete;
    Converter cnv(mConverterName);
    if (cnv.Get() == nullptr)
        return kStatusFailed;

    UErrorCode err = U_ZERO_ERROR;
    // ICU's default is to put a substitute character in place of bad bytes; stopping turns them
    // into an error that can be reported.
    ucnv_setToUCallBack(cnv.Get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    // No supported encoding yields more than two units per byte.
    std::vector<UChar> units(static_cast<size_t>(in.GetLength()) * 2 + 1);
    // The extra unit in the buffer is for the closing zero: 10 bytes get 21 units. On overflow,
    // count is the full length needed, which sizes the second attempt.
    int32_t count = ucnv_toUChars(cnv.Get(), units.data(), static_cast<int32_t>(units.size()), in.GetData(),
                                  in.GetLength(), &err);
    if (err == U_BUFFER_OVERFLOW_ERROR)
    {
        // The error has to be cleared, because ICU functions return at once when they are handed a
        // failure code.
        err = U_ZERO_ERROR;
        ucnv_resetToUnicode(cnv.Get());
        units.resize(static_cast<size_t>(count) + 1);
        count = ucnv_toUChars(cnv.Get(), units.data(), static_cast<int32_t>(units.size()), in.GetData(),
                              in.GetLength(), &err);
    }
    // Bytes that are not valid text in the encoding: nothing usable.
    if (U_FAILURE(err))
        return kStatusFailed;
    AssignUnits(out, units.data(), count);
    return kStatusComplete;
}

int PLinuxPlatformEncoding::FromUnicode(const GBuffer& utf16, GBuffer& out)
{
    out.Assign(nullptr, 0);
    Units units(utf16);
    if (units.Count() == 0)
        return kStatusComplete;
    Converter cnv(mConverterName);
    if (cnv.Get() == nullptr)
        return kStatusFailed;

    UErrorCode err = U_ZERO_ERROR;
    ucnv_setFromUCallBack(cnv.Get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    // The macro gives the worst case for this many units, so one call is enough and no overflow
    // retry is needed.
    std::vector<char> bytes(UCNV_GET_MAX_BYTES_FOR_STRING(units.Count(), ucnv_getMaxCharSize(cnv.Get())));
    char* target = bytes.data();
    const UChar* source = units.Data();
    // The flush argument is true because this is the whole text, so a high surrogate at the very
    // end is an error and not held back for more input. target is moved behind the last byte
    // written.
    ucnv_fromUnicode(cnv.Get(), &target, bytes.data() + bytes.size(), &source, source + units.Count(),
                     nullptr, true, &err);
    int written = static_cast<int>(target - bytes.data());
    // Assigned before the error check so that a partial result survives. For US-ASCII, "aé" leaves
    // "a" and kStatusPartial, while "é" leaves nothing and kStatusFailed.
    out.Assign(bytes.data(), written);
    if (U_SUCCESS(err))
        return kStatusComplete;
    // Stopped at a character the encoding cannot hold (or at an unpaired
    // surrogate): the bytes before it are kept.
    return written > 0 ? kStatusPartial : kStatusFailed;
}

void PLinuxPlatformEncoding::NormalizeUnicode(GBuffer& utf16, int compatible)
{
    if (utf16.GetLength() < 2)
        return;
    // Form numbers as the callers pass them: low byte | 2 gives C (2) or KC (3).
    int form = (compatible & 0xFF) | 2;
    // 0 and 2 give form 2, 1 and 3 give form 3; 4 gives 6 and leaves the text alone. Form 2 joins
    // e and U+0301 into U+00E9; form 3 also turns the ligature U+FB01 into "fi".
    if (form != 2 && form != 3)
        return;
    UErrorCode err = U_ZERO_ERROR;
    const UNormalizer2* normalizer = form == 3 ? unorm2_getNFKCInstance(&err) : unorm2_getNFCInstance(&err);
    if (U_FAILURE(err))
        return;

    Units units(utf16);
    // Text already in the form is not rewritten. If the check itself fails, the work goes on with
    // the error cleared.
    if (unorm2_isNormalized(normalizer, units.Data(), units.Count(), &err) && U_SUCCESS(err))
        return;
    err = U_ZERO_ERROR;
    // A separate buffer is needed because units may point into utf16. The size is a first guess;
    // on overflow count tells the exact length, and a missing closing zero is only a warning to
    // ICU.
    std::vector<UChar> result(static_cast<size_t>(units.Count()) * 2 + 8);
    int32_t count = unorm2_normalize(normalizer, units.Data(), units.Count(), result.data(),
                                     static_cast<int32_t>(result.size()), &err);
    if (err == U_BUFFER_OVERFLOW_ERROR)
    {
        err = U_ZERO_ERROR;
        result.resize(static_cast<size_t>(count));
        count = unorm2_normalize(normalizer, units.Data(), units.Count(), result.data(),
                                 static_cast<int32_t>(result.size()), &err);
    }
    if (U_FAILURE(err))
        return;
    // An odd last byte is not part of any unit; keep it where it was.
    bool odd = (utf16.GetLength() & 1) != 0;
    // The byte has to be saved before AssignUnits replaces the contents of utf16.
    char last = odd ? utf16.GetData()[utf16.GetLength() - 1] : 0;
    AssignUnits(utf16, result.data(), count);
    if (odd)
        utf16 += last;
}
