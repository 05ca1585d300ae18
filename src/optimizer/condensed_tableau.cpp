/*
 * Keeps a simplex tableau in condensed form: each row stores only the non-basic columns, followed
 * by the right-hand side, under the scaling described below. `column_` maps each stored slot to
 * its variable, `position_` maps a variable to its slot (or -1 while basic), and `basis_` gives
 * each row's basic variable. The constructor copies from a dense `Tableau`. `pivot` swaps an
 * entering and a leaving variable in place, reusing the entering variable's slot. `expandInto`
 * writes the result back into a dense tableau with the same dimensions and scales, restoring the
 * unit columns of the basic variables.
 */
#include "optimizer/condensed_tableau.h"

#include <algorithm>
#include <cmath>

namespace kornalia::optimizer {

CondensedTableau::CondensedTableau(const Tableau& t)
    : n_(t.n()), m_(t.m()), width_(t.n()), position_(t.cols(), -1), basis_(t.m() + 1, 0)
{
    // Marking the basic variables means that, with m distinct basics among n+m variables, exactly
    // n columns are stored.
    std::vector<bool> basic(t.cols(), false);
    for (int i = 1; i <= m_; ++i) {
        basis_[i] = t.basis(i);
        basic[t.basis(i)] = true;
    }
    // Slots start in increasing variable order. Later pivots reorder them.
    for (int j = 1; j <= n_ + m_; ++j) {
        if (basic[j]) continue;
        position_[j] = static_cast<int>(column_.size());
        column_.push_back(j);
    }
    width_ = static_cast<int>(column_.size());
    data_.assign(static_cast<std::size_t>(m_ + 1) * rowLength(), 0.0);
    // T'(i,j) = T(i,j) * scale(j) / scale(basis(i)); the cost row's factor is 1. Powers of two: exact.
    for (int i = 0; i <= m_; ++i) {
        // Example of the scaling: T(i,j) = 3, scale(j) = 2 and scale(basis(i)) = 4 store 3 × 2 / 4
        // = 1.5.
        const double factor = i == 0 ? 1.0 : 1.0 / t.scale(basis_[i]);
        const double* source = t.row(i);
        double* target = row(i);
        for (int q = 0; q < width_; ++q) target[q] = source[column_[q]] * (t.scale(column_[q]) * factor);
        // The right-hand side has no scale of its own and takes only the row factor. It is stored
        // just after the last column, at index `width_`.
        target[width_] = source[t.rhs()] * factor;
    }
}

// r is a constraint row from 1 to m, and q is a stored slot whose entry in row r must be non-zero.
// `extraRow`, if given, has the same layout and receives the same elimination.
void CondensedTableau::pivot(int r, int q, double dropTolerance, double* extraRow)
{
    const int length = rowLength();
    double* pivotRow = row(r);
    const double p = pivotRow[q];
    // The leaving variable's unit column becomes the stored column q: 1/p in the pivot row.
    if (p != 1.0) {
        // Example: p = 4 and row [4, 2, 8] becomes [1, 0.5, 2], and then slot q is set to 0.25.
        for (int k = 0; k < length; ++k) pivotRow[k] /= p;
        pivotRow[q] = 1.0 / p;
    } else {
        // With p exactly 1 the division is skipped, and the slot takes the leaving column's value
        // 1/p = 1.
        pivotRow[q] = 1.0;
    }
    // As in the dense pivot: a sparse pivot row updates only its non-zero columns.
    nonZero_.clear();
    // Slot q is left out here because every row fills it separately after the loop.
    for (int k = 0; k < length; ++k) {
        if (k != q && pivotRow[k] != 0.0) nonZero_.push_back(k);
    }
    // For example, a row length of 10 with 4 non-zeros is sparse, since 8 < 10.
    const bool sparse = nonZero_.size() * 2 < static_cast<std::size_t>(length);
    const double atQ = pivotRow[q];
    auto update = [&](double* __restrict target) {
        const double f = target[q];
        // A row with 0 in the pivot column is unchanged.
        if (f == 0.0) return;
        if (sparse) {
            for (const int k : nonZero_) {
                const double v = target[k] - f * pivotRow[k];
                target[k] = std::fabs(v) < dropTolerance ? 0.0 : v;
            }
        } else {
            // Without short-circuit or branch, so that the loop vectorises.
            for (int k = 0; k < length; ++k) {
                const double b = pivotRow[k];
                const double v = target[k] - f * b;
                // Only entries where the pivot row is non-zero are dropped. Entries with b = 0
                // keep their old value even when tiny, matching the sparse path, which never
                // visits them.
                const bool drop = (std::fabs(v) < dropTolerance) & (b != 0.0);
                target[k] = drop ? 0.0 : v;
            }
        }
        // The leaving variable's column held 0 here.
        const double v = 0.0 - f * atQ;
        // The new slot q entry is -f/p, because `atQ` already holds 1/p.
        target[q] = std::fabs(v) < dropTolerance ? 0.0 : v;
    };
    // The pivot row is skipped because it was already divided.
    for (int i = 0; i <= m_; ++i) {
        if (i != r) update(row(i));
    }
    if (extraRow != nullptr) update(extraRow);
    // The entering variable becomes basic in row r, and the leaving variable takes over slot q.
    const int entering = column_[q];
    const int leaving = basis_[r];
    column_[q] = leaving;
    position_[leaving] = q;
    position_[entering] = -1;
    basis_[r] = entering;
}

// `t` must have the dimensions and scales of the tableau this copy was built from, since the
// constructor's factors are reversed here.
void CondensedTableau::expandInto(Tableau& t) const
{
    for (int i = 0; i <= m_; ++i) {
        // This is the constructor's factor inverted: the row is multiplied back by the basic
        // variable's scale.
        const double factor = i == 0 ? 1.0 : t.scale(basis_[i]);
        const double* source = row(i);
        double* target = t.row(i);
        // The fill also clears the basic columns, so every row, the cost row included, ends with 0
        // in each basic column apart from the unit entries set below. Column 0 is not touched.
        std::fill(target + 1, target + n_ + m_ + 1, 0.0);
        for (int q = 0; q < width_; ++q) target[column_[q]] = source[q] * (factor / t.scale(column_[q]));
        target[t.rhs()] = source[width_] * factor;
    }
    for (int i = 1; i <= m_; ++i) {
        t.setBasis(i, basis_[i]);
        // Each basic variable's column becomes 1 in its own row, with 0 everywhere else.
        t.at(i, basis_[i]) = 1.0;
    }
}

} // namespace kornalia::optimizer
