/*
 * Reads back an .xlsx workbook for tests by taking three XML parts straight out of the zip and
 * parsing them into plain maps. read() is the only way to build one. It extracts the first
 * worksheet, which must exist, and the shared strings and styles, which may be absent, then parses
 * all three into the public fields. The query methods resolve against those fields when called:
 * text() follows a shared-string index into shared, look() follows a cell's style index into
 * looks, and number() accepts only numeric cells. ref() turns a row and a column into the keys
 * that cells uses.
 */
#pragma once

#include <zlib.h>

#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <optional>
#include <vector>

// A written .xlsx read back from its parts, as a spreadsheet reads it: each cell's value and the look
// it wears (font, fill, number format, borders), the columns' widths and the rows' heights.
class XlsxReader {
public:
    // The look a cell's style resolves to, built from one cellXfs entry; a default Look (not bold,
    // size 11, no fill, General, no borders) stands for any style index out of range.
    struct Look {
        bool bold = false;
        double size = 11;
        QString fill;      // "FF99CCFF"; empty without a solid fill
        QString numFmt;    // the format code; empty for "General"
        QString borders;   // the thin sides among "LRTB", in that order
    };
    // One c element of the sheet; style is its s attribute, 0 when the attribute is absent, and
    // indexes looks.
    struct Cell {
        QString type;  // "s" shared string, "n" number, "str" a formula's text result
        QString value; // the text, or the number as written
        QString formula;
        int style = 0;
    };
    // One column's settings from a col element; a width of 0 means the element gave none.
    struct Column {
        double width = 0;
        bool hidden = false;
    };

    static std::optional<XlsxReader> read(const QString& path)
    {
        XlsxReader x;
        QByteArray sheet, strings, styles;
        // Only the worksheet is required; the results for the other two parts are ignored, and a
        // missing part leaves its buffer empty.
        if (!part(path, QStringLiteral("xl/worksheets/sheet1.xml"), sheet)) return std::nullopt;
        part(path, QStringLiteral("xl/sharedStrings.xml"), strings);
        part(path, QStringLiteral("xl/styles.xml"), styles);
        x.readStrings(strings);
        x.readStyles(styles);
        x.readSheet(sheet);
        return x;
    }

    // "C2" and the like; empty for a cell not written.
    QString text(const QString& ref) const
    {
        const auto it = cells.find(ref);
        if (it == cells.end()) return QString();
        // A shared-string cell stores an index in value, so type "s" with value "3" gives
        // shared[3]; an index beyond the list gives an empty string through QStringList::value.
        // Other types return value as written, including a formula's text result.
        if (it->type == QStringLiteral("s")) return shared.value(it->value.toInt());
        return it->value;
    }
    std::optional<double> number(const QString& ref) const
    {
        const auto it = cells.find(ref);
        // A cell with no t attribute is numeric by the format's default, so both an empty type and
        // "n" pass. A shared-string or "str" cell gives nullopt, as does a value that does not
        // parse, such as an empty one.
        if (it == cells.end() || (it->type != QStringLiteral("n") && !it->type.isEmpty())) return std::nullopt;
        bool ok = false;
        const double v = it->value.toDouble(&ok);
        return ok ? std::optional<double>(v) : std::nullopt;
    }
    Look look(const QString& ref) const
    {
        const auto it = cells.find(ref);
        // A cell not written takes style 0, the workbook's default look.
        const int s = it == cells.end() ? 0 : it->style;
        return s >= 0 && s < static_cast<int>(looks.size()) ? looks[static_cast<std::size_t>(s)] : Look{};
    }
    // 1-based column number → letters.
    static QString ref(int row, int column)
    {
        QString letters;
        // Bijective base 26 with no zero digit: each step takes (c - 1) % 26 as the next letter
        // from the right and carries (c - 1) / 26. Column 28 gives 27 % 26 = 1, "B", then carry 1
        // gives "A", so ref(5, 28) is "AB5"; column 26 gives "Z" and carry 0 stops.
        for (int c = column; c > 0; c = (c - 1) / 26) letters.prepend(QChar(u'A' + (c - 1) % 26));
        return letters + QString::number(row);
    }
    // The last row holding a cell.
    int lastRow() const { return m_lastRow; }

