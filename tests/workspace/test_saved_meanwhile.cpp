#include "formula/formula_repository.h"
#include "register/formula_header.h"
#include "support/scripted_messages.h"
#include "support/temp_database.h"
#include "workspace/formulation_workspace.h"
#include "workspace/workspace_grid_models.h"
#include "workspace/workspace_screen.h"
#include "workspace_fixture.h"

#include <QLineEdit>
#include <QSysInfo>
#include <QTableView>
#include <QAbstractButton>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

// "Grabar" while another user works on the same formula: a version saved or deleted by someone else
// since it was opened is never overwritten without the user knowing.
class TestSavedMeanwhile : public QObject {
    Q_OBJECT
private slots:
    void workspaceSave_data();
    void workspaceSave();
    void ownSavesMarked();
    void headerWithoutNewVersionRefuses();
    void codeTakenMeanwhile();
    void screenSavesAsNewVersion();
    void screenKeepsEditsOnNo();
};

namespace {

using Edit = FormulationWorkspace::EditKind;

const QString kSavedByAna =
    QStringLiteral("La fórmula fue grabada por ana en PC-PLANTA el 05/03/2026 a las 14:07, después de que usted la "
                   "abrió.\n\n¿Desea grabar sus cambios como una versión nueva?");
const QString kRemoved = QStringLiteral("La fórmula fue eliminada por otro usuario después de que usted la abrió.\n\n"
                                        "¿Desea grabar sus cambios como una versión nueva?");

// The header as the header screen gives it when "Grabar" is pressed, without ticking the box.
FormulaRepository::HeaderWriter sameVersion(Database& db, qint64 id)
{
    QString error;
    const auto form = FormulaHeader::load(db, id, 1, 0, &error);
    if (!form) qFatal("no header: %s", qPrintable(error));
    return FormulaHeader::writer(*form, 100, Basis::AsFed, Basis::AsFed, 1);
}

// What another user does on a connection of its own after the formula was opened here.
void meanwhile(Database& other, const QString& what)
{
    if (what == QStringLiteral("saved")) {
        Formula f = *FormulaRepository::load(other, 1).formula;
        f.ingredient(3)->maximo = 5.0;
        FormulaRepository::save(other, f, sameVersion(other, 1));
        other.exec(QStringLiteral("update formula_grabaciones set usuario = ?, equipo = ?, momento = ? "
                                  "where id_formula = 1"),
                   {QStringLiteral("ana"), QStringLiteral("PC-PLANTA"), QStringLiteral("2026-03-05T14:07:09")});
    } else if (what == QStringLiteral("removed")) {
        // Saved first, so that there is a save mark to go with it.
        FormulaRepository::save(other, *FormulaRepository::load(other, 1).formula, sameVersion(other, 1));
        FormulaRepository::remove(other, 1);
    } else if (what == QStringLiteral("new version")) {
        QString error;
        auto form = *FormulaHeader::load(other, 1, 1, 0, &error);
        form.nuevaVersion = true;
        FormulaRepository::save(other, *FormulaRepository::load(other, 1).formula,
                                FormulaHeader::writer(form, 100, Basis::AsFed, Basis::AsFed, 1));
    }
}

std::optional<double> storedMaximo(Database& db, qint64 idFormula, qint64 idProducto)
{
    const QVariant v = db.scalar(QStringLiteral("select maximo from formula_producto where id_formula=? and "
                                                "id_producto=?"),
                                 {idFormula, idProducto});
    if (!v.isValid() || v.isNull()) return std::nullopt;
    return v.toDouble();
}

QString loginName()
{
#ifdef Q_OS_UNIX
    if (const passwd* pw = getpwuid(geteuid())) return QString::fromLocal8Bit(pw->pw_name);
#endif
    return qEnvironmentVariable("USERNAME");
}

} // namespace

void TestSavedMeanwhile::workspaceSave_data()
{
    QTest::addColumn<QString>("other");    // what another user did after the formula was opened
    QTest::addColumn<bool>("yes");         // the answer to the question, when asked
    QTest::addColumn<QString>("question"); // empty: none
    QTest::addColumn<int>("id");           // the id saved; 0: nothing saved
    QTest::addColumn<int>("version");      // the version the workspace then shows
    QTest::addColumn<int>("added");        // formulas added
    QTest::newRow("nobody saved it") << "" << false << "" << 1 << 0 << 0;
    QTest::newRow("another user's new version leaves this one free") << "new version" << false << "" << 1 << 0 << 0;
    QTest::newRow("saved meanwhile, yes: a new version") << "saved" << true << kSavedByAna << 2 << 1 << 1;
    QTest::newRow("saved meanwhile, no: nothing saved") << "saved" << false << kSavedByAna << 0 << 0 << 0;
    // The only version is gone: the new one is the first of its code again, under the freed id.
    QTest::newRow("deleted meanwhile, yes: a new version") << "removed" << true << kRemoved << 1 << 1 << 1;
    QTest::newRow("deleted meanwhile, no: nothing saved") << "removed" << false << kRemoved << 0 << 0 << 0;
}

