/*
 * Keeps one process-wide pointer to the installed string source and routes the static lookups
 * through it. The pointer is atomic but not owned: SetInstance deletes neither the old source nor
 * the new one, so an installed source must stay alive as long as lookups may reach it.
 */
#include "foundation/errors/GStringSource.h"

#include <atomic>

namespace
{
std::atomic<GStringSource*> gSource{nullptr};
}

GStringSource::~GStringSource() = default;

GStringSource* GStringSource::GetInstance()
{
    return gSource.load();
}

void GStringSource::SetInstance(GStringSource* source)
{
    gSource.store(source);
}

const GString& GStringSource::GetString(int id)
{
    // The pointer is read once into a local, so a SetInstance(nullptr) between the test and the
    // call cannot turn it null.
    if (GStringSource* source = GetInstance())
        return source->FindString(id);
    // Never destroyed: callers may hold it past the end of main.
    static const GString* empty = new GString;
    return *empty;
}

bool GStringSource::GetString(const GString& language, int id, GString& out)
{
    if (GStringSource* source = GetInstance())
        return source->FindString(language, id, out);
    // Clearing out keeps a text left from an earlier call from passing as a result.
    out.Clear();
    return false;
}

GString GStringSource::GetString(const GString& language, int id)
{
    GString text;
    GetString(language, id, text);
    return text;
}

GBuffer GStringSource::GetCurrentLanguageUTF8()
{
    GStringSource* source = GetInstance();
    return source != nullptr ? source->CopyCurrentLanguageUTF8() : GBuffer();
}

void GStringSource::AddBuiltInStrings(const GBuffer& language, const char* encodingName,
                                      const GStringTableEntry* rows, int rowCount, bool hexEncoded)
{
    if (GStringSource* source = GetInstance())
        source->AddTable(language, encodingName, rows, rowCount, hexEncoded);
}
