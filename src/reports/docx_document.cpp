/*
 * Builds a minimal word-processing document (.docx) from blank paragraphs and tables. addParagraph
 * and addTable append blocks to the body in order. documentXml and stylesXml serialise those
 * blocks through the small Xml wrapper around QXmlStreamWriter, and the fixed package parts
 * (content types, relationships, settings, properties) are produced alongside them. save zips all
 * parts with minizip in a scratch folder, then copies the archive over the target through
 * QSaveFile. Failures come back as a Spanish sentence naming the path; success is an empty
 * optional.
 */
#include "reports/docx_document.h"

// The zip library libxlsxwriter loads as well: another copy of its functions under the same
// names (QuaZip exports them) would take its place in the workbook writer and crash it.
#include <minizip/zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include <numeric>

namespace {

// Declared as the w prefix in the document, styles and settings parts, so every w: element name
// resolves against it.
const QString kW = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");

// A4 with 2 cm margins: the widest table (430 points) fits inside.
constexpr int kPageWidth = 11906;
constexpr int kPageHeight = 16838;
constexpr int kMargin = 1134;

// Widths are held in points in the tables and converted with kDxaPerPoint only when written.
QString dxa(int points)
{
    return QString::number(points * DocxDocument::kDxaPerPoint);
}

// Each channel is padded to two upper-case hex digits and alpha is ignored. For example, 0x99CCFF
// gives "99CCFF" and 0x0000FF gives "0000FF", not "FF".
QString hexColor(QRgb rgb)
{
    return QStringLiteral("%1%2%3")
        .arg(qRed(rgb), 2, 16, QLatin1Char('0'))
        .arg(qGreen(rgb), 2, 16, QLatin1Char('0'))
        .arg(qBlue(rgb), 2, 16, QLatin1Char('0'))
        .toUpper();
}

// bytes must stay declared before w: members are built in declaration order, and the writer takes
// the buffer's address when it is constructed.
class Xml {
public:
    Xml() : w(&bytes)
    {
        w.setAutoFormatting(true);
        w.setAutoFormattingIndent(1);
        w.writeStartDocument(QStringLiteral("1.0"), true);
    }
    // writeEndDocument also closes any element still open, so a part is complete XML even if an
    // end() call were left out.
    QByteArray finish()
    {
        w.writeEndDocument();
        return bytes;
    }
    void start(const QString& name) { w.writeStartElement(name); }
    void end() { w.writeEndElement(); }
    void empty(const QString& name) { w.writeEmptyElement(name); }
    void attr(const QString& name, const QString& value) { w.writeAttribute(name, value); }
    // An element that holds one `w:val`.
    void val(const QString& name, const QString& value)
    {
        w.writeEmptyElement(name);
        w.writeAttribute(QStringLiteral("w:val"), value);
    }
    void text(const QString& name, const QString& value) { w.writeTextElement(name, value); }

    QByteArray bytes;
    QXmlStreamWriter w;
};

// Left and right inside every cell. Narrower than the usual 5.4 points, so that the headings and the
// date fit their narrow columns on one line in Arial 9.
constexpr int kCellMargin = 60;

// Only the left and right margins are set; top and bottom keep their defaults.
void writeCellMargins(Xml& x, const QString& element, int dxa)
{
    x.start(element);
    for (const char* side : {"w:left", "w:right"}) {
        x.empty(QLatin1String(side));
        x.attr(QStringLiteral("w:w"), QString::number(dxa));
        x.attr(QStringLiteral("w:type"), QStringLiteral("dxa"));
    }
    x.end();
}

// With lines off, "none" is written explicitly on all six edges, so the table has no borders at
// all rather than inheriting any.
void writeBorders(Xml& x, bool lines)
{
    x.start(QStringLiteral("w:tblBorders"));
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
        x.empty(QStringLiteral("w:") + QLatin1String(side));
        x.attr(QStringLiteral("w:val"), lines ? QStringLiteral("single") : QStringLiteral("none"));
        x.attr(QStringLiteral("w:sz"), lines ? QStringLiteral("4") : QStringLiteral("0"));
        x.attr(QStringLiteral("w:space"), QStringLiteral("0"));
        x.attr(QStringLiteral("w:color"), QStringLiteral("auto"));
    }
    x.end();
}

