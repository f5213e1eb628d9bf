#pragma once
// Points for a CAD drafter: a DXF drawing (AutoCAD R12 text DXF, which every
// CAD program and GDAL read) written without GDAL. Units are metres
// ($INSUNITS 6, $MEASUREMENT 1). Per point of the job (JobPoints: each
// point name once, at its fixed, adjusted or mean coordinates) that has
// coordinates: a POINT at (Easting, Northing, Height) on the layer of its code, and
// three TEXT labels beside it on their own layers: the point name above
// right (PT-NAME), the height to three decimals below right (PT-HEIGHT) and
// the code below that (PT-CODE, when there is one). Each station is a POINT
// on layer STATIONS; a station that is also a point stands at the point's
// coordinates and is labelled by the point's labels alone, any other has
// its name on STA-NAME and its height beside it. Points are drawn as a
// circle with a cross ($PDMODE 35) of the labels' height, a round size
// fitted to the drawing's extent (about 1/120 of it, from 0.01 to 10 m).
//
// Code layers: the code in upper case, characters a layer name cannot hold
// as "_", at most 31 characters; a code whose name is taken (by another
// code, or a label layer) gets "-2", "-3", ... so that no two codes share a
// layer; an empty code has layer NOCODE. Each code layer has a colour of
// its own, from a fixed palette in order of first appearance (never 7,
// black or white).
//
// With the office's code list, a listed code that names a layer has its
// points on that layer: the name in upper case, each character a layer
// name cannot hold as "_", at most 31 characters; codes naming the same
// layer share it, and a layer of the list is never renamed (a code layer
// of the same name made for another code gets the suffix). A listed code
// that gives a colour (its ACI, code_colour.h) colours its layer when it
// makes the layer; a point whose layer has another colour (a layer shared
// with a code of another colour, or one of the label and station layers)
// carries the colour itself. Codes the list does not have, or gives no
// layer, are on layers of their own as above; a layer the list gives no
// colour takes the next palette colour that neither the list nor another
// layer has, while there is one. Texts are the record's bytes (Windows-1252 in the file);
// control characters become "?". Coordinates are the shortest plain
// decimals that read back as the same doubles. The records themselves are
// not drawn.
//
// The tables (layers, extent) come before the entities in a DXF file: the
// marks wait in a temporary file until Finish writes the drawing, and the
// points whose names hash as a station's in another (where none can be made
// in the temporary folder, beside the drawing: its name and ".marks.tmp",
// ".stations.tmp"). Memory keeps 16 bytes a station name.

#include <memory>
#include <string>

#include "writers/gis/gis_writer.h"

namespace r326 {

// Creates the DXF file `path` (replacing it), its layers following the
// code list `codes` (nullptr: none; copied). Throws Failure CannotCreate
// when it cannot be created; Finish throws Io when writing fails. A
// writer destroyed without Finish removes the file.
std::unique_ptr<GisWriter> CreateDxfWriter(const std::string& path, const CodeList* codes = nullptr);

}  // namespace r326
