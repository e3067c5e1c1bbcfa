/*
 * Fills the base class's sections from one file when constructed and on Read, and saves them by
 * building the whole text in memory before an atomic file write replaces the old content.
 */
#include "foundation/prefs/GPrefFileModule.h"

#include "foundation/errors/GException.h"
#include "foundation/files/GAtomicFileOutStream.h"
#include "foundation/io/GMemoryOutStream.h"

GPrefFileModule::GPrefFileModule(const GPathName& path, GEncoding* encoding)
    : GPrefModule(encoding), mPath(path)
{
    try
    {
        GPrefFileModule::Read();
    }
    catch (const GException&)
    {
        GetSections().RemoveAll();
        SetDirty(false);
    }
}

GPrefFileModule::~GPrefFileModule() = default;

void GPrefFileModule::Read()
{
    // The flag and the sections are cleared before the read, so a read that throws leaves an
    // empty, clean module.
    SetDirty(false);
    GetSections().RemoveAll();
    // A damaged file still gives the sections before the damage.
    ReadPrefsFile(mPath, GetEncoding(), GetSections());
}

void GPrefFileModule::Write()
{
    if (!IsDirty())
        return;
    GBuffer text;
    {
        GMemoryOutStream stream(text);
        WriteTo(stream, GetEncoding());
    }
    GAtomicFileOutStream::WriteFile(mPath, text);
    SetDirty(false);
}

void GPrefFileModule::SetPath(const GPathName& path)
{
    mPath = path;
    // Set by hand because Write returns at once on a clean module.
    SetDirty(true);
    Write();
}
