/*
 * Collects one worksheet's cells, column widths and row heights in maps ordered by position, and
 * writes them all with libxlsxwriter only in save. text, number and formula replace a cell's
 * content and style, while emphasise and outline merge into the style a cell already has, creating
 * a blank cell when there is none, so they may be called before or after the content. At save each
 * distinct style becomes one shared workbook format, and the file is built in a scratch folder
 * beside the target, then renamed into place.
 */
#include "reports/xlsx_book.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <filesystem>
#include <tuple>
#include <xlsxwriter.h>

bool XlsxStyle::operator<(const XlsxStyle& o) const
{
    // Lexicographic over every field, so the format cache in save treats two styles as one key
    // only when all six settings match; an unset fill orders before any colour.
    return std::tie(bold, fontSize, fill, numberFormat, borders, alignRight) <
           std::tie(o.bold, o.fontSize, o.fill, o.numberFormat, o.borders, o.alignRight);
}

XlsxBook::XlsxBook(QString sheetName) : m_sheet(std::move(sheetName)) {}

XlsxBook::Cell& XlsxBook::at(int row, int col)
{
    // The map's operator[] inserts a Blank cell with the default style when the position is new,
    // which is how emphasise and outline can style cells that hold nothing.
    return m_cells[{row, col}];
}

const XlsxBook::Cell* XlsxBook::cell(int row, int col) const
{
    const auto it = m_cells.find({row, col});
    // Null for a position never touched; unlike at, this lookup never adds a cell.
    return it == m_cells.end() ? nullptr : &it->second;
}

void XlsxBook::text(int row, int col, const QString& value, const Style& style)
{
    QString clean;
    clean.reserve(value.size());
    // Other_Control covers characters such as tab, newline and carriage return; they are dropped,
    // not replaced, so "a\tb" is stored as "ab".
    for (QChar c : value)
        if (c.category() != QChar::Other_Control) clean += c;
    Cell& c = at(row, col);
    c.kind = Cell::Kind::Text;
    c.text = clean;
    c.style = style;
}

void XlsxBook::number(int row, int col, double value, const Style& style)
{
    Cell& c = at(row, col);
    c.kind = Cell::Kind::Number;
    c.number = value;
    c.style = style;
}

void XlsxBook::formula(int row, int col, const QString& formula, double value, const Style& style)
{
    Cell& c = at(row, col);
    c.kind = Cell::Kind::Formula;
    c.text = formula;
    c.number = value;
    c.style = style;
}

void XlsxBook::emphasise(int row, int col, const Style& style)
{
    // The cell's borders, number format and alignment stay as they were; bold can only be turned
    // on here, never off.
    Style& s = at(row, col).style;
    s.bold = s.bold || style.bold;
    if (style.fontSize > 0) s.fontSize = style.fontSize;
    if (style.fill) s.fill = style.fill;
}

void XlsxBook::outline(int firstRow, int firstCol, int lastRow, int lastCol)
{
    // Each side is OR-ed into the style's bits, so a corner cell gets two sides, a one-row range
    // gets Top and Bottom on every cell, and borders already set are kept.
    for (int c = firstCol; c <= lastCol; ++c) {
        at(firstRow, c).style.borders |= Top;
        at(lastRow, c).style.borders |= Bottom;
    }
    for (int r = firstRow; r <= lastRow; ++r) {
        at(r, firstCol).style.borders |= Left;
        at(r, lastCol).style.borders |= Right;
    }
}

void XlsxBook::columnWidth(int col, double width, bool hidden)
{
    m_columns[col] = {width, hidden};
}

void XlsxBook::rowHeight(int row, double points)
{
    m_rows[row] = points;
}

