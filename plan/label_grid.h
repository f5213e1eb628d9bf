#pragma once
// Where labels may go on a picture: a grid of square cells over a
// rectangle, each either free or taken. A label is placed only where all
// the cells under its box are free, and then takes them, so no two labels
// (nor a label and a marker) overlap. Deterministic: the outcome depends
// only on the order of the calls.

#include <cstddef>
#include <vector>

namespace r326 {

// An upright box in picture units: left < right, top < bottom (y downwards).
struct LabelBox {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
};

class LabelGrid {
public:
    // A grid over the rectangle (left, top)..(left + width, top + height)
    // with cells of `cell` units (positive); all cells free.
    LabelGrid(double left, double top, double width, double height, double cell);

    // True when `box` lies wholly inside the rectangle and touches only
    // free cells. A box that is not finite is never free.
    bool IsFree(const LabelBox& box) const;
    // Takes the cells under `box`; the part outside the rectangle is
    // ignored.
    void Take(const LabelBox& box);

private:
    // The cells under `box`, clipped to the grid: [first, last] in each
    // axis; false when none.
    bool CellRange(const LabelBox& box, std::size_t& firstColumn, std::size_t& lastColumn,
                   std::size_t& firstRow, std::size_t& lastRow) const;

    double left_;
    double top_;
    double width_;
    double height_;
    double cell_;
    std::size_t columns_;
    std::size_t rows_;
    std::vector<bool> taken_;
};

}  // namespace r326
