#pragma once

#include "data/database.h"
#include "support/scripted_messages.h"

#include <QDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

// Checks the catalogue screens' tests share.

inline QStringList column(QTableWidget* grid, int c)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r) out << grid->item(r, c)->text();
    return out;
}

inline int rowOf(QTableWidget* grid, int c, const QString& text)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, c)->text() == text) return r;
    return -1;
}

inline void showActive(QWidget& w)
{
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

// Columns of an edit screen's close-with-changes table: what is typed (under `typed`), the answer
// to the save question, what is stored afterwards, and whether the screen closed.
inline void closeWithChangesColumns(const char* typed)
{
    QTest::addColumn<QString>(typed);
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("closed");
}

// "Salir" on an edit screen with changes asks to save first; `storedSql` then reads the row's
// `stored`, and the screen is closed as the row's `closed` says.
inline void checkCloseWithChanges(QDialog& edit, const ScriptedMessages& messages, Database& db, const char* storedSql)
{
    QFETCH(QString, stored);
    QFETCH(bool, closed);
    edit.findChild<QPushButton*>(QStringLiteral("cmdClose"))->click();
    QCOMPARE(messages.shown[0].text, QStringLiteral("¿Desea Grabar las Modificaciones?"));
    QCOMPARE(db.scalar(storedSql).toString(), stored);
    QCOMPARE(edit.isVisible(), !closed);
}