    // Keyed by the reference as the sheet writes it, such as "C2".
    QMap<QString, Cell> cells;
    QStringList shared;
    // Indexed like the cells' s attribute: the nth xf of cellXfs, in file order.
    std::vector<Look> looks; // by style index
    QMap<int, Column> columns; // 1-based
    QMap<int, double> rowHeights; // 1-based, rows with a height of their own

private:
    // One member of the zip file, stored or deflated. Read here rather than through a zip library: a
    // second minizip in the process would take the place of the one the workbook writer uses.
    static bool part(const QString& zip, const QString& name, QByteArray& out)
    {
        QFile f(zip);
        if (!f.open(QIODevice::ReadOnly)) return false;
        const QByteArray z = f.readAll();
        // Reads a little-endian 16-bit value; reads past the end give 0, so a truncated file fails
        // the signature checks below instead of reading out of range.
        auto u16 = [&z](qsizetype at) {
            return at + 2 <= z.size() ? quint32(quint8(z[at])) | quint32(quint8(z[at + 1])) << 8 : 0u;
        };
        auto u32 = [&](qsizetype at) { return u16(at) | u16(at + 2) << 16; };
        // The end-of-central-directory record is at least 22 bytes long, so the search starts at
        // the last place one could begin and walks backwards past any trailing archive comment.
        qsizetype end = z.size() - 22;
        while (end >= 0 && u32(end) != 0x06054b50u) --end;
        if (end < 0) return false;
        // Offset 16 of that record holds where the central directory starts, and offset 10 holds
        // its entry count; the loop also stops at the first entry whose signature does not match.
        qsizetype at = u32(end + 16);
        for (quint32 i = 0, n = u16(end + 10); i < n && u32(at) == 0x02014b50u; ++i) {
            // Central directory entry fields: compression method, compressed and uncompressed
            // sizes, the three variable lengths that follow the 46-byte fixed part, and the offset
            // of the entry's local header.
            const quint32 method = u16(at + 10), packed = u32(at + 20), size = u32(at + 24);
            const quint32 nameLength = u16(at + 28), extra = u16(at + 30), comment = u16(at + 32);
            const qsizetype local = u32(at + 42);
            if (z.mid(at + 46, nameLength) == name.toUtf8()) {
                // The data follows the local header's 30 fixed bytes plus its own name and extra
                // fields, whose lengths may differ from the central entry's, so they are read
                // again from the local header.
                const QByteArray data = z.mid(local + 30 + u16(local + 26) + u16(local + 28), packed);
                // Method 0 is stored as is, method 8 is deflated; any other method fails.
                if (method == 0) {
                    out = data;
                    return true;
                }
                if (method != 8) return false;
                // The uncompressed size from the central entry sizes the output exactly, so a
                // single inflate call with Z_FINISH has to reach the end of the stream.
                out.resize(size);
                z_stream s{};
                // Negative window bits select raw deflate with no zlib header, the form in which
                // zip entries store it.
                if (inflateInit2(&s, -MAX_WBITS) != Z_OK) return false;
                s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
                s.avail_in = static_cast<uInt>(data.size());
                s.next_out = reinterpret_cast<Bytef*>(out.data());
                s.avail_out = size;
                const int result = inflate(&s, Z_FINISH);
                inflateEnd(&s);
                return result == Z_STREAM_END;
            }
            // Skips this entry: the fixed part plus its name, extra field and comment.
            at += 46 + nameLength + extra + comment;
        }
        return false;
    }

    void readStrings(const QByteArray& xml)
    {
        QXmlStreamReader r(xml);
        QString current;
        bool inSi = false;
        while (!r.atEnd()) {
            r.readNext();
            // Each si adds exactly one entry, even one with no text, so list positions stay equal
            // to the indexes the sheet uses; several t runs inside one si are joined.
            if (r.isStartElement() && r.name() == u"si") {
                inSi = true;
                current.clear();
            } else if (r.isStartElement() && r.name() == u"t" && inSi) {
                current += r.readElementText();
            } else if (r.isEndElement() && r.name() == u"si") {
                shared << current;
                inSi = false;
            }
        }
    }

