#pragma once
// LandXML 1.2, the exchange format of the office packages and CAD programs
// that take survey data: the job's points and its raw observations per
// instrument setup, in UTF-8.
//
// It follows LandXML-1.2.xsd, namespace
// http://www.landxml.org/schema/LandXML-1.2, and uses these of its
// elements and attributes:
//   LandXML (date, time, version, language)
//   Units > Metric (linearUnit, areaUnit, volumeUnit, angularUnit, directionUnit)
//   CoordinateSystem (name, epsgCode), with --crs only
//   Project (name, desc) > Feature (name) > Property (label, value):
//     the download's header lines
//   Application (name, manufacturer, version)
//   Survey > InstrumentSetup (id, stationName, instrumentHeight)
//     > InstrumentPoint (pntRef), RawObservation (horizAngle, zenithAngle,
//       slopeDistance, targetHeight) > TargetPoint (pntRef)
//   CgPoints > CgPoint (name, code, desc): "northing easting elevation"
// The root's content is a choice that repeats without order, so the
// Survey is streamed as the records arrive and the CgPoints follow it at
// the end, when the job's coordinates are all in: nothing is held per
// record. Angles are in grads (gon) as the download reads them, lengths in
// metres. Texts are the record's bytes taken as Latin-1, escaped for XML
// (the C0 controls an XML 1.0 file cannot hold become U+FFFD); the texts
// that are UTF-8 already (the coordinate system as --crs gave it, the
// application, a code's description from the code list) stay UTF-8, a
// byte that is not valid UTF-8 there taken as Latin-1; numbers the
// shortest plain decimal that reads back as the same double, a number that
// is not finite left out with its attribute. Points without coordinates
// are left out of the CgPoints and counted. With the office's code list a
// point whose code it has carries the code's description as `desc`.

#include <cstddef>
#include <ctime>
#include <string>

#include "text/output_file.h"
#include "writers/record_writer.h"

namespace r326 {

class LandXmlWriter final : public RecordWriter {
public:
    // `crs` as --crs gave it (empty: no CoordinateSystem); `moment` the
    // run's date and time for the root's date and time (UTC);
    // `application` and `version` name the program that writes it;
    // `codes` the office's code list (nullptr: none), copied.
    LandXmlWriter(OutputFile& out, std::string crs, std::time_t moment,
                  std::string application, std::string version, const CodeList* codes = nullptr);
    void Header(const DownloadMetadata& metadata) override;
    void Write(const OutputRecord& record) override;
    void Station(const OutputStation& station) override;
    // The survey closed, then the CgPoints element, a CgPoint per point
    // with coordinates.
    void BeginPoints() override;
    void AddPoint(const JobPoint& point) override;
    void EndPoints() override;
    // Closes the document and `out`.
    void Finish() override;
    // Points left out: they have no coordinates.
    std::size_t SkippedPoints() const { return skipped_; }

private:
    void Open(const DownloadMetadata* metadata);
    void OpenSetup(const ImpPolData& record);
    void CloseSetup();

    OutputFile& out_;
    std::string crs_;
    std::time_t moment_;
    std::string application_;
    std::string version_;
    CodeList codes_;
    bool opened_ = false;
    bool surveyOpen_ = false;
    bool setupOpen_ = false;
    bool surveyClosed_ = false;
    std::string setupStation_;  // the open setup's StaName bytes
    double setupHeight_ = 0.0;  // and its instrument height
    std::size_t setups_ = 0;
    std::size_t skipped_ = 0;
    std::string line_;
};

// Appends `bytes` (each byte taken as Latin-1) as UTF-8 escaped for an XML
// attribute value or text: & < > " as entities, tab, line feed and
// carriage return as character references, the other C0 controls as
// U+FFFD.
void AppendXmlText(std::string& out, std::string_view bytes);

// Appends `text` (UTF-8; a byte that is not valid UTF-8 taken as its
// Latin-1 character) as UTF-8 escaped as AppendXmlText escapes; U+FFFE and
// U+FFFF, which XML 1.0 cannot hold either, become U+FFFD.
void AppendXmlUtf8Text(std::string& out, std::string_view text);

}  // namespace r326
