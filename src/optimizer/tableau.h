#pragma once

#include <cstdint>
#include <vector>

namespace kornalia::optimizer {

// What a constraint row states, and so what its sensitivity record means.
enum class RowKind {
    NutrientMinimum,
    NutrientMaximum,
    IngredientMinimum,
    IngredientMaximum,
    TotalMaximum,
    TotalMinimum
};

inline bool isMaximum(RowKind kind)
{
    return kind == RowKind::NutrientMaximum || kind == RowKind::IngredientMaximum || kind == RowKind::TotalMaximum;
}

// The dense formulation tableau with its side lists, indexed as the solver talks about it:
// rows 0..m (row 0 the cost row), columns 0..n+m+1 (0 the objective marker, 1..n the ingredients,
// n+1..n+m the slacks, n+m+1 the right-hand side). Side lists are 1-based.
// One contiguous row-major buffer, so a pivot streams through memory and never allocates.
class Tableau {
public:
    Tableau() = default;
    // Zero matrix with T(0,0) = 1 and every slack basic in its own row.
    Tableau(int n, int m);

    int n() const { return n_; }
    int m() const { return m_; }
    int rows() const { return m_ + 1; }
    int cols() const { return cols_; }
    int rhs() const { return cols_ - 1; }

    double& at(int i, int j) { return data_[static_cast<std::size_t>(i) * cols_ + j]; }
    double at(int i, int j) const { return data_[static_cast<std::size_t>(i) * cols_ + j]; }
    double* row(int i) { return data_.data() + static_cast<std::size_t>(i) * cols_; }
    const double* row(int i) const { return data_.data() + static_cast<std::size_t>(i) * cols_; }

    int basis(int i) const { return basis_[i]; }
    void setBasis(int i, int column) { basis_[i] = column; }
    std::vector<int> basisList() const { return {basis_.begin() + 1, basis_.end()}; }
    bool isBasic(int column) const;

    std::int64_t id(int k) const { return ids_[k]; }
    void setId(int k, std::int64_t id) { ids_[k] = id; }
    double dm(int k) const { return dm_[k]; }
    void setDm(int k, double fraction) { dm_[k] = fraction; }
    // Row i (1..m) states a limit of this kind on the nutrient or ingredient with this id (0 for the totals).
    RowKind rowKind(int i) const { return rowKinds_[i]; }
    std::int64_t rowId(int i) const { return rowIds_[i]; }
    void setRow(int i, RowKind kind, std::int64_t id)
    {
        rowKinds_[i] = kind;
        rowIds_[i] = id;
    }

    // R_N and R_I: how many of the rows are nutrient rows and ingredient rows.
    int nutrientRows() const { return nutrientRows_; }
    int ingredientRows() const { return ingredientRows_; }
    void setRowCounts(int nutrientRows, int ingredientRows);

    // Makes column s basic in row r. Entries that an update brings below dropTolerance in magnitude
    // become 0, so rounding residue never turns into a pivot. extraRow, when given, is a further
    // row of cols() entries carried along (an auxiliary objective).
    void pivot(int r, int s, double dropTolerance, double* extraRow = nullptr);

    // Copies values and basis from another tableau of the same shape, without reallocating.
    void assignValues(const Tableau& other);

    // Scale of column j's variable: a slack is measured in units of its row's largest ingredient entry,
    // rounded down to a power of two; every other column has scale 1. Sign tests of the solver compare
    // T(i,j) * scale(j) / scale(basis(i)) against their tolerance, so a nutrient counted in large or
    // small units is judged as one counted in ordinary units.
    double scale(int j) const { return scale_.empty() ? 1.0 : scale_[j]; }
    // Chooses the scales from the present entries and rewrites the tableau in scaled units. Powers of
    // two make every pivot on the scaled tableau give exactly the scaled numbers of the same pivot on
    // the unscaled one.
    void scaleRows();
    // Chooses the scales only; the entries stay in the formulation's units.
    void chooseScales();
    // Back to the units of the formulation; the scales stay known for readers' sign tests.
    void unscale();
    bool scaled() const { return scaled_; }

private:
    int n_ = 0;
    int m_ = 0;
    int cols_ = 0;
    int nutrientRows_ = 0;
    int ingredientRows_ = 0;
    std::vector<double> data_;
    std::vector<int> basis_;
    std::vector<std::int64_t> ids_;
    std::vector<double> dm_;
    std::vector<RowKind> rowKinds_;
    std::vector<std::int64_t> rowIds_;
    std::vector<double> scale_; // per column; empty: all 1
    bool scaled_ = false;
    std::vector<int> nonZero_; // scratch for pivot(): sized once, never reallocated
};

} // namespace kornalia::optimizer
