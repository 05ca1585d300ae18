#include "optimizer/tableau.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace kornalia::optimizer {

Tableau::Tableau(int n, int m)
    : n_(n), m_(m), cols_(n + m + 2), data_(static_cast<std::size_t>(m + 1) * (n + m + 2), 0.0), basis_(m + 1, 0),
      ids_(n + 1, 0), dm_(n + 1, 0.0), rowKinds_(m + 1, RowKind::TotalMaximum), rowIds_(m + 1, 0), nonZero_(n + m + 2)
{
    at(0, 0) = 1.0;
    for (int i = 1; i <= m; ++i) basis_[i] = n + i;
}

bool Tableau::isBasic(int column) const
{
    return std::find(basis_.begin() + 1, basis_.end(), column) != basis_.end();
}

void Tableau::setRowCounts(int nutrientRows, int ingredientRows)
{
    nutrientRows_ = nutrientRows;
    ingredientRows_ = ingredientRows;
}

void Tableau::assignValues(const Tableau& other)
{
    assert(other.cols_ == cols_ && other.m_ == m_);
    std::copy(other.data_.begin(), other.data_.end(), data_.begin());
    std::copy(other.basis_.begin(), other.basis_.end(), basis_.begin());
    scale_ = other.scale_;
    scaled_ = other.scaled_;
}

void Tableau::chooseScales()
{
    scale_.assign(cols_, 1.0);
    for (int i = 1; i <= m_; ++i) {
        if (basis_[i] != n_ + i) continue;
        double largest = 0.0;
        const double* r = row(i);
        for (int k = 1; k <= n_; ++k) largest = std::max(largest, std::fabs(r[k]));
        if (!(largest > 0.0) || !std::isfinite(largest)) continue;
        int e = 0;
        std::frexp(largest, &e); // largest = f * 2^e, 0.5 <= f < 1
        scale_[n_ + i] = std::ldexp(1.0, e - 1);
    }
}

void Tableau::scaleRows()
{
    chooseScales();
    double* cost = row(0);
    for (int j = 1; j < cols_ - 1; ++j) cost[j] *= scale_[j];
    for (int i = 1; i <= m_; ++i) {
        const double inverse = 1.0 / scale_[basis_[i]];
        double* r = row(i);
        for (int j = 1; j < cols_; ++j) r[j] *= scale_[j] * inverse;
    }
    scaled_ = true;
}

void Tableau::unscale()
{
    if (!scaled_) return;
    double* cost = row(0);
    for (int j = 1; j < cols_ - 1; ++j) cost[j] /= scale_[j];
    for (int i = 1; i <= m_; ++i) {
        const double factor = scale_[basis_[i]];
        double* r = row(i);
        for (int j = 1; j < cols_; ++j) r[j] *= factor / scale_[j];
    }
    scaled_ = false;
}

namespace {

// a -= f * b over [first, last); entries the update brings near zero are dropped.
inline void eliminate(double* __restrict a, const double* __restrict b, double f, int first, int last, double tolerance)
{
    for (int j = first; j < last; ++j) {
        const double v = a[j] - f * b[j];
        a[j] = (std::fabs(v) < tolerance && b[j] != 0.0) ? 0.0 : v;
    }
}

// The same update over the listed columns only; the others have b[j] == 0 and would not change.
inline void eliminateAt(double* __restrict a, const double* __restrict b, double f, const int* columns, int count,
                        double tolerance)
{
    for (int c = 0; c < count; ++c) {
        const int j = columns[c];
        const double v = a[j] - f * b[j];
        a[j] = std::fabs(v) < tolerance ? 0.0 : v;
    }
}

} // namespace

void Tableau::pivot(int r, int s, double dropTolerance, double* extraRow)
{
    double* pivotRow = row(r);
    const double p = pivotRow[s];
    if (p != 1.0) {
        for (int j = 1; j < cols_; ++j) pivotRow[j] /= p;
    }
    // Basic columns are zero in the pivot row, which is often sparse (an ingredient limit row has three
    // entries): then only its non-zero columns are touched. Both paths give the same numbers.
    int count = 0;
    for (int j = 0; j < cols_; ++j) {
        if (pivotRow[j] != 0.0) nonZero_[count++] = j;
    }
    const bool sparse = count * 2 < cols_;
    auto update = [&](double* target) {
        // The pivot column becomes an exact unit column: f - f * 1 is 0 in floating point too.
        const double f = target[s];
        if (f == 0.0) return;
        if (sparse) {
            eliminateAt(target, pivotRow, f, nonZero_.data(), count, dropTolerance);
        } else {
            eliminate(target, pivotRow, f, 0, cols_, dropTolerance);
        }
    };
    for (int i = 0; i <= m_; ++i) {
        if (i != r) update(row(i));
    }
    if (extraRow != nullptr) update(extraRow);
    basis_[r] = s;
}

} // namespace kornalia::optimizer
