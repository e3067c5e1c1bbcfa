#pragma once

// A localisable message: a message ID (or, failing that, a literal text) with
// typed arguments. It becomes text only when it is shown, in the language
// current then, so one message can travel between threads, processes and the
// two programs. ToText/FromText give the form that crosses the management
// service; every text in it is preceded by its length in UTF-16 units.

#include "foundation/core/GTable.h"
#include "foundation/text/GString.h"

#include <memory>

class GPathName;

class GLngString
{
public:
    // Argument kinds; the letters are their tags in the text form.
    enum Kind
    {
        kKindNone = 0,
        kKindStringID = 1, // "s"
        kKindInt = 2,      // "i"
        kKindText = 3,     // "S"
        kKindPath = 4,     // "p"
        kKindMessage = 5,  // "l"
        kKindMeasure = 6,  // "m": a length in points
    };

    // Deepest nesting of messages that FromText accepts.
    static constexpr int kMaxTextNesting = 32;

    class Argument
    {
    public:
        Argument() = default;
        Argument(const Argument& other);
        Argument(Argument&& other) noexcept;
        Argument& operator=(const Argument& other);
        Argument& operator=(Argument&& other) noexcept;
        ~Argument();

        static Argument MakeInt(int kind, int value);
        static Argument MakeText(GString&& text);
        static Argument MakePath(GPathName&& path);
        static Argument MakeMessage(GLngString&& message);
        static Argument MakeMeasure(double points);

        int GetKind() const { return mKind; }
        int GetInt() const { return mInt; }
        double GetDouble() const { return mDouble; }
        const GString& GetText() const { return mText; }
        const GLngString* GetMessage() const { return mMessage.get(); }
        const GPathName* GetPath() const { return mPath.get(); }

        bool operator==(const Argument& other) const;
        unsigned int Hash() const;

    private:
        int mKind = kKindNone;
        int mInt = 0;
        double mDouble = 0;
        GString mText;
        std::unique_ptr<GLngString> mMessage;
        std::unique_ptr<GPathName> mPath;
    };

    GLngString();
    explicit GLngString(int stringID);
    explicit GLngString(GString&& text);
    GLngString(const GLngString& other);
    GLngString(GLngString&& other) noexcept;
    GLngString& operator=(const GLngString& other);
    GLngString& operator=(GLngString&& other) noexcept;
    ~GLngString();

    bool IsEmpty() const;
    bool HasStringID() const { return mStringID != 0; }
    int GetStringID() const { return mStringID; }
    const GString& GetLiteralText() const { return mText; }
    int GetArgumentCount() const { return mArguments.GetCount(); }
    const Argument& GetArgument(int index) const { return mArguments[index]; }
    int GetFirstStringID() const;

    bool operator==(const GLngString& other) const;
    bool operator!=(const GLngString& other) const { return !(*this == other); }
    unsigned int Hash() const;

    void AddStringIDArgument(int stringID);
    void AddIntArgument(int value);
    void AddArgument(GString&& text);
    void AddArgument(GPathName&& path);
    void AddArgument(GLngString&& message);
    void AddMeasureArgument(double points);

    // Joins another message after this one ("%1%2" with both as arguments).
    void Append(const GLngString& other);

    // Resolves in one language; false (out emptied) when the ID of this or of
    // a nested message has no text there.
    bool GetText(const GString& language, GString& out) const;
    // Resolves in the current language, else wholly in "enUS", else empty.
    GString GetText() const;

    void ToText(GString& out) const;
    // Reads the text form. A header other than "s" or "S" gives an empty
    // message. Text that announces more than it holds, or nests messages
    // deeper than kMaxTextNesting, throws GSimpleException 2452.
    static std::unique_ptr<GLngString> FromText(const GString& text);

private:
    void WriteText(GBuffer& out) const;

    int mStringID = 0;
    GString mText;
    GTable<Argument> mArguments;
};