// The shading belongs to the row and is applied to each of its cells.
void writeCell(Xml& x, const DocxDocument::Cell& cell, int widthPt, const std::optional<QRgb>& shading)
{
    x.start(QStringLiteral("w:tc"));
    x.start(QStringLiteral("w:tcPr"));
    x.empty(QStringLiteral("w:tcW"));
    x.attr(QStringLiteral("w:w"), dxa(widthPt));
    x.attr(QStringLiteral("w:type"), QStringLiteral("dxa"));
    if (shading) {
        x.empty(QStringLiteral("w:shd"));
        x.attr(QStringLiteral("w:val"), QStringLiteral("clear"));
        x.attr(QStringLiteral("w:color"), QStringLiteral("auto"));
        x.attr(QStringLiteral("w:fill"), hexColor(*shading));
    }
    if (widthPt == 0) {
        // A column of no width must not be widened by the cell's default inner margins.
        writeCellMargins(x, QStringLiteral("w:tcMar"), 0);
    }
    x.end(); // tcPr
    x.start(QStringLiteral("w:p"));
    // Right alignment is a paragraph property, because each cell holds exactly one paragraph.
    if (cell.alignRight) {
        x.start(QStringLiteral("w:pPr"));
        x.val(QStringLiteral("w:jc"), QStringLiteral("right"));
        x.end();
    }
    // A cell with no text still gets its empty paragraph, since the format requires one in every
    // cell.
    if (!cell.text.isEmpty()) {
        x.start(QStringLiteral("w:r"));
        if (cell.bold) {
            x.start(QStringLiteral("w:rPr"));
            x.empty(QStringLiteral("w:b"));
            x.empty(QStringLiteral("w:bCs"));
            x.end();
        }
        x.start(QStringLiteral("w:t"));
        // Without preserve, leading and trailing spaces of the text would be collapsed when the
        // document is read.
        x.attr(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        x.w.writeCharacters(DocxDocument::xmlSafe(cell.text));
        x.end(); // t
        x.end(); // r
    }
    x.end(); // p
    x.end(); // tc
}

void writeTable(Xml& x, const DocxDocument::Table& t)
{
    // Sum of the column widths in points. For example, columns of 200, 150 and 80 give 430, the
    // widest table the page margins allow.
    const int total = std::accumulate(t.columnWidthsPt.begin(), t.columnWidthsPt.end(), 0);
    x.start(QStringLiteral("w:tbl"));
    x.start(QStringLiteral("w:tblPr"));
    x.empty(QStringLiteral("w:tblW"));
    x.attr(QStringLiteral("w:w"), dxa(total));
    x.attr(QStringLiteral("w:type"), QStringLiteral("dxa"));
    writeBorders(x, t.borders);
    // Fixed layout keeps the given column widths whatever the cells contain.
    x.empty(QStringLiteral("w:tblLayout"));
    x.attr(QStringLiteral("w:type"), QStringLiteral("fixed"));
    writeCellMargins(x, QStringLiteral("w:tblCellMar"), kCellMargin);
    x.end();
    x.start(QStringLiteral("w:tblGrid"));
    for (int w : t.columnWidthsPt) {
        x.empty(QStringLiteral("w:gridCol"));
        x.attr(QStringLiteral("w:w"), dxa(w));
    }
    x.end();
    for (const DocxDocument::Row& row : t.rows) {
        x.start(QStringLiteral("w:tr"));
        // The grid decides the cell count: a short row is padded with empty cells and extra cells
        // are ignored, so every row matches the grid.
        for (size_t c = 0; c < t.columnWidthsPt.size(); ++c)
            writeCell(x, c < row.cells.size() ? row.cells[c] : DocxDocument::Cell{}, t.columnWidthsPt[c],
                      row.shading);
        x.end();
    }
    x.end(); // tbl
}

// Each override names one of the parts that save zips, so a part added to save needs its content
// type here too.
QByteArray contentTypesXml()
{
    Xml x;
    x.start(QStringLiteral("Types"));
    x.attr(QStringLiteral("xmlns"), QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types"));
    const auto def = [&x](const char* ext, const char* type) {
        x.empty(QStringLiteral("Default"));
        x.attr(QStringLiteral("Extension"), QLatin1String(ext));
        x.attr(QStringLiteral("ContentType"), QLatin1String(type));
    };
    def("rels", "application/vnd.openxmlformats-package.relationships+xml");
    def("xml", "application/xml");
    const auto over = [&x](const char* part, const char* type) {
        x.empty(QStringLiteral("Override"));
        x.attr(QStringLiteral("PartName"), QLatin1String(part));
        x.attr(QStringLiteral("ContentType"), QLatin1String(type));
    };
    over("/word/document.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
    over("/word/styles.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml");
    over("/word/settings.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml");
    over("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
    over("/docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml");
    x.end();
    return x.finish();
}

// Relationship ids are numbered rId1, rId2 and so on, in the order the targets are given.
QByteArray relationshipsXml(const std::vector<std::pair<const char*, const char*>>& targets)
{
    Xml x;
    x.start(QStringLiteral("Relationships"));
    x.attr(QStringLiteral("xmlns"), QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships"));
    int id = 0;
    for (const auto& [type, target] : targets) {
        x.empty(QStringLiteral("Relationship"));
        x.attr(QStringLiteral("Id"), QStringLiteral("rId%1").arg(++id));
        x.attr(QStringLiteral("Type"), QLatin1String(type));
        x.attr(QStringLiteral("Target"), QLatin1String(target));
    }
    x.end();
    return x.finish();
}

QByteArray packageRelsXml()
{
    return relationshipsXml(
        {{"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument", "word/document.xml"},
         {"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties", "docProps/core.xml"},
         {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties",
          "docProps/app.xml"}});
}

// These targets are relative to the word folder, so "styles.xml" resolves to word/styles.xml.
QByteArray documentRelsXml()
{
    return relationshipsXml(
        {{"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles", "styles.xml"},
         {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings", "settings.xml"}});
}

// Without the compatibility setting Word opens the file in its compatibility mode.
QByteArray settingsXml()
{
    Xml x;
    x.start(QStringLiteral("w:settings"));
    x.attr(QStringLiteral("xmlns:w"), kW);
    x.val(QStringLiteral("w:defaultTabStop"), QStringLiteral("708"));
    x.start(QStringLiteral("w:compat"));
    x.empty(QStringLiteral("w:compatSetting"));
    x.attr(QStringLiteral("w:name"), QStringLiteral("compatibilityMode"));
    x.attr(QStringLiteral("w:uri"), QStringLiteral("http://schemas.microsoft.com/office/word"));
    x.attr(QStringLiteral("w:val"), QStringLiteral("15"));
    x.end();
    x.end();
    return x.finish();
}

// The creation time is converted to UTC and written with a trailing Z, and the same value serves
// as both created and modified.
QByteArray coreXml(const QString& title, const QDateTime& created)
{
    Xml x;
    x.start(QStringLiteral("cp:coreProperties"));
    x.attr(QStringLiteral("xmlns:cp"),
           QStringLiteral("http://schemas.openxmlformats.org/package/2006/metadata/core-properties"));
    x.attr(QStringLiteral("xmlns:dc"), QStringLiteral("http://purl.org/dc/elements/1.1/"));
    x.attr(QStringLiteral("xmlns:dcterms"), QStringLiteral("http://purl.org/dc/terms/"));
    x.attr(QStringLiteral("xmlns:xsi"), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
    x.text(QStringLiteral("dc:title"), DocxDocument::xmlSafe(title));
    x.text(QStringLiteral("dc:creator"), QStringLiteral("Kornalia"));
    const QString when = created.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
    for (const char* name : {"dcterms:created", "dcterms:modified"}) {
        x.start(QLatin1String(name));
        x.attr(QStringLiteral("xsi:type"), QStringLiteral("dcterms:W3CDTF"));
        x.w.writeCharacters(when);
        x.end();
    }
    x.end();
    return x.finish();
}

QByteArray appXml()
{
    Xml x;
    x.start(QStringLiteral("Properties"));
    x.attr(QStringLiteral("xmlns"),
           QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/extended-properties"));
    x.text(QStringLiteral("Application"), QStringLiteral("Kornalia"));
    x.end();
    return x.finish();
}

// The sentence for the user: the path and, where it can be told in Spanish, why.
QString cannotWrite(const QString& path, const QSaveFile& file)
{
    const QFileInfo info(path);
    const QFileInfo folder(info.absolutePath());
    QString why;
    // The first matching case wins: an existing folder at the path, then a missing parent folder,
    // then a full disk, then missing permission. Otherwise Qt's own error text is used.
    if (info.isDir())
        why = QStringLiteral("ya existe una carpeta con ese nombre.");
    else if (!folder.isDir())
        why = QStringLiteral("la carpeta %1 no existe.").arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    else if (file.error() == QFileDevice::ResourceError)
        why = QStringLiteral("no queda espacio en el disco.");
    else if (file.error() == QFileDevice::PermissionsError || !folder.isWritable())
        why = QStringLiteral("no hay permiso para escribir en la carpeta.");
    else
        why = file.errorString();
    return QStringLiteral("No es posible grabar el documento %1: %2")
        .arg(QDir::toNativeSeparators(info.absoluteFilePath()), why);
}

// Used for failures before the target is opened, so a file already at the path is untouched.
QString cannotZip(const QString& path, const QString& why)
{
    return QStringLiteral("No es posible grabar el documento %1: %2.")
        .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), why);
}

} // namespace

DocxDocument::DocxDocument(const QString& fontName, int fontSizePt) : m_font(fontName), m_sizePt(fontSizePt) {}

// Written as an empty paragraph, which gives vertical space between tables.
void DocxDocument::addParagraph()
{
    m_body.push_back(Block{});
}

void DocxDocument::addTable(Table table)
{
    m_body.push_back(Block{true, std::move(table)});
}

// Example: "a\tb" becomes "a b", a lone surrogate becomes U+FFFD, and a valid surrogate pair (an
// emoji) is kept whole.
QString DocxDocument::xmlSafe(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const QChar replacement(QChar::ReplacementCharacter);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // The pair test comes first, so valid pairs are copied before the lone-surrogate branch
        // could replace their halves.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) {
            out += u' ';
        } else if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF) {
            out += replacement;
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray DocxDocument::documentXml() const
{
    Xml x;
    x.start(QStringLiteral("w:document"));
    x.attr(QStringLiteral("xmlns:w"), kW);
    x.start(QStringLiteral("w:body"));
    // Blocks are written in the order they were added.
    for (const Block& b : m_body) {
        if (b.isTable)
            writeTable(x, b.table);
        else
            x.empty(QStringLiteral("w:p"));
    }
    // A body cannot end in a table: the section's paragraph follows it.
    if (!m_body.empty() && m_body.back().isTable) x.empty(QStringLiteral("w:p"));
    x.start(QStringLiteral("w:sectPr"));
    x.empty(QStringLiteral("w:pgSz"));
    x.attr(QStringLiteral("w:w"), QString::number(kPageWidth));
    x.attr(QStringLiteral("w:h"), QString::number(kPageHeight));
    x.empty(QStringLiteral("w:pgMar"));
    // The same margin is set on all four sides.
    for (const char* side : {"w:top", "w:right", "w:bottom", "w:left"})
        x.attr(QLatin1String(side), QString::number(kMargin));
    x.attr(QStringLiteral("w:header"), QStringLiteral("709"));
    x.attr(QStringLiteral("w:footer"), QStringLiteral("709"));
    x.attr(QStringLiteral("w:gutter"), QStringLiteral("0"));
    x.end(); // sectPr
    x.end(); // body
    x.end(); // document
    return x.finish();
}

QByteArray DocxDocument::stylesXml() const
{
    Xml x;
    x.start(QStringLiteral("w:styles"));
    x.attr(QStringLiteral("xmlns:w"), kW);
    x.start(QStringLiteral("w:docDefaults"));
    x.start(QStringLiteral("w:rPrDefault"));
    x.start(QStringLiteral("w:rPr"));
    x.empty(QStringLiteral("w:rFonts"));
    // All four script slots name the same font, so accented and non-Latin text use it too.
    for (const char* script : {"w:ascii", "w:hAnsi", "w:eastAsia", "w:cs"}) x.attr(QLatin1String(script), m_font);
    // Sizes are written in half points, so 9 points become "18".
    const QString halfPoints = QString::number(m_sizePt * 2);
    x.val(QStringLiteral("w:sz"), halfPoints);
    x.val(QStringLiteral("w:szCs"), halfPoints);
    x.val(QStringLiteral("w:lang"), QStringLiteral("es-AR"));
    x.end(); // rPr
    x.end(); // rPrDefault
    x.start(QStringLiteral("w:pPrDefault"));
    x.start(QStringLiteral("w:pPr"));
    // Paragraphs get no space after them, so stacked tables and blank paragraphs stay tight.
    x.empty(QStringLiteral("w:spacing"));
    x.attr(QStringLiteral("w:after"), QStringLiteral("0"));
    x.attr(QStringLiteral("w:line"), QStringLiteral("240"));
    x.attr(QStringLiteral("w:lineRule"), QStringLiteral("auto"));
    x.end();
    x.end(); // pPrDefault
    x.end(); // docDefaults

    x.start(QStringLiteral("w:style"));
    x.attr(QStringLiteral("w:type"), QStringLiteral("paragraph"));
    x.attr(QStringLiteral("w:default"), QStringLiteral("1"));
    x.attr(QStringLiteral("w:styleId"), QStringLiteral("Normal"));
    x.val(QStringLiteral("w:name"), QStringLiteral("Normal"));
    x.empty(QStringLiteral("w:qFormat"));
    x.end();

    // The default table style repeats the narrow cell margins set on each table.
    x.start(QStringLiteral("w:style"));
    x.attr(QStringLiteral("w:type"), QStringLiteral("table"));
    x.attr(QStringLiteral("w:default"), QStringLiteral("1"));
    x.attr(QStringLiteral("w:styleId"), QStringLiteral("TableNormal"));
    x.val(QStringLiteral("w:name"), QStringLiteral("Normal Table"));
    x.start(QStringLiteral("w:tblPr"));
    writeCellMargins(x, QStringLiteral("w:tblCellMar"), kCellMargin);
    x.end(); // tblPr
    x.end(); // style
    x.end(); // styles
    return x.finish();
}

std::optional<QString> DocxDocument::save(const QString& path, const QString& title, const QDateTime& created) const
{
    const std::vector<std::pair<QString, QByteArray>> parts = {
        {QStringLiteral("[Content_Types].xml"), contentTypesXml()},
        {QStringLiteral("_rels/.rels"), packageRelsXml()},
        {QStringLiteral("word/document.xml"), documentXml()},
        {QStringLiteral("word/styles.xml"), stylesXml()},
        {QStringLiteral("word/settings.xml"), settingsXml()},
        {QStringLiteral("word/_rels/document.xml.rels"), documentRelsXml()},
        {QStringLiteral("docProps/core.xml"), coreXml(title, created)},
        {QStringLiteral("docProps/app.xml"), appXml()},
    };

    // Zipped first in a scratch folder, then written over `path` in one step.
    const QTemporaryDir scratch;
    // The scratch folder and its archive are deleted when scratch goes out of scope, on every
    // return path.
    const QString zipped = scratch.filePath(QStringLiteral("documento.docx"));
    if (!scratch.isValid()) return cannotZip(path, scratch.errorString());
    // QFile::encodeName turns the path into the local 8-bit encoding that minizip's C interface
    // takes.
    zipFile zf = zipOpen64(QFile::encodeName(zipped).constData(), APPEND_STATUS_CREATE);
    if (!zf) return cannotZip(path, QStringLiteral("no se pudo crear el archivo comprimido"));
    const QDateTime local = created.toLocalTime();
    zip_fileinfo info{};
    info.tmz_date.tm_sec = static_cast<uInt>(local.time().second());
    info.tmz_date.tm_min = static_cast<uInt>(local.time().minute());
    info.tmz_date.tm_hour = static_cast<uInt>(local.time().hour());
    info.tmz_date.tm_mday = static_cast<uInt>(local.date().day());
    // tm_mon counts months from zero, as in struct tm.
    info.tmz_date.tm_mon = static_cast<uInt>(local.date().month() - 1);
    info.tmz_date.tm_year = static_cast<uInt>(local.date().year());
    int status = ZIP_OK;
    // Each part is opened, written and closed in turn; the first failing step ends the loop and
    // keeps its status.
    for (const auto& [name, bytes] : parts) {
        status = zipOpenNewFileInZip64(zf, name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                       Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0);
        if (status == ZIP_OK) status = zipWriteInFileInZip(zf, bytes.constData(), static_cast<unsigned>(bytes.size()));
        if (status == ZIP_OK) status = zipCloseFileInZip(zf);
        if (status != ZIP_OK) break;
    }
    // zipClose runs even after a failure, so the handle is released. Its own status counts only
    // when every part succeeded, so the first error is the one reported.
    const int closed = zipClose(zf, nullptr);
    if (status == ZIP_OK) status = closed;
    if (status != ZIP_OK) return cannotZip(path, QStringLiteral("error %1 del compresor").arg(status));
    QFile packed(zipped);
    if (!packed.open(QIODevice::ReadOnly)) return cannotZip(path, packed.errorString());
    const QByteArray package = packed.readAll();

    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return cannotWrite(path, out);
    // The sentence is built before cancelWriting, while the file still holds the error, and
    // cancelling discards the partial copy.
    if (out.write(package) != package.size()) {
        const QString why = cannotWrite(path, out);
        out.cancelWriting();
        return why;
    }
    // The file at the path is replaced only here, after the whole archive has been written.
    if (!out.commit()) return cannotWrite(path, out);
    return std::nullopt;
}
