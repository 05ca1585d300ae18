#include "optimizer/tableau.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace kornalia::optimizer {

Tableau::Tableau(int n, int m)
    : n_(n), m_(m), cols_(n + m + 2), data_(static_cast<std::size_t>(m + 1) * (n + m + 2), 0.0),
      basis_(m + 1, 0), ids_(n + 1, 0), dm_(n + 1, 0.0), labels_(m + 1) {
    at(0, 0) = 1.0;
    for (int i = 1; i <= m; ++i)
        basis_[i] = n + i;
}

bool Tableau::isBasic(int column) const {
    return std::find(basis_.begin() + 1, basis_.end(), column) != basis_.end();
}

void Tableau::setRowCounts(int nutrientRows, int ingredientRows) {
    nutrientRows_ = nutrientRows;
    ingredientRows_ = ingredientRows;
}

void Tableau::assignValues(const Tableau& other) {
    assert(other.cols_ == cols_ && other.m_ == m_);
    std::copy(other.data_.begin(), other.data_.end(), data_.begin());
    std::copy(other.basis_.begin(), other.basis_.end(), basis_.begin());
}

namespace {

// a -= f * b over [first, last); entries the update brings near zero are dropped.
inline void eliminate(double* __restrict a, const double* __restrict b, double f, int first, int last,
                      double tolerance) {
    for (int j = first; j < last; ++j) {
        const double v = a[j] - f * b[j];
        a[j] = (std::fabs(v) < tolerance && b[j] != 0.0) ? 0.0 : v;
    }
}

} // namespace

void Tableau::pivot(int r, int s, double dropTolerance, double* extraRow) {
    double* pivotRow = row(r);
    const double p = pivotRow[s];
    if (p != 1.0) {
        for (int j = 1; j < cols_; ++j)
            pivotRow[j] /= p;
    }
    // The pivot column becomes an exact unit column: f - f * 1 is 0 in floating point too.
    for (int i = 0; i <= m_; ++i) {
        if (i == r) continue;
        double* target = row(i);
        const double f = target[s];
        if (f != 0.0) eliminate(target, pivotRow, f, 0, cols_, dropTolerance);
    }
    if (extraRow != nullptr && extraRow[s] != 0.0)
        eliminate(extraRow, pivotRow, extraRow[s], 0, cols_, dropTolerance);
    basis_[r] = s;
}

} // namespace kornalia::optimizer
