#pragma once
// The fifteen fields of the polar record as the writers show them: name,
// kind and place in the record, in record order.

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "host/imp_pol_data.h"
#include "survey/point_coordinates.h"
#include "writers/record_writer.h"

namespace r326 {

enum class FieldKind { Text, Number };

struct RecordField {
    const char* name;
    FieldKind kind;
    std::size_t offset;  // in the record
    std::size_t size;    // bytes; a text holds at most size - 1 characters
    bool inTable;        // shown by the table (the never-set texts are not)
};

#define R326_TEXT(field, inTable) \
    { #field, FieldKind::Text, offsetof(ImpPolData, field), sizeof(ImpPolData::field), inTable }
#define R326_NUMBER(field) \
    { #field, FieldKind::Number, offsetof(ImpPolData, field), sizeof(double), true }

inline constexpr RecordField kRecordFields[] = {
    R326_TEXT(StaName, true),     R326_TEXT(StaCode, true),   R326_TEXT(PtName, true),
    R326_TEXT(PtCode, true),      R326_NUMBER(InstHeight),    R326_NUMBER(TargetHeight),
    R326_NUMBER(SlopeDist),       R326_NUMBER(ZenithAngle),   R326_NUMBER(HorizDist),
    R326_NUMBER(HorizAngle),      R326_NUMBER(VertDist),      R326_TEXT(Text3, false),
    R326_TEXT(Text100, false),    R326_TEXT(Text16, false),   R326_TEXT(PtCodeLong, true),
};

#undef R326_TEXT
#undef R326_NUMBER

// The column after the fields: the code in effect for the point, whichever
// of PtCode and PtCodeLong its block set (or the one in effect before).
inline constexpr const char* kCodeColumn = "Code";

// The field of a job of several downloads that names each record's
// download (its path as given, "<stdin>" for the standard input).
inline constexpr const char* kSourceColumn = "Source";

// The coordinate columns that follow the fields when points are located.
inline constexpr const char* kPointColumns[] = {"Easting", "Northing", "Height"};
inline constexpr std::size_t kPointColumnCount = 3;

// The precision columns that follow the coordinates after an adjustment:
// the standard deviations of the three, in the unit of the data.
inline constexpr const char* kPrecisionColumns[] = {"SdEasting", "SdNorthing", "SdHeight"};
inline constexpr std::size_t kPrecisionColumnCount = 3;
// Standard deviations are written rounded to 1/this of a metre (0.01 mm):
// their further digits are noise.
inline constexpr double kPrecisionStepsPerMetre = 100000.0;

// The bytes of a text field up to its first zero (all of them without one).
inline std::string_view FieldText(const ImpPolData& record, const RecordField& field)
{
    const char* text = reinterpret_cast<const char*>(&record) + field.offset;
    // Most fields of most records are empty.
    if (text[0] == '\0') return std::string_view(text, 0);
    return std::string_view(text, strnlen(text, field.size));
}

inline double FieldNumber(const ImpPolData& record, const RecordField& field)
{
    double value = 0.0;
    std::memcpy(&value, reinterpret_cast<const char*>(&record) + field.offset, sizeof value);
    return value;
}

// Easting (0), northing (1) or height (2) of `point`.
inline double PointValue(const PointCoordinates& point, std::size_t column)
{
    return column == 0 ? point.easting : column == 1 ? point.northing : point.height;
}

// SdEasting (0), SdNorthing (1) or SdHeight (2) of `precision`, rounded to
// kPrecisionStepsPerMetre; not finite when it is not known.
inline double PrecisionValue(const PointPrecision& precision, std::size_t column)
{
    const double sd = column == 0   ? precision.sdEasting
                      : column == 1 ? precision.sdNorthing
                                    : precision.sdHeight;
    return std::round(sd * kPrecisionStepsPerMetre) / kPrecisionStepsPerMetre;
}

}  // namespace r326
