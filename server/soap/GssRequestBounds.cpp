/*
 * Counts the elements, attributes, namespace declarations and ids in a raw request without
 * building a tree, and reports the first limit that is passed. Check refuses attachments first,
 * then runs one Scan. Data is pulled: Scan asks Markup for tokens, and Markup asks Bytes for the
 * bytes of the body's pieces. Markup has to read the text the way the runtime does, or the counts
 * would differ from what the runtime meets.
 */
#include "server/soap/GssRequestBounds.h"

#include <cctype>

namespace GssRequestBounds
{
// Check hands these out by pointer, so they live as long as the program.
const char kTooManyAttributes[] = "Too many attributes in one element of the request.";
const char kTooManyNamespaces[] = "Too many namespace declarations in the request.";
const char kTooManyIds[] = "Too many ids and references in the request.";
const char kTooManyElements[] = "Too many elements in the request.";
const char kAttachmentsRefused[] = "Requests with attachments are not accepted.";

namespace
{
using Pieces = std::vector<std::pair<size_t, size_t>>;

// What the markup reader hands on besides plain bytes.
enum Token : int
{
    // Tokens are negative so that they cannot be mistaken for a byte, which is 0 to 255.
    kEnd = -1,
    kOpen = -2,       // '<' of a start tag
    kClose = -3,      // '<' '/' of an end tag
    kGreater = -4,    // '>'
    kQuote = -5,      // '"'
    kApostrophe = -6, // '\''
    kReference = -7   // "&...;"
};

bool IsBlank(int c)
{
    return c >= 0 && c <= 32;
}

// The body's bytes in order across its pieces, with a few bytes of
// push-back.
class Bytes
{
public:
    Bytes(const std::string& request, const Pieces& pieces) : mRequest(request), mPieces(pieces) {}

    int Get()
    {
        if (mBackCount > 0)
            return mBack[--mBackCount];
        while (mAt >= mEnd)
        {
            if (mPiece >= mPieces.size())
                return kEnd;
            mAt = mPieces[mPiece].first;
            mEnd = mAt + mPieces[mPiece].second;
            // A piece that reaches past the request, or whose end wraps round, is dropped whole:
            // with 10 bytes in the request, a piece of 5 at offset 8 gives none.
            if (mEnd > mRequest.size() || mEnd < mAt)
                mEnd = mAt = mRequest.size();
            ++mPiece;
        }
        return static_cast<unsigned char>(mRequest[mAt++]);
    }
    // Last in, first out. kEnd need not be kept, since Get returns it again by itself once the
    // pieces are used up. Markup puts back at most two bytes in a row.
    void Unget(int c)
    {
        if (c != kEnd && mBackCount < sizeof mBack / sizeof mBack[0])
            mBack[mBackCount++] = c;
    }

private:
    const std::string& mRequest;
    const Pieces& mPieces;
    size_t mPiece = 0;
    size_t mAt = 0;
    size_t mEnd = 0;
    int mBack[4] = {};
    size_t mBackCount = 0;
};

// Reads markup as the runtime does: comments, processing instructions and
// declarations vanish wherever they stand (inside a tag or a quoted value
// too), a CDATA section's bytes are plain, blanks may follow '<'.
class Markup
{
public:
    explicit Markup(Bytes& bytes) : mBytes(bytes) {}

