#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QRgb>
#include <QString>
#include <optional>
#include <vector>

// A word-processor document made of tables and empty paragraphs, written as an Office Open XML
// package (.docx): the few parts Word and LibreOffice need, nothing more. Widths are in points and
// kept exactly (fixed table layout), so a column may be 0 points wide and still be there.
class DocxDocument {
public:
    struct Cell {
        QString text;
        bool bold = false;
        bool alignRight = false;
    };
    struct Row {
        std::vector<Cell> cells; // one per column
        std::optional<QRgb> shading = std::nullopt;
    };
    struct Table {
        std::vector<int> columnWidthsPt;
        bool borders = false; // single lines around and between every cell, or none at all
        std::vector<Row> rows;
    };

    // The whole document is set in this font.
    DocxDocument(const QString& fontName, int fontSizePt);

    void addParagraph(); // an empty one
    void addTable(Table table);

    // The parts, for the package and for the tests that read it back.
    QByteArray documentXml() const;
    QByteArray stylesXml() const;

    // Writes the package at `path` through a temporary file that replaces it only when complete:
    // a failed write leaves whatever was there before. Returns why it could not, or nothing.
    std::optional<QString> save(const QString& path, const QString& title,
                                const QDateTime& created = QDateTime::currentDateTimeUtc()) const;

    // The text as XML can carry it: control characters become blanks (as in the CSV file), the other
    // code points XML forbids (a lone surrogate, U+FFFE, U+FFFF) become U+FFFD.
    static QString xmlSafe(const QString& text);

    static constexpr int kDxaPerPoint = 20; // widths in the XML are twentieths of a point

private:
    struct Block {
        bool isTable = false;
        Table table;
    };
    QString m_font;
    int m_sizePt;
    std::vector<Block> m_body;
};
