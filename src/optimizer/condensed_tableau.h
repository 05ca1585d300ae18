#pragma once

#include "optimizer/tableau.h"

#include <vector>

namespace kornalia::optimizer {

// The tableau without its basic columns, which are unit columns and so implied: rows 0..m, one stored
// column per non-basic variable plus the right-hand side. A pivot touches (m + 1) x (n + 1) numbers
// instead of (m + 1) x (n + m + 2), and computes each of them exactly as the dense pivot does, so both
// forms take the same pivots and end with the same numbers.
class CondensedTableau {
public:
    CondensedTableau() = default;
    // t must be in standard form: every basic column a unit column. The entries are stored in the
    // scaled units of t's column scales (Tableau::scale), which t's own entries need not be in.
    explicit CondensedTableau(const Tableau& t);

    int m() const { return m_; }
    int width() const { return width_; }                         // stored variable columns
    int rowLength() const { return width_ + 1; }                 // with the right-hand side
    int column(int q) const { return column_[q]; }               // tableau column stored at position q
    int position(int column) const { return position_[column]; } // -1 when basic
    int basis(int i) const { return basis_[i]; }
    double* row(int i) { return data_.data() + static_cast<std::size_t>(i) * rowLength(); }
    const double* row(int i) const { return data_.data() + static_cast<std::size_t>(i) * rowLength(); }
    double rhs(int i) const { return row(i)[width_]; }

    // Makes the variable stored at position q basic in row r; the leaving variable takes position q.
    // extraRow, when given, is a further row of rowLength() entries carried along.
    void pivot(int r, int q, double dropTolerance, double* extraRow = nullptr);

    // Writes the full tableau back in the formulation's units: stored columns, unit basic columns and
    // the basis list.
    void expandInto(Tableau& t) const;

private:
    int n_ = 0;
    int m_ = 0;
    int width_ = 0;
    std::vector<int> column_;
    std::vector<int> position_;
    std::vector<int> basis_;
    std::vector<double> data_;
    std::vector<int> nonZero_; // scratch for pivot()
};

} // namespace kornalia::optimizer
