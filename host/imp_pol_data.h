#pragma once
// ImpPolData: the host import library's polar observation record. Fifteen
// fields laid end to end over 315 bytes, with no padding: fixed-size,
// zero-terminated single-byte texts and 64-bit IEEE doubles.

#include <cstddef>

#include "host/host_api.h"

#pragma pack(push, 1)
struct HOST_IMPORT_API ImpPolData {
    char   StaName[16];      // station name line
    char   StaCode[4];       // "STC:"
    char   PtName[16];       // point name line
    char   PtCode[4];        // "PPC:" of 0 to 3 characters
    double InstHeight;       // "INH:"
    double TargetHeight;     // "PPH:"
    double SlopeDist;        // "RTD:"
    double ZenithAngle;      // "RTV:", gon
    double HorizDist;        // computed from SlopeDist and ZenithAngle
    double HorizAngle;       // "RTH:", gon
    double VertDist;         // computed from SlopeDist and ZenithAngle
    char   Text3[3];         // never set by the import
    char   Text100[100];     // never set by the import
    char   Text16[16];       // never set by the import
    char   PtCodeLong[100];  // "PPC:" of 4 to 99 characters

    // Empties the whole record: every text empty, every number 0.0.
    void EmptyAll();
};
#pragma pack(pop)

static_assert(sizeof(ImpPolData) == 315, "ImpPolData spans 315 bytes");
static_assert(offsetof(ImpPolData, StaName) == 0);
static_assert(offsetof(ImpPolData, StaCode) == 16);
static_assert(offsetof(ImpPolData, PtName) == 20);
static_assert(offsetof(ImpPolData, PtCode) == 36);
static_assert(offsetof(ImpPolData, InstHeight) == 40);
static_assert(offsetof(ImpPolData, TargetHeight) == 48);
static_assert(offsetof(ImpPolData, SlopeDist) == 56);
static_assert(offsetof(ImpPolData, ZenithAngle) == 64);
static_assert(offsetof(ImpPolData, HorizDist) == 72);
static_assert(offsetof(ImpPolData, HorizAngle) == 80);
static_assert(offsetof(ImpPolData, VertDist) == 88);
static_assert(offsetof(ImpPolData, Text3) == 96);
static_assert(offsetof(ImpPolData, Text100) == 99);
static_assert(offsetof(ImpPolData, Text16) == 199);
static_assert(offsetof(ImpPolData, PtCodeLong) == 215);
static_assert(sizeof(double) == 8, "numbers of the record are 64-bit doubles");
