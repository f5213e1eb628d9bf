#include "survey/normal_equations.h"

#include <algorithm>

namespace r326 {

NormalEquations::NormalEquations(int unknowns)
    : unknowns_(unknowns), rightSide_(Eigen::VectorXd::Zero(unknowns))
{
}

void NormalEquations::Add(const std::vector<Coefficient>& row, double reduced, double weight)
{
    for (const Coefficient& a : row) {
        rightSide_[a.column] += a.value * weight * reduced;
        for (const Coefficient& b : row)
            if (b.column <= a.column)
                triplets_.emplace_back(a.column, b.column, a.value * weight * b.value);
    }
}

Eigen::SparseMatrix<double> NormalEquations::Normal() const
{
    Eigen::SparseMatrix<double> normal(unknowns_, unknowns_);
    // Duplicate triplets are summed: the lower triangle of A^T P A.
    normal.setFromTriplets(triplets_.begin(), triplets_.end());
    return normal;
}

namespace {

Eigen::VectorXd DiagonalOf(const Eigen::SparseMatrix<double>& normal)
{
    Eigen::VectorXd diagonal = Eigen::VectorXd::Zero(normal.rows());
    for (int k = 0; k < normal.outerSize(); ++k)
        for (Eigen::SparseMatrix<double>::InnerIterator it(normal, k); it; ++it)
            if (it.row() == it.col()) diagonal[k] = it.value();
    return diagonal;
}

}  // namespace

std::vector<int> NormalEquations::Undetermined()
{
    const Eigen::SparseMatrix<double> normal = Normal();
    const Eigen::VectorXd diagonal = DiagonalOf(normal);
    std::vector<int> free;
    std::vector<Eigen::Triplet<double>> raised;
    for (int i = 0; i < unknowns_; ++i) {
        // An empty column gets 1: it is free whatever its pivot.
        if (!(diagonal[i] > 0.0)) free.push_back(i);
        raised.emplace_back(i, i, diagonal[i] > 0.0 ? diagonal[i] * kRegularization : 1.0);
    }
    Eigen::SparseMatrix<double> regularization(unknowns_, unknowns_);
    regularization.setFromTriplets(raised.begin(), raised.end());
    factor_.compute(normal + regularization);
    if (factor_.info() == Eigen::Success) {
        const Eigen::VectorXd& d = factor_.vectorD();
        const auto& p = factor_.permutationP();
        for (int i = 0; i < unknowns_; ++i) {
            const int permuted = p.size() > 0 ? p.indices()[i] : i;
            if (diagonal[i] > 0.0 && !(d[permuted] > kFreePivot * diagonal[i])) free.push_back(i);
        }
    }
    std::sort(free.begin(), free.end());
    return free;
}

bool NormalEquations::Factor()
{
    const Eigen::SparseMatrix<double> normal = Normal();
    factor_.compute(normal);
    if (factor_.info() != Eigen::Success) return false;
    permuted_.assign(static_cast<std::size_t>(unknowns_), 0);
    const auto& p = factor_.permutationP();
    for (int i = 0; i < unknowns_; ++i)
        permuted_[static_cast<std::size_t>(i)] = p.size() > 0 ? p.indices()[i] : i;
    // LDL^T of a positive definite matrix has a positive D throughout; a
    // pivot that is a rounding error of its diagonal element leaves its
    // unknown free too.
    const Eigen::VectorXd diagonal = DiagonalOf(normal);
    const Eigen::VectorXd& d = factor_.vectorD();
    for (int i = 0; i < unknowns_; ++i)
        if (!(d[permuted_[static_cast<std::size_t>(i)]] > kFreePivot * diagonal[i])) return false;
    triplets_.clear();
    triplets_.shrink_to_fit();
    return true;
}

Eigen::VectorXd NormalEquations::Solve() const { return factor_.solve(rightSide_); }

Eigen::VectorXd NormalEquations::SolveFor(const std::vector<Coefficient>& row) const
{
    Eigen::VectorXd a = Eigen::VectorXd::Zero(unknowns_);
    for (const Coefficient& c : row) a[c.column] += c.value;
    return factor_.solve(a);
}

long NormalEquations::Position(int row, int column) const
{
    const auto& l = factor_.matrixL().nestedExpression();
    const int* rows = l.innerIndexPtr();
    const int begin = l.outerIndexPtr()[column];
    const int end = l.outerIndexPtr()[column + 1];
    const int* found = std::lower_bound(rows + begin, rows + end, row);
    if (found == rows + end || *found != row) return -1;
    return static_cast<long>(found - rows);
}

double NormalEquations::PermutedInverse(int row, int column) const
{
    if (row == column) return inverseDiagonal_[static_cast<std::size_t>(row)];
    if (row < column) std::swap(row, column);
    const long position = Position(row, column);
    return position < 0 ? 0.0 : inverseOffDiagonal_[static_cast<std::size_t>(position)];
}

void NormalEquations::ComputeInverse()
{
    // Z = N^-1 = L^-T D^-1 L^-1 satisfies L^T Z = D^-1 L^-1, whose upper
    // part is zero: for i >= j, Z(i,j) = [i == j] / d(j) - sum over k > j in
    // column j of L of L(k,j) Z(k,i). Columns from the last; the rows of
    // column j form a clique of the factor's pattern, so every Z(k,i) needed
    // is on it and computed already. For each k of column j, one pass down
    // column k of the pattern meets Z(i,k) for every later i of column j,
    // which serves both the sum of row i (as Z(i,k)) and that of row k (as
    // Z(k,i)).
    const auto& l = factor_.matrixL().nestedExpression();
    const Eigen::VectorXd& d = factor_.vectorD();
    const int* outer = l.outerIndexPtr();
    const int* rows = l.innerIndexPtr();
    const double* values = l.valuePtr();
    inverseOffDiagonal_.assign(static_cast<std::size_t>(l.nonZeros()), 0.0);
    inverseDiagonal_.assign(static_cast<std::size_t>(unknowns_), 0.0);
    std::vector<double> sums;
    for (int j = unknowns_ - 1; j >= 0; --j) {
        const int begin = outer[j];
        const int end = outer[j + 1];
        sums.assign(static_cast<std::size_t>(end - begin), 0.0);
        for (int q = begin; q < end; ++q) {
            const int k = rows[q];
            sums[static_cast<std::size_t>(q - begin)] +=
                values[q] * inverseDiagonal_[static_cast<std::size_t>(k)];
            if (q + 1 == end) break;
            const int* column = rows + outer[k];
            const int* columnEnd = rows + outer[k + 1];
            const int* t = std::lower_bound(column, columnEnd, rows[q + 1]);
            for (int p = q + 1; p < end && t != columnEnd;) {
                if (*t < rows[p]) {
                    ++t;
                } else if (*t > rows[p]) {
                    ++p;  // not on the pattern: Z(i,k) is 0
                } else {
                    const double z = inverseOffDiagonal_[static_cast<std::size_t>(t - rows)];
                    sums[static_cast<std::size_t>(p - begin)] += values[q] * z;
                    sums[static_cast<std::size_t>(q - begin)] += values[p] * z;
                    ++t;
                    ++p;
                }
            }
        }
        double diagonal = 0.0;
        for (int p = begin; p < end; ++p) {
            inverseOffDiagonal_[static_cast<std::size_t>(p)] = -sums[static_cast<std::size_t>(p - begin)];
            diagonal += values[p] * inverseOffDiagonal_[static_cast<std::size_t>(p)];
        }
        inverseDiagonal_[static_cast<std::size_t>(j)] = 1.0 / d[j] - diagonal;
    }
}

double NormalEquations::Inverse(int i, int j) const
{
    return PermutedInverse(permuted_[static_cast<std::size_t>(i)],
                           permuted_[static_cast<std::size_t>(j)]);
}

}  // namespace r326
