#pragma once
// The normal equations of the adjustment: built from the observation
// equations one row at a time, solved by Eigen's sparse Cholesky
// factorisation (LDL^T with a fill-reducing ordering), and the elements of
// their inverse that the statistics need, computed on the pattern of the
// factor (Takahashi's recurrence) instead of the whole dense inverse.

#include <cstddef>
#include <vector>

#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>

namespace r326 {

// One coefficient of an observation equation: unknown `column` times `value`.
struct Coefficient {
    int column;
    double value;
};

class NormalEquations {
public:
    // `unknowns` >= 1 columns.
    explicit NormalEquations(int unknowns);

    // Adds the row sum(value * x[column]) = `reduced` with weight `weight`
    // (1 / variance). Coefficients of the same column may not repeat.
    void Add(const std::vector<Coefficient>& row, double reduced, double weight);

    // Factors the normal matrix; false when it is not positive definite or
    // a pivot is below kFreePivot of its diagonal element (an unknown the
    // observations do not determine), then only Undetermined may be called.
    bool Factor();

    // After a failed Factor: the unknowns the observations leave free.
    // Every diagonal element is raised by kRegularization of itself and
    // the matrix factored again; an unknown whose pivot is then below
    // kFreePivot of its diagonal element (or whose column is empty) is
    // free. Ascending; empty when none stands out.
    std::vector<int> Undetermined();

    // The solution of the equations added, after Factor.
    Eigen::VectorXd Solve() const;
    // N^-1 a for the row a, after Factor.
    Eigen::VectorXd SolveFor(const std::vector<Coefficient>& row) const;

    // Computes the inverse on the factor's pattern, after Factor. Every pair
    // of unknowns that share an observation (and every unknown with itself)
    // can then be read with Inverse.
    void ComputeInverse();
    // Element (i, j) of the inverse of the normal matrix; only pairs of
    // unknowns that share an observation row, or i == j.
    double Inverse(int i, int j) const;

    int Unknowns() const { return unknowns_; }

private:
    // Position of permuted row `row` in permuted column `column` of the
    // factor (row > column), or -1.
    long Position(int row, int column) const;
    // The permuted inverse at (row, column), either order.
    double PermutedInverse(int row, int column) const;

    // The part of a diagonal element added before the factor of
    // Undetermined, and the part of it below which a pivot is free.
    static constexpr double kRegularization = 1e-12;
    static constexpr double kFreePivot = 1e-9;

    Eigen::SparseMatrix<double> Normal() const;

    int unknowns_;
    std::vector<Eigen::Triplet<double>> triplets_;
    Eigen::VectorXd rightSide_;
    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>, Eigen::Lower> factor_;
    std::vector<double> inverseOffDiagonal_;  // on the pattern of the factor's L
    std::vector<double> inverseDiagonal_;
    std::vector<int> permuted_;  // original column -> column of the factor
};

}  // namespace r326
