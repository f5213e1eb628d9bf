/*
 * Keeps one taken flag per cell, row by row, for a rectangle of the picture. IsFree and Take both
 * turn a box into a cell range through CellRange, so they agree on which cells it covers. A caller
 * asks IsFree first and then calls Take, which does not check.
 */
#include "plan/label_grid.h"

#include <algorithm>
#include <cmath>

namespace r326 {

namespace {

// Rounds up so that the last, partly used cell exists: a length of 100 with cells of 30 gives 4.
// At least one cell is kept, which CellOf's count - 1 needs.
std::size_t CellCount(double length, double cell)
{
    return static_cast<std::size_t>(std::max(1.0, std::ceil(length / cell)));
}

// The cell of `offset` units into an axis of `count` cells, clamped.
std::size_t CellOf(double offset, double cell, std::size_t count)
{
    // Clamped while still a double, because converting a negative or too large value to size_t is
    // undefined.
    const double index = std::floor(offset / cell);
    if (index <= 0.0) return 0;
    if (index >= static_cast<double>(count - 1)) return count - 1;
    return static_cast<std::size_t>(index);
}

bool IsFinite(const LabelBox& box)
{
    return std::isfinite(box.left) && std::isfinite(box.top) && std::isfinite(box.right) &&
           std::isfinite(box.bottom);
}

}  // namespace

// taken_ is sized from columns_ and rows_, so the class must declare it after them.
LabelGrid::LabelGrid(double left, double top, double width, double height, double cell)
    : left_(left), top_(top), width_(width), height_(height), cell_(cell),
      columns_(CellCount(width, cell)), rows_(CellCount(height, cell)),
      taken_(columns_ * rows_, false)
{
}

bool LabelGrid::CellRange(const LabelBox& box, std::size_t& firstColumn, std::size_t& lastColumn,
                          std::size_t& firstRow, std::size_t& lastRow) const
{
    if (!IsFinite(box)) return false;
    if (box.right < left_ || box.left > left_ + width_) return false;
    if (box.bottom < top_ || box.top > top_ + height_) return false;
    firstColumn = CellOf(box.left - left_, cell_, columns_);
    lastColumn = CellOf(box.right - left_, cell_, columns_);
    firstRow = CellOf(box.top - top_, cell_, rows_);
    lastRow = CellOf(box.bottom - top_, cell_, rows_);
    return true;
}

bool LabelGrid::IsFree(const LabelBox& box) const
{
    if (!IsFinite(box)) return false;
    // CellRange would clip a box that sticks out, so this test must come first.
    if (box.left < left_ || box.right > left_ + width_) return false;
    if (box.top < top_ || box.bottom > top_ + height_) return false;
    std::size_t firstColumn = 0, lastColumn = 0, firstRow = 0, lastRow = 0;
    if (!CellRange(box, firstColumn, lastColumn, firstRow, lastRow)) return false;
    for (std::size_t row = firstRow; row <= lastRow; ++row)
        for (std::size_t column = firstColumn; column <= lastColumn; ++column)
            if (taken_[row * columns_ + column]) return false;
    return true;
}

void LabelGrid::Take(const LabelBox& box)
{
    std::size_t firstColumn = 0, lastColumn = 0, firstRow = 0, lastRow = 0;
    if (!CellRange(box, firstColumn, lastColumn, firstRow, lastRow)) return;
    for (std::size_t row = firstRow; row <= lastRow; ++row)
        for (std::size_t column = firstColumn; column <= lastColumn; ++column)
            taken_[row * columns_ + column] = true;
}

}  // namespace r326
