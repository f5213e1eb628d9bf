// The module r326_gis: GDAL's writers behind one exported entry.

#include "writers/gis/gis_module.h"

namespace {

const r326::GisModuleEntry kEntry = {&r326::CheckGisOptions, &r326::CreateGisWriter,
                                     &r326::SetOutOfMemoryEnd, &r326::CrsAsEsriWkt,
                                     &r326::CreatePointScale};

}  // namespace

extern "C" __attribute__((visibility("default"))) const r326::GisModuleEntry* r326_gis_entry()
{
    return &kEntry;
}
