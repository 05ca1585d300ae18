/*
 * Builds SQL fragments for name search: a LIKE condition wrapped in fold() with a backslash
 * escape, a parameter whose wildcards are escaped, and an ordering by the folded text and then the
 * exact text.
 */
#include "common/name_search.h"

QString NameSearch::contains(const QString& column)
{
    return QStringLiteral("fold(%1) like '%' || fold(?) || '%' escape '\\'").arg(column);
}

QString NameSearch::parameter(const QString& typed)
{
    QString t = typed.trimmed();
    // Backslashes are escaped first; escaping them later would double the backslashes added for
    // "%" and "_".
    t.replace(u'\\', QStringLiteral("\\\\"));
    t.replace(u'%', QStringLiteral("\\%"));
    t.replace(u'_', QStringLiteral("\\_"));
    return t;
}

QString NameSearch::orderBy(const QString& column)
{
    return QStringLiteral("fold(%1), %1").arg(column);
}

void NameSearch::narrow(QString& sql, QVariantList& params, const QString& column, const QString& typed)
{
    if (typed.trimmed().isEmpty()) return;
    sql += QStringLiteral(" and ") + contains(column);
    params << parameter(typed);
}