std::optional<QString> XlsxBook::save(const QString& path) const
{
    const QFileInfo target(path);
    // Written beside the target and renamed over it only when complete.
    QTemporaryDir scratch(target.absoluteDir().filePath(QStringLiteral(".kornalia-XXXXXX")));
    if (!scratch.isValid())
        return QStringLiteral("No es posible grabar el archivo %1: no se puede escribir en la carpeta.")
            .arg(QDir::toNativeSeparators(path));
    const QString temp = scratch.filePath(QStringLiteral("libro.xlsx"));
    const QByteArray tempName = QFile::encodeName(temp);
    const QByteArray tmpDir = QFile::encodeName(scratch.path());
    lxw_workbook_options options{};
    // libxlsxwriter's own temporary files go to the same scratch folder.
    options.tmpdir = const_cast<char*>(tmpDir.constData());
    lxw_workbook* book = workbook_new_opt(tempName.constData(), &options);
    if (!book) return QStringLiteral("No es posible grabar el archivo %1.").arg(QDir::toNativeSeparators(path));
    const QByteArray sheetName = m_sheet.toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(book, sheetName.constData());

    std::map<Style, lxw_format*> formats;
    auto format = [&](const Style& s) -> lxw_format* {
        // A style with every setting at its default gets no format, so plain cells keep the
        // workbook's default look.
        if (!s.bold && s.fontSize == 0 && !s.fill && s.numberFormat.isEmpty() && !s.borders && !s.alignRight)
            return nullptr;
        auto it = formats.find(s);
        if (it != formats.end()) return it->second;
        lxw_format* f = workbook_add_format(book);
        if (s.bold) format_set_bold(f);
        if (s.fontSize > 0) format_set_font_size(f, s.fontSize);
        if (s.fill) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            // The mask keeps the red, green and blue bytes of the QRgb and drops its alpha byte.
            format_set_bg_color(f, static_cast<lxw_color_t>(*s.fill & 0xFFFFFF));
        }
        if (!s.numberFormat.isEmpty()) format_set_num_format(f, s.numberFormat.toUtf8().constData());
        if (s.borders & Top) format_set_top(f, LXW_BORDER_THIN);
        if (s.borders & Bottom) format_set_bottom(f, LXW_BORDER_THIN);
        if (s.borders & Left) format_set_left(f, LXW_BORDER_THIN);
        if (s.borders & Right) format_set_right(f, LXW_BORDER_THIN);
        if (s.alignRight) format_set_align(f, LXW_ALIGN_RIGHT);
        formats.emplace(s, f);
        return f;
    };

    for (const auto& [col, setting] : m_columns) {
        lxw_row_col_options opt{};
        opt.hidden = setting.second ? 1 : 0;
        worksheet_set_column_opt(sheet, static_cast<lxw_col_t>(col), static_cast<lxw_col_t>(col), setting.first,
                                 nullptr, &opt);
    }
    for (const auto& [row, height] : m_rows) worksheet_set_row(sheet, static_cast<lxw_row_t>(row), height, nullptr);
    for (const auto& [where, c] : m_cells) {
        const auto row = static_cast<lxw_row_t>(where.first);
        const auto col = static_cast<lxw_col_t>(where.second);
        lxw_format* f = format(c.style);
        switch (c.kind) {
        case Cell::Kind::Blank:
            worksheet_write_blank(sheet, row, col, f);
            break;
        case Cell::Kind::Text:
            worksheet_write_string(sheet, row, col, c.text.toUtf8().constData(), f);
            break;
        case Cell::Kind::Number:
            worksheet_write_number(sheet, row, col, c.number, f);
            break;
        case Cell::Kind::Formula:
            worksheet_write_formula_num(sheet, row, col, c.text.toUtf8().constData(), f, c.number);
            break;
        }
    }
    // Closing is what writes the file; if it fails, only the scratch folder holds anything, and it
    // is removed on return.
    const lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR)
        return QStringLiteral("No es posible grabar el archivo %1: %2")
            .arg(QDir::toNativeSeparators(path), QString::fromUtf8(lxw_strerror(error)));
    // Replaces an older file in one step: it is never lost when the new one cannot take its place.
    std::error_code failed;
    std::filesystem::rename(QFile::encodeName(temp).toStdString(), QFile::encodeName(path).toStdString(), failed);
    if (failed)
        return QStringLiteral("No es posible grabar el archivo %1.").arg(QDir::toNativeSeparators(path));
    return std::nullopt;
}
