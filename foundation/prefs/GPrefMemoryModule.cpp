/*
 * Keeps two section tables, the live one of the base class and mStored, and copies whole tables
 * between them; text is involved when a module is built from it or asked for it.
 */
#include "foundation/prefs/GPrefMemoryModule.h"

#include "foundation/io/GMemoryInStream.h"
#include "foundation/io/GMemoryOutStream.h"
#include "foundation/text/GUnicodeEncoding.h"

GPrefMemoryModule::GPrefMemoryModule() : GPrefModule(nullptr) {}

GPrefMemoryModule::GPrefMemoryModule(const GString& text) : GPrefModule(nullptr)
{
    GMemoryInStream stream(text.GetBuffer());
    ReadPrefsText(stream, text.GetEncoding(), mStored);
    // Both tables start equal and the module is clean.
    GetSections() = mStored;
}

GPrefMemoryModule::~GPrefMemoryModule() = default;

void GPrefMemoryModule::Read()
{
    SetDirty(false);
    GetSections() = mStored;
}

void GPrefMemoryModule::Write()
{
    if (!IsDirty())
        return;
    mStored = GetSections();
    SetDirty(false);
}

void GPrefMemoryModule::GetText(GString& outText) const
{
    GBuffer bytes;
    {
        GMemoryOutStream stream(bytes);
        // WriteTo throws on a null encoding, which this module has unless one is set, so one is
        // passed.
        WriteTo(stream, GUnicodeEncoding::GetInstance());
    }
    outText = GString(std::move(bytes), GUnicodeEncoding::GetInstance());
}
