#pragma once

#include "register/formula_register.h"
#include "reports/list_report.h"

#include <vector>

// `repFormulas`: the register's last search as a printed list.
class FormulaListReport {
public:
    static ListReport build(const std::vector<RegisterRow>& rows);
};