void TestSavedMeanwhile::workspaceSave()
{
    QFETCH(QString, other);
    QFETCH(bool, yes);
    QFETCH(QString, question);
    QFETCH(int, id);
    QFETCH(int, version);
    QFETCH(int, added);
    TempDatabase t;
    QVERIFY(t.ok());
    WorkspaceFixture::fill(t.db());
    auto second = t.reopen();
    QVERIFY(second);
    ScriptedMessages messages;
    FormulationWorkspace ws(t.db(), u'.');
    ws.load(1, messages);
    QCOMPARE(ws.loadedNumero(), 0); // never marked: the fixture wrote it directly
    QVERIFY(ws.commitEdit(Edit::IngredientLimit, QStringLiteral("maximo"), 1, QStringLiteral("70")).message.isEmpty());
    const auto writer = sameVersion(t.db(), 1);
    meanwhile(second->conn(), other);
    const qint64 formulasBefore = t.db().scalar(QStringLiteral("select count(*) from formulas")).toLongLong();

    messages.answers << yes;
    QCOMPARE(ws.save(writer, messages), id);

    QCOMPARE(messages.texts(), question.isEmpty() ? QStringList() : QStringList{question});
    if (!question.isEmpty()) QCOMPARE(messages.shown[0].icon, Messages::Icon::Question);
    QVERIFY(messages.errors.isEmpty());
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from formulas")).toLongLong(), formulasBefore + added);
    if (id == 0) {
        // The user's work stays, unsaved, on the formula it was opened from.
        QVERIFY(ws.modified());
        QCOMPARE(ws.formulaId(), 1);
        QCOMPARE(ws.formula().ingredient(1)->maximo, std::optional<double>(70.0));
    } else {
        QCOMPARE(ws.formulaId(), id);
        QVERIFY(!ws.modified());
        QCOMPARE(ws.formula().header.codigo, QStringLiteral("10"));
        QCOMPARE(ws.formula().header.version, version);
        QCOMPARE(storedMaximo(t.db(), id, 1), std::optional<double>(70.0));
        QCOMPARE(FormulaRepository::saveMark(t.db(), id).numero, ws.loadedNumero());
        QCOMPARE(ws.loadedNumero(), 1); // the first save of the version, or of the new one
    }
    // The other user's save is kept as it was made.
    if (other == QStringLiteral("saved")) {
        QCOMPARE(storedMaximo(t.db(), 1, 3), std::optional<double>(5.0));
        QCOMPARE(storedMaximo(t.db(), 1, 1), std::optional<double>());
    }
    if (other == QStringLiteral("removed") && id == 0)
        QVERIFY(!t.db().scalar(QStringLiteral("select 1 from formula_grabaciones where id_formula=1")).isValid());
}

// Saving again what this workspace saved asks nothing; each save is marked with who, where and when.
void TestSavedMeanwhile::ownSavesMarked()
{
    TempDatabase t;
    QVERIFY(t.ok());
    WorkspaceFixture::fill(t.db());
    ScriptedMessages messages;
    FormulationWorkspace ws(t.db(), u'.');
    ws.load(1, messages);
    for (int save = 1; save <= 3; ++save) {
        ws.commitEdit(Edit::IngredientLimit, QStringLiteral("maximo"), 1, QString::number(60 + save));
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QCOMPARE(ws.save(sameVersion(t.db(), 1), messages), 1);
        const auto mark = FormulaRepository::saveMark(t.db(), 1);
        QCOMPARE(mark.numero, save);
        QCOMPARE(ws.loadedNumero(), save);
        QCOMPARE(mark.usuario, loginName());
        QCOMPARE(mark.equipo, QSysInfo::machineHostName());
        QVERIFY(mark.momento >= before && mark.momento <= QDateTime::currentDateTime());
    }
    QVERIFY(messages.shown.isEmpty());
}

// A writer that can only write what the user chose refuses the save and says why.
void TestSavedMeanwhile::headerWithoutNewVersionRefuses()
{
    TempDatabase t;
    QVERIFY(t.ok());
    WorkspaceFixture::fill(t.db());
    auto second = t.reopen();
    QVERIFY(second);
    ScriptedMessages messages;
    FormulationWorkspace ws(t.db(), u'.');
    ws.load(1, messages);
    ws.commitEdit(Edit::IngredientLimit, QStringLiteral("maximo"), 1, QStringLiteral("70"));
    meanwhile(second->conn(), QStringLiteral("saved"));
    QCOMPARE(ws.save(FormulaRepository::HeaderWriter([](Database&) { return qint64(1); }), messages), 0);
    QCOMPARE(messages.texts(), QStringList{kSavedByAna.section(u'\n', 0, 0)});
    QCOMPARE(messages.shown[0].icon, Messages::Icon::Error);
    QVERIFY(ws.modified());
}