    int Next()
    {
        int c = mBytes.Get();
        while (c != kEnd)
        {
            if (mInCdata)
            {
                // Only "]]>" has a meaning here. A near miss is put back in reverse order and one
                // ']' is returned, so "]]]>" gives one plain ']' and then ends the section.
                if (c != ']')
                    return c;
                const int second = mBytes.Get();
                if (second != ']')
                {
                    mBytes.Unget(second);
                    return ']';
                }
                const int third = mBytes.Get();
                if (third != '>')
                {
                    mBytes.Unget(third);
                    mBytes.Unget(']');
                    return ']';
                }
                mInCdata = false;
                c = mBytes.Get();
                continue;
            }
            switch (c)
            {
            case '<':
                do
                    c = mBytes.Get();
                while (IsBlank(c));
                if (c == '!' || c == '?' || c == '%')
                {
                    if (!SkipSpecial(c))
                        return kEnd;
                    // A skipped construct yields no token; reading goes on with the byte after it,
                    // which may be the first byte of a CDATA section.
                    c = mBytes.Get();
                    continue;
                }
                if (c == '/')
                    return kClose;
                mBytes.Unget(c);
                return kOpen;
            case '>':
                return kGreater;
            case '"':
                return kQuote;
            case '\'':
                return kApostrophe;
            // "&quot;" comes out as kReference and so cannot end a quoted value. Without a
            // semicolon, the seven bytes after '&' are swallowed.
            case '&':
                // Up to seven bytes or the semicolon make one character.
                for (int i = 0; i < 7; ++i)
                {
                    c = mBytes.Get();
                    if (c == ';' || c == kEnd)
                        break;
                }
                return kReference;
            default:
                return c;
            }
        }
        return kEnd;
    }

private:
    // After "<!", "<?" or "<%": a CDATA section begins, or the construct is
    // skipped up to its matching '>'. False at the end of the body.
    bool SkipSpecial(int c)
    {
        // Counts the '<' already read. In "<!DOCTYPE a [<!ELEMENT b ANY>]>" the inner '<' raises
        // it to 2, the first '>' brings it back to 1 and the last one ends the construct.
        int depth = 1;
        if (c == '!')
        {
            c = mBytes.Get();
            if (c == '[')
            {
                // The word between the two brackets is not looked at; whatever it is, a CDATA
                // section begins.
                do
                    c = mBytes.Get();
                while (c != kEnd && c != '[');
                if (c == kEnd)
                    return false;
                mInCdata = true;
                return true;
            }
            if (c == '-' && (c = mBytes.Get()) == '-')
            {
                // A '<' or '>' inside a comment must not count, so its text is read up to "--"
                // before the loop below looks for the closing '>'.
                do
                {
                    c = mBytes.Get();
                    if (c == '-' && (c = mBytes.Get()) == '-')
                        break;
                } while (c != kEnd);
            }
        }
        else if (c == '?')
        {
            do
                c = mBytes.Get();
            while (c != kEnd && c != '?');
            if (c != kEnd)
                c = mBytes.Get();
        }
        for (; c != kEnd; c = mBytes.Get())
        {
            if (c == '<')
                ++depth;
            else if (c == '>' && --depth <= 0)
                return true;
        }
        return false;
    }

    Bytes& mBytes;
    bool mInCdata = false;
};

// What matters of an attribute's name, without keeping it.
class NameLook
{
public:
    // Keeps lower-case copies of the first six bytes of the name and of the first four after its
    // last colon, while the lengths go on counting. "SOAP-ENC:id" leaves the local part "id".
    void Add(int c)
    {
        if (c < 0)
        {
            // A reference or markup inside a name: nothing the services send;
            // it counts as whatever it might be read as.
            mOdd = true;
            return;
        }
        const char lower = static_cast<char>(std::tolower(c));
        if (mLength < sizeof mHead)
            mHead[mLength] = lower;
        ++mLength;
        if (lower == ':')
        {
            mLocalLength = 0;
            return;
        }
        if (mLocalLength < sizeof mLocal)
            mLocal[mLocalLength] = lower;
        ++mLocalLength;
    }

    bool IsNamespaceDeclaration() const
    {
        return mOdd ||
               (mLength >= 5 && std::string(mHead, 5) == "xmlns" && (mLength == 5 || mHead[5] == ':'));
    }
    bool IsIdOrReference() const
    {
        if (mOdd)
            return true;
        // A local part longer than mLocal holds is compared as empty, so "hrefs" does not pass for
        // "href".
        const std::string local(mLocal, mLocalLength <= sizeof mLocal ? mLocalLength : 0);
        return local == "id" || local == "href" || local == "ref";
    }

private:
    char mHead[6] = {};
    size_t mLength = 0;
    char mLocal[4] = {};
    size_t mLocalLength = 0;
    bool mOdd = false;
};

class Scan
{
public:
    Scan(const std::string& request, const Pieces& body, const Limits& limits)
        : mBytes(request, body), mMarkup(mBytes), mLimits(limits)
    {
    }

    const char* Run()
    {
        for (int token = mMarkup.Next(); token != kEnd && mRefusal == nullptr; token = mMarkup.Next())
        {
            if (token == kOpen)
                StartTag();
            else if (token == kClose)
                EndTag();
        }
        return mRefusal;
    }

private:
    static bool EndsName(int token)
    {
        return token == kEnd || IsBlank(token) || token == kGreater || token == '/' || token == '=';
    }