    void readStyles(const QByteArray& xml)
    {
        // Keyed by numFmtId; built-in ids the file does not declare, such as 0, find nothing and
        // leave numFmt empty.
        QMap<int, QString> formats;
        struct Font {
            bool bold = false;
            double size = 11;
        };
        std::vector<Font> fonts;
        std::vector<QString> fills;
        std::vector<QString> borders;
        QXmlStreamReader r(xml);
        // Names the last collection element opened, so font, fill, border and xf elements are read
        // only inside their own collection; xf entries under cellStyleXfs are skipped because the
        // cells' style indexes count cellXfs only.
        QString section;
        while (!r.atEnd()) {
            r.readNext();
            if (!r.isStartElement()) continue;
            const auto n = r.name();
            const auto a = r.attributes();
            if (n == u"numFmt") {
                formats[a.value(QLatin1String("numFmtId")).toInt()] = a.value(QLatin1String("formatCode")).toString();
            } else if (n == u"fonts" || n == u"fills" || n == u"borders" || n == u"cellXfs" || n == u"cellStyleXfs") {
                section = n.toString();
            } else if (section == u"fonts" && n == u"font") {
                fonts.push_back({});
            } else if (section == u"fonts" && n == u"b") {
                fonts.back().bold = true;
            } else if (section == u"fonts" && n == u"sz") {
                fonts.back().size = a.value(QLatin1String("val")).toDouble();
            } else if (section == u"fills" && n == u"fill") {
                // A fill without an fgColor, such as a pattern of none, keeps an empty colour, but
                // it still takes a place so list positions match fillId.
                fills.push_back(QString());
            } else if (section == u"fills" && n == u"fgColor") {
                fills.back() = a.value(QLatin1String("rgb")).toString();
            } else if (section == u"borders" && n == u"border") {
                borders.push_back(QString());
            } else if (section == u"borders" &&
                       (n == u"left" || n == u"right" || n == u"top" || n == u"bottom") &&
                       a.value(QLatin1String("style")) == u"thin") {
                // Only thin sides count, each recorded by its first letter, so "left" gives "L".
                borders.back() += n.at(0).toUpper();
            } else if (section == u"cellXfs" && n == u"xf") {
                Look l;
                const std::size_t font = a.value(QLatin1String("fontId")).toUInt();
                const std::size_t fill = a.value(QLatin1String("fillId")).toUInt();
                const std::size_t border = a.value(QLatin1String("borderId")).toUInt();
                if (font < fonts.size()) {
                    l.bold = fonts[font].bold;
                    l.size = fonts[font].size;
                }
                if (fill < fills.size()) l.fill = fills[fill];
                if (border < borders.size()) {
                    // In the order L, R, T, B whatever order the file lists them in.
                    for (QChar side : QStringLiteral("LRTB"))
                        if (borders[border].contains(side)) l.borders += side;
                }
                l.numFmt = formats.value(a.value(QLatin1String("numFmtId")).toInt());
                looks.push_back(l);
            }
        }
    }

    void readSheet(const QByteArray& xml)
    {
        QXmlStreamReader r(xml);
        QString currentRef;
        while (!r.atEnd()) {
            r.readNext();
            if (!r.isStartElement()) continue;
            const auto n = r.name();
            const auto a = r.attributes();
            if (n == u"col") {
                // One col element can cover a range: min 2 and max 4 set columns 2, 3 and 4 alike.
                for (int c = a.value(QLatin1String("min")).toInt(); c <= a.value(QLatin1String("max")).toInt(); ++c)
                    columns[c] = {a.value(QLatin1String("width")).toDouble(), a.value(QLatin1String("hidden")) == u"1"};
            } else if (n == u"row") {
                // Only rows that carry ht are recorded; the others keep the default height.
                if (a.hasAttribute(QLatin1String("ht"))) rowHeights[a.value(QLatin1String("r")).toInt()] = a.value(QLatin1String("ht")).toDouble();
            } else if (n == u"c") {
                // currentRef stays set after the cell ends, so the v, f and t elements that follow
                // are attached to it; a repeated reference replaces the earlier cell.
                currentRef = a.value(QLatin1String("r")).toString();
                Cell c;
                c.type = a.value(QLatin1String("t")).toString();
                c.style = a.value(QLatin1String("s")).toInt();
                cells[currentRef] = c;
                int digits = 0;
                while (digits < currentRef.size() && !currentRef[digits].isDigit()) ++digits;
                m_lastRow = std::max(m_lastRow, currentRef.mid(digits).toInt());
            } else if (n == u"v") {
                cells[currentRef].value = r.readElementText();
            } else if (n == u"f") {
                cells[currentRef].formula = r.readElementText();
            } else if (n == u"t" && !currentRef.isEmpty()) {
                cells[currentRef].value = r.readElementText(); // an inline string
            }
        }
    }

    // Stays 0 until a cell is read, so a sheet with no cells reports row 0.
    int m_lastRow = 0;
};