// Two users create a formula with the same code: the second is told, and keeps its work.
void TestSavedMeanwhile::codeTakenMeanwhile()
{
    TempDatabase t;
    QVERIFY(t.ok());
    WorkspaceFixture::fill(t.db());
    auto second = t.reopen();
    QVERIFY(second);
    ScriptedMessages messages;
    FormulationWorkspace ws(t.db(), u'.');
    ws.load(0, messages);
    QVERIFY(ws.addIngredient(1).isEmpty());
    FormulaHeaderForm form;
    form.codigo = QStringLiteral("77");
    form.producto = QStringLiteral("Recría");
    QVERIFY(!FormulaHeader::validate(t.db(), form, 1)); // checked when the header screen closed
    FormulaRepository::save(second->conn(), *FormulaRepository::load(second->conn(), 1).formula,
                            FormulaHeader::writer(form, 100, Basis::AsFed, Basis::AsFed, 1));
    QCOMPARE(ws.save(FormulaHeader::writer(form, 100, Basis::AsFed, Basis::AsFed, 1), messages), 0);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("El Código de la Fórmula Ya fue Ingresado")});
    QCOMPARE(messages.shown[0].icon, Messages::Icon::Error);
    QCOMPARE(ws.formula().ingredients.size(), std::size_t(1));
    QVERIFY(ws.modified());
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from formulas")).toInt(), 2);
}

namespace {
// The workspace screen on formula 1, saving through the header as the header screen leaves it.
struct Screen {
    TempDatabase t;
    ScriptedMessages messages;
    std::unique_ptr<AppContext> second;
    std::unique_ptr<WorkspaceScreen> w;
    Screen()
    {
        WorkspaceFixture::fill(t.db());
        second = t.reopen();
        WorkspaceServices services;
        services.askHeader = [this](QWidget*, const WorkspaceServices::SaveRequest& request) {
            return std::optional<FormulaRepository::HeaderWriter>(sameVersion(t.db(), request.formulaId));
        };
        w = std::make_unique<WorkspaceScreen>(t.ctx, messages, 1, std::move(services));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    template <typename T> T* find(const char* name) { return w->findChild<T*>(QString::fromLatin1(name)); }
    // Burlanda removed, then the formula saved by someone else.
    void editedHereSavedThere()
    {
        auto* grid = find<QTableView>("flexProd");
        grid->setCurrentIndex(grid->model()->index(w->ingredientModel()->rowOf(3), 1));
        messages.answers << true;
        find<QAbstractButton>("cmdQuitarIngrediente")->click();
        messages.clear();
        meanwhile(second->conn(), QStringLiteral("saved"));
    }
    qint64 stored(qint64 idFormula)
    {
        return t.db().scalar(QStringLiteral("select count(*) from formula_producto where id_formula=?"), {idFormula})
            .toLongLong();
    }
};
} // namespace

void TestSavedMeanwhile::screenSavesAsNewVersion()
{
    Screen s;
    s.editedHereSavedThere();
    s.messages.answers << true;
    s.find<QAbstractButton>("cmdGrabar")->click();
    QCOMPARE(s.messages.texts(), QStringList{kSavedByAna});
    QCOMPARE(s.messages.shown[0].title, QStringLiteral("Kornalia"));
    // The screen now shows the new version, as stored.
    QCOMPARE(s.find<QLineEdit>("txt_CodFormula")->text(), QStringLiteral("10"));
    QCOMPARE(s.find<QLineEdit>("txt_VerFormula")->text(), QStringLiteral("1"));
    QCOMPARE(s.w->workspace().formulaId(), 2);
    QCOMPARE(s.find<QTableView>("flexProd")->model()->rowCount(), 2);
    QCOMPARE(s.stored(2), 2);
    QCOMPARE(s.stored(1), 3);
    // Closing asks nothing: everything is saved.
    s.messages.clear();
    s.w->close();
    QVERIFY(!s.w->isVisible());
    QVERIFY(s.messages.shown.isEmpty());
}

// No saves nothing and keeps the edits; closing then with "save changes" stays open rather than
// dropping them.
void TestSavedMeanwhile::screenKeepsEditsOnNo()
{
    Screen s;
    s.editedHereSavedThere();
    s.messages.answers << false;
    s.find<QAbstractButton>("cmdGrabar")->click();
    QCOMPARE(s.messages.texts(), QStringList{kSavedByAna});
    QCOMPARE(s.find<QLineEdit>("txt_VerFormula")->text(), QStringLiteral("0"));
    QCOMPARE(s.find<QTableView>("flexProd")->model()->rowCount(), 2);
    QVERIFY(s.w->workspace().modified());
    QCOMPARE(s.stored(1), 3);

    s.messages.clear();
    s.messages.choices << Messages::Answer::Yes; // "¿Desea Grabar las Modificaciones?"
    s.messages.answers << false;                // saved meanwhile: no new version
    s.w->close();
    QVERIFY(s.w->isVisible());
    QCOMPARE(s.messages.texts(), (QStringList{QStringLiteral("¿Desea Grabar las Modificaciones?"), kSavedByAna}));
    QCOMPARE(s.find<QTableView>("flexProd")->model()->rowCount(), 2);
    QCOMPARE(s.t.db().scalar(QStringLiteral("select count(*) from formulas")).toInt(), 1);
}

QTEST_MAIN(TestSavedMeanwhile)
#include "test_saved_meanwhile.moc"
