/*
 * Routes what the base parser reads into the string manager: BeginTable fetches the table for
 * mLanguage, and AddString stores texts there with mEncoding.
 */
#include "foundation/prefs/GStringFileReader.h"

#include "foundation/prefs/GStringManager.h"
#include "foundation/prefs/GStringTable.h"

GStringFileReader::GStringFileReader(const GPathName& path) : GStringFileReaderBase(path) {}

GStringFileReader::~GStringFileReader() = default;

void GStringFileReader::BeginTable()
{
    mTable = GStringManager::GetOrCreateTable(mLanguage);
}

void GStringFileReader::AddString(int id, const GString& text)
{
    if (mTable != nullptr)
        mTable->Set(id, text, mEncoding);
}
