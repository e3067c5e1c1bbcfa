#pragma once

// The section-list reader with ASCII section names: the byte-key form reads
// preference and configuration files, the text-key form trace settings.

#include "foundation/core/GBuffer.h"
#include "foundation/prefs/GDictListReader.h"
#include "foundation/text/GASCIIEncoding.h"

template <class Key, class Value> class GDictBufferReader : public GDictListReader<GBuffer, Key, Value>
{
public:
    using GDictListReader<GBuffer, Key, Value>::GDictListReader;

protected:
    void ConvertSectionName(const GString& name, GBuffer& outKey) override
    {
        name.GetBytes(outKey, GASCIIEncoding::GetInstance());
    }
};
