#pragma once

// Reads a string file into the string manager: each table's texts replace
// those of the same language and ID that were there before.

#include "foundation/prefs/GStringFileReaderBase.h"

class GStringTable;

class GStringFileReader : public GStringFileReaderBase
{
public:
    explicit GStringFileReader(const GPathName& path);
    ~GStringFileReader() override;

protected:
    void BeginTable() override;
    void AddString(int id, const GString& text) override;

private:
    GStringTable* mTable = nullptr;
};
