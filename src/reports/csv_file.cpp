/*
 * Turns a CsvTable of optional texts into a CSV file. Each value passes through safeText and
 * quoted before the values are joined with commas. write builds the whole text in memory, starting
 * with a byte order mark, and hands it to QSaveFile, so the target changes only on commit. Rows
 * shorter than the field list are padded with empty quoted fields, and cells past it are dropped.
 */
#include "reports/csv_file.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>

QString CsvFile::safeText(const QString& text)
{
    QString s = text;
    // Replacing rather than removing keeps the text's length, and a line break inside a name
    // becomes a space instead of starting a new record.
    for (QChar& c : s)
        if (c.category() == QChar::Other_Control) c = u' ';
    if (s.isEmpty()) return s;
    const QChar first = s.front();
    if (first != u'=' && first != u'+' && first != u'-' && first != u'@') return s;
    // Our own figures ("-12.50", "-3,5 %") stay numbers.
    static const QRegularExpression number(QStringLiteral("^[+-]?\\d+([.,]\\d+)?( ?%)?$"));
    // Example: "-12.50" and "-3,5 %" match and stay as they are; "=SUM(A1)" or "-x" do not match
    // and come back as "'=SUM(A1)" and "'-x".
    if (number.match(s).hasMatch()) return s;
    return u'\'' + s;
}

QString CsvFile::quoted(const QString& text)
{
    QString s = safeText(text);
    // Inner quotes become apostrophes instead of being doubled, so a field never needs escaping:
    // say "hola" is written as "say 'hola'".
    s.replace(u'"', u'\'');
    return u'"' + s + u'"';
}

QString CsvFile::withEnding(const QString& path)
{
    return path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".csv");
}

std::optional<QString> CsvFile::write(const CsvTable& table, const QString& path, bool omitHeader)
{
    QSaveFile file(path);
    const auto failure = [&] {
        return QStringLiteral("No es posible grabar el archivo %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
    };
    if (!file.open(QIODevice::WriteOnly)) return failure();
    // The mark that tells a spreadsheet the file is UTF-8, so accents read right.
    QString out = QStringLiteral("\uFEFF");
    if (!omitHeader) {
        QStringList names;
        // A field name beginning with "_" gives an empty quoted header cell rather than the name.
        for (const QString& f : table.fields) names << (f.startsWith(u'_') ? QStringLiteral("\"\"") : quoted(f));
        out += names.join(u',') + QStringLiteral("\r\n");
    }
    for (const auto& row : table.rows) {
        QStringList fields;
        for (std::size_t i = 0; i < static_cast<std::size_t>(table.fields.size()); ++i)
            fields << (i < row.size() && row[i] ? quoted(*row[i]) : QStringLiteral("\"\""));
        out += fields.join(u',') + QStringLiteral("\r\n");
    }
    // On a failed write or commit, QSaveFile drops its temporary copy and the file already at the
    // path is left untouched.
    if (file.write(out.toUtf8()) < 0 || !file.commit()) return failure();
    return std::nullopt;
}
