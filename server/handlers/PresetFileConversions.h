#pragma once

// Conversions between the preset-file records and the synchronisation
// service's file records. Kinds are looked up among the registered ones
// only: an extension a request names never adds a kind, and one without a
// kind is no kind.

#include "foundation/core/GTable.h"
#include "server/presets/GCVCPresetFile.h"

#include "GCVCServiceSoapH.h"

#include <vector>

class GFileType;

// One kind per element that names a registered kind, in order; the list is
// emptied first.
void ConvertFileTypesFromSoap(const std::vector<GCVCServiceSoap::FileType>& in, GTable<GFileType*>& out);

// The digest as lower-case hexadecimal digits; the type's other fields keep
// their defaults.
void ConvertPresetFileToSoap(const GCVCPresetFile& in, GCVCServiceSoap::FileInfo& out);
void ConvertPresetFilesToSoap(const GTable<GCVCPresetFile>& in, std::vector<GCVCServiceSoap::FileInfo>& out);

// A digest that is no hexadecimal text raises 2452; an unknown extension
// leaves the kind null.
void ConvertFileInfoFromSoap(const GCVCServiceSoap::FileInfo& in, GCVCPresetFile& out);