    void StartTag()
    {
        // The limit itself is allowed; the element after it is refused. The other counts work the
        // same way.
        if (++mElements > mLimits.mElements)
        {
            mRefusal = kTooManyElements;
            return;
        }
        int token = mMarkup.Next();
        while (!EndsName(token))
            token = mMarkup.Next();
        size_t attributes = 0;
        size_t declarations = 0;
        for (;;)
        {
            while (IsBlank(token))
                token = mMarkup.Next();
            if (token == kEnd)
                return;
            if (token == kGreater)
            {
                // The declarations hold for the element's children until its end tag. The count is
                // pushed even when it is zero, so that EndTag finds one entry for each open
                // element.
                mScopes.push_back(declarations);
                mInScope += declarations;
                return;
            }
            if (token == '/')
            {
                // An element closed by "/>" has no end tag, so nothing is pushed. Its declarations
                // were still checked on the way.
                token = mMarkup.Next();
                if (token == kGreater)
                    return;
                continue;
            }
            if (++attributes > mLimits.mAttributesPerElement)
            {
                mRefusal = kTooManyAttributes;
                return;
            }
            NameLook name;
            // A name is whatever stands up to a blank, '=', '/' or '>'; a
            // quote there opens no value.
            for (; !EndsName(token); token = mMarkup.Next())
                name.Add(token);
            // declarations counts this element's own: with 8 in scope and a limit of 10, its third
            // declaration makes 11 and is refused.
            if (name.IsNamespaceDeclaration() && mInScope + ++declarations > mLimits.mNamespacesInScope)
            {
                mRefusal = kTooManyNamespaces;
                return;
            }
            // mIds is a total for the whole request and does not go down when an element ends.
            if (name.IsIdOrReference() && ++mIds > mLimits.mIdsAndReferences)
            {
                mRefusal = kTooManyIds;
                return;
            }
            while (IsBlank(token))
                token = mMarkup.Next();
            if (token != '=')
                continue;
            token = mMarkup.Next();
            while (IsBlank(token))
                token = mMarkup.Next();
            if (token == kQuote || token == kApostrophe)
            {
                // Up to the same quote; markup inside is plain value.
                const int quote = token;
                do
                    token = mMarkup.Next();
                while (token != quote && token != kEnd);
                if (token == kEnd)
                    return;
                token = mMarkup.Next();
            }
            else
            {
                while (token != kEnd && !IsBlank(token) && token != kGreater && token != '/')
                    token = mMarkup.Next();
            }
        }
    }

    // Names are not compared: an end tag closes the latest open element, and one with nothing open
    // changes no count.
    void EndTag()
    {
        int token = mMarkup.Next();
        while (token != kGreater && token != kEnd)
            token = mMarkup.Next();
        if (!mScopes.empty())
        {
            mInScope -= mScopes.back();
            mScopes.pop_back();
        }
    }

    // Declared before mMarkup, which keeps a reference to it; members are built in this order.
    Bytes mBytes;
    Markup mMarkup;
    const Limits& mLimits;
    const char* mRefusal = nullptr;
    size_t mElements = 0;
    size_t mIds = 0;
    size_t mInScope = 0;
    std::vector<size_t> mScopes;
};

bool Contains(const std::string& text, const char* word)
{
    // Only the text is lowered, so word must be given in lower case.
    std::string lower;
    lower.reserve(text.size());
    for (char c : text)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find(word) != std::string::npos;
}

// The runtime reads a body that begins as a MIME boundary or a DIME record
// as attachments, whatever the header says.
bool BeginsAsAttachments(const std::string& request, const Pieces& body)
{
    // A reader of its own, so that Scan still begins at the first byte.
    Bytes bytes(request, body);
    const int first = bytes.Get();
    const int second = bytes.Get();
    if (first == '-' && second == '-')
        return true;
    // Matches the first bytes 0x0C to 0x0F.
    return first >= 0 && (first & 0xFC) == 0x0C;
}
} // namespace

const char* Check(const std::string& request, const Pieces& body, const std::string& contentType,
                  const Limits& limits)
{
    if (Contains(contentType, "multipart") || Contains(contentType, "dime") ||
        BeginsAsAttachments(request, body))
        return kAttachmentsRefused;
    // Null means that no limit was passed.
    return Scan(request, body, limits).Run();
}
} // namespace GssRequestBounds
