#pragma once

// Parser of string files (".lng"): one or more tables, each naming a language
// and an encoding and assigning texts to numeric string IDs.
//
//   StringTable English WinAnsiEncoding
//   String 100, "First line "
//               "continues here"
//   String Next, "ID 101"          // comment
//   #ifdef KT_OS_LINUX
//   String 102, "only on Linux"
//   #endif
//   EndStringTable
//
// The format has no error reports: what the parser does not understand ends
// the current table or is passed over. Subclasses receive each table and
// entry through the virtual operations.

#include "foundation/core/GTable.h"
#include "foundation/files/GPathName.h"
#include "foundation/text/GString.h"

class GBin2TextStream;
class GBufferedInStream;
class GEncoding;

class GStringFileReaderBase
{
public:
    explicit GStringFileReaderBase(const GPathName& path);
    virtual ~GStringFileReaderBase();
    GStringFileReaderBase(const GStringFileReaderBase&) = delete;
    GStringFileReaderBase& operator=(const GStringFileReaderBase&) = delete;

    // Reads the whole file once. Errors of the file system leave as the
    // stream's exceptions; texts handed on before stay handed on.
    void Parse();
    // The same on an opened input (the encoding is detected at its start).
    void Parse(GBufferedInStream& source);

    // The language code of the last table read; empty when there was none.
    const GString& GetLanguage() const { return mLanguage; }
    const GPathName& GetPath() const { return mPath; }

protected:
    // Adds the platform's symbol to the defined symbols.
    virtual void DefineSymbols();
    // Turns the header's language word into a language code.
    virtual void NormalizeLanguage();
    // A word at an entry position other than "String": true when the table
    // goes on, false when the word ends it.
    virtual bool ParseOtherLine(const GString& word, GBin2TextStream& input);
    // Words beginning with "#" that are not conditionals; ends the table.
    virtual bool HandleDirective(const GString& word, GBin2TextStream& input);
    // "#ifdef", "#ifndef" and "#endif"; false for any other word.
    virtual bool HandleConditional(const GString& word, GBin2TextStream& input);
    virtual void BeginParse();
    virtual void EndParse();
    // After each table header.
    virtual void BeginTable();
    virtual void AddString(int id, const GString& text) = 0;

    bool IsDefined(const GString& symbol) const;
    // Skips lines up to and including the matching "#endif".
    void SkipBlock(GBin2TextStream& input);

    GPathName mPath;
    GTable<GString> mSymbols;
    GString mLanguage;
    GEncoding* mEncoding = nullptr;

private:
    void Run(GBufferedInStream& source);
    // One table's entries; false when the input ended.
    bool ParseTable(GBin2TextStream& input);
    // The entry after "String"; false when the input ended before its ID.
    bool ParseEntry(GBin2TextStream& input, long long& counter);
};
