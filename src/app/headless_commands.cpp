/*
 * Runs the windowless commands against a database. info prints the start values and the row count
 * of each table. formulate loads one stored formula the way the workspace opens it, solves it, can
 * save it, and prints the result as text, CSV or JSON. exportFormula writes the formula as a
 * report file, formulating it first when asked. formulateAll solves the latest version of every
 * formula of a type and prints one summary line for each. prepare is the loading step they share,
 * exitStatus maps an outcome to the statuses 0, 2, 3 and 4, and database errors end as
 * kExitDatabase.
 */
#include "app/headless_commands.h"

#include "app/stream_messages.h"
#include "app/terminal_text.h"
#include "common/fixed_width_code.h"
#include "common/number_format.h"
#include "data/app_context.h"
#include "data/database_check.h"
#include "data/db_error.h"
#include "register/formula_header.h"
#include "common/figure_format.h"
#include "formula/composition.h"
#include "formula/formula_math.h"
#include "formula/formula_repository.h"
#include "formula/formulation_service.h"
#include "formula/price_curve.h"
#include "reports/csv_file.h"
#include "reports/formula_report.h"
#include "reports/report_writers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <optional>


int HeadlessCommands::info(const QString& databasePath, QTextStream& out, QTextStream& err)
try {
    AppContext ctx;
    // Read-only: looking at a file never changes it. The start checks the tables and every page.
    if (auto failure = AppContext::start(ctx, databasePath, Database::OpenMode::ReadOnly)) {
        err << failure->text << Qt::endl;
        return 1;
    }
    // The name shown comes from the opened connection's path, not from the argument as typed.
    out << "Base de datos: " << Database::displayName(ctx.conn().path()) << '\n';
    out << "Versión: " << ctx.txtVersion << '\n';
    out << "Tipo de formulación: " << ctx.gIdBase << '\n';
    out << "Cliente: " << ctx.gIdCliente << '\n';
    // One line per table with its row count, in the order rowCounts returns them.
    for (const auto& [table, rows] : DatabaseCheck::rowCounts(ctx.conn())) out << table << ": " << rows << '\n';
    out.flush();
    return 0;
} catch (const DbError& e) {
    out.flush();
    printDbError(err, e);
    return CommandLine::kExitDatabase;
}

namespace {

// An absent value becomes an empty field. A present one is printed with up to 15 significant
// digits: 0.1 prints as "0.1" and 1/3 as "0.333333333333333".
QString num(const std::optional<double>& v)
{
    return v ? QString::number(*v, 'g', 15) : QString();
}

// An absent value becomes JSON null rather than 0, so a missing limit is not read as a limit of
// zero.
QJsonValue jnum(const std::optional<double>& v)
{
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

// A stored text as a CSV field: never run as a formula by a spreadsheet, no control characters, quoted
// when it must be.
QString csvField(const QString& text)
{
    // After safeText, only a comma or a double quote makes the field quoted, and each inner quote
    // is doubled: a,"b" becomes "a,""b""".
    const QString s = CsvFile::safeText(text);
    if (!s.contains(u',') && !s.contains(u'"')) return s;
    QString q = s;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// The checks run in the same order as in exitStatus. A failed validation or a missing solution is
// "rechazada", set aportes is the minimum that cannot be reached, and only after those is the
// solver status named. A status not listed gives an empty text.
QString statusName(const kornalia::optimizer::FormulationOutcome& o)
{
    using kornalia::optimizer::SolveStatus;
    if (!o.validacion.ok()) return QStringLiteral("rechazada");
    if (o.aportes) return QStringLiteral("minimo_inalcanzable");
    if (!o.solucion) return QStringLiteral("rechazada");
    switch (o.solucion->status) {
    case SolveStatus::Optimal:
        return QStringLiteral("optimo");
    case SolveStatus::Infeasible:
        return QStringLiteral("sin_solucion");
    case SolveStatus::Unbounded:
        return QStringLiteral("no_acotado");
    case SolveStatus::NotStandard:
        return QStringLiteral("no_estandar");
    case SolveStatus::IterationLimit:
        return QStringLiteral("limite_iteraciones");
    }
    return QString();
}

// 0 optimum, 2 refused before solving, 3 no feasible formula, 4 another outcome of the method.
// "Grabar" on the same version: the header keeps its code, version and customer; the batch and the bases
// are the formula's.
FormulaRepository::HeaderWriter headerAsStored(const FormulaHeaderForm& form, const Formula& formula, int idBase)
{
    // The lambda captures the form and the three values by copy, so the writer does not depend on
    // `formula` staying alive when FormulaRepository::save later calls it with its Database.
    return [form, cantidad = formula.cantidad, seca = formula.ingredientBasis == Basis::Dry,
            secaNut = formula.nutrientBasis == Basis::Dry,
            idBase](Database& db) { return FormulaHeader::write(db, form, cantidad, seca, secaNut, idBase); };
}

// A stored formula read for formulating, as the workspace opens it: the lines without dry matter left
// out with the workspace's message, the results refresh run, the batch its quantity field shows.
struct Prepared {
    Formula formula;
    CatalogueValues catalogue;
    FormulaTotals totals;
    // 0 when batchAfterRefresh gives no value.
    double batch = 0.0;
    // TotalAmount when the batch was taken from the refreshed total, BatchStored otherwise. It
    // decides how the batch is printed when the run does not replace it.
    Figure batchFigure = Figure::TotalAmount;
    qint64 numero = 0; // the save mark read with the formula
};

// Returns nothing only when the formula cannot be loaded, after saying so on `messages`. Lines
// left out for lack of dry matter are reported but do not stop it. The catalogue, the refresh and
// the batch are all taken after leaveOutWithoutDryMatter has run on the formula.
std::optional<Prepared> prepare(Database& db, qint64 idFormula, Messages& messages)
{
    FormulaRepository::Loaded loaded = FormulaRepository::load(db, idFormula);
    if (!loaded.formula) {
        messages.error(QStringLiteral("No se pudo establecer la Fórmula"));
        return std::nullopt;
    }
    Prepared p;
    p.formula = std::move(*loaded.formula);
    // saveAsStored passes this mark back to the save, which is how a save made by someone else in
    // between is detected.
    p.numero = loaded.numero;
    for (const QString& name : FormulaMath::leaveOutWithoutDryMatter(p.formula))
        messages.error(FormulationNotices::withoutDryMatter(name).text);
    p.catalogue = FormulaRepository::catalogue(db, p.formula);
    p.totals = FormulationService::refresh(p.formula, p.catalogue);
    const auto batch = FormulationService::batchAfterRefresh(p.formula, p.totals);
    p.batch = batch.value.value_or(0.0);
    p.batchFigure = batch.fromTotal ? Figure::TotalAmount : Figure::BatchStored;
    return p;
}

// "Grabar" on the same version: the header keeps its code, version and customer; the batch and the
// bases are the formula's.
// Another user's save since the formula was read is not overwritten: the command says who and when.
std::optional<QString> saveAsStored(Database& db, const Formula& formula, int idBase, qint64 idCliente, qint64 numero)
{
    // Returns nothing on success. It returns the loader's text when the header form cannot be
    // loaded, or the conflict's sentence when save reports a SaveConflict. Any other result of
    // save counts as success here.
    QString error;
    const auto form = FormulaHeader::load(db, formula.header.id, idBase, idCliente, &error);
    if (!form) return error;
    const auto saved = FormulaRepository::save(db, formula, headerAsStored(*form, formula, idBase), numero);
    if (const auto* conflict = std::get_if<FormulaRepository::SaveConflict>(&saved)) return conflict->sentence();
    return std::nullopt;
}

// The diagnosis of a formula without solution, in the units the formula stores its limits in.
QJsonArray diagnosisJson(const FormulaDiagnosis& d)
{
    // "actual" is null when the line has no current value, while "sugerido" is always a number.
    // Ids are widened to qint64 for QJsonValue.
    QJsonArray moves;
    for (const DiagnosisLine& l : d.lines) {
        QJsonObject o;
        o[QStringLiteral("tipo")] = l.nutrient() ? QStringLiteral("nutriente") : QStringLiteral("ingrediente");
        o[QStringLiteral("id")] = static_cast<qint64>(l.move.id);
        o[QStringLiteral("nombre")] = l.nombre;
        o[QStringLiteral("limite")] = l.move.maximum ? QStringLiteral("maximo") : QStringLiteral("minimo");
        o[QStringLiteral("actual")] = jnum(l.move.actual);
        o[QStringLiteral("sugerido")] = l.move.sugerido;
        moves.append(o);
    }
    return moves;
}

// The same as a table, limits as the workspace's grids show them.
void printDiagnosis(QTextStream& out, const FormulaDiagnosis& d, const QString& indent)
{
    // With no lines, only the service's sentence for an empty diagnosis is printed. Negative
    // widths align the text columns to the left and positive ones align the numbers to the right.
    // Names are escaped and then cut to 30 characters.
    const auto shown = [](const QString& text) { return TerminalText::escaped(text); };
    if (d.lines.empty()) {
        out << indent << FormulationService::noDiagnosisSentence() << '\n';
        return;
    }
    out << indent
        << QStringLiteral("%1 %2 %3 %4 %5\n")
               .arg(QStringLiteral("Tipo"), -12)
               .arg(QStringLiteral("Nombre"), -30)
               .arg(QStringLiteral("Límite"), -7)
               .arg(QStringLiteral("Actual"), 14)
               .arg(QStringLiteral("Sugerido"), 14);
    for (const DiagnosisLine& l : d.lines) {
        // Each line's numbers use the figure limitFigure picks for that line, so ingredient and
        // nutrient limits may show different decimals.
        const Figure figure = FormulationService::limitFigure(l);
        out << indent
            << QStringLiteral("%1 %2 %3 %4 %5\n")
                   .arg(l.nutrient() ? QStringLiteral("nutriente") : QStringLiteral("ingrediente"), -12)
                   .arg(shown(l.nombre).left(30), -30)
                   .arg(l.move.maximum ? QStringLiteral("máximo") : QStringLiteral("mínimo"), -7)
                   .arg(l.move.actual ? FigureFormat::text(*l.move.actual, figure, u'.') : QString(), 14)
                   .arg(FigureFormat::text(l.move.sugerido, figure, u'.'), 14);
    }
    // The relaxed cost line appears only when the diagnosis holds a value for it.
    if (d.costoRelajado)
        out << indent << "Costo Total con los límites sugeridos: "
            << FigureFormat::text(*d.costoRelajado, Figure::Money, u'.') << '\n';
}

// A refusal wins over any solver status. Example: a run refused by validation gives 2 whatever the
// solution says, and a solution that stopped at the iteration limit gives 4.
int exitStatus(const kornalia::optimizer::FormulationOutcome& o)
{
    using kornalia::optimizer::SolveStatus;
    if (!o.validacion.ok() || o.aportes || !o.solucion) return 2;
    if (o.solucion->status == SolveStatus::Infeasible) return 3;
    if (o.solucion->status != SolveStatus::Optimal) return 4;
    return 0;
}

} // namespace

int HeadlessCommands::formulate(const QString& databasePath, const CommandLine::Formulate& options, QTextStream& out,
                                QTextStream& err)
try {
    // With --all this path is skipped entirely, so code, version, quantity and the price curve are
    // not used.
    if (options.all) return formulateAll(databasePath, options, out, err);
    const int idBase = options.type;
    const QString& code = options.code;
    const QString version = options.version ? QString::number(*options.version) : QString();
    AppContext ctx;
    // Opened with ExistingOnly rather than ReadOnly because --save writes through this same
    // connection.
    if (auto failure = AppContext::start(ctx, databasePath, Database::OpenMode::ExistingOnly)) {
        err << failure->text << Qt::endl;
        return 1;
    }
    // With no version, the latest version is found.
    const auto id = FormulaRepository::find(ctx.conn(), idBase, code, options.version);
    if (!id) {
        err << "No se encontró la fórmula " << TerminalText::escaped(code.trimmed())
            << (version.isEmpty() ? QString() : QStringLiteral(" versión ") + version) << " del tipo " << idBase
            << Qt::endl;
        return 1;
    }

    StreamMessages messages(err);
    auto prepared = prepare(ctx.conn(), *id, messages);
    if (!prepared) return 1;
    // The quantity asked for, as a number; else the one the workspace's field would show.
    const double cantidad = options.quantity ? *options.quantity : prepared->batch;
    // The quantity rule: with --quantity 500 the run uses 500 whatever was stored; without it, it
    // uses the batch prepare read. The curve ingredient is checked before solving, and an id that
    // is not among the formula's lines ends with 2, the same status as a refused run.
    if (options.priceCurve && !prepared->formula.ingredient(*options.priceCurve)) {
        err << "El ingrediente " << *options.priceCurve << " no está en la fórmula" << Qt::endl;
        return 2;
    }
    const FormulationResult run =
        FormulationService::formulate(prepared->formula, prepared->catalogue, cantidad, u'.');
    // Notices go to err, so out carries only the output of the chosen format.
    for (const Notice& n : run.notices) err << TerminalText::escapedKeepingLines(n.text) << Qt::endl;
    if (run.aportesNotice) err << TerminalText::escapedKeepingLines(run.aportesNotice->text) << Qt::endl;
    const auto& outcome = run.outcome;

    int status = exitStatus(outcome);
    // The price curve of an optimum: the formula as read, re-solved along the ingredient's price.
    std::optional<std::vector<PriceCurve::Point>> curve;
    // Without an optimum, curve stays empty: JSON then shows null and the other formats leave the
    // section out.
    if (options.priceCurve && status == 0)
        curve = PriceCurve::compute(prepared->formula, prepared->catalogue, cantidad, *options.priceCurve);

    // The save happens before any output, so a failed save prints no result and returns 1
    // (conflict or header not loaded) or kExitDatabase (DbError).
    if (options.save && status == 0) {
        try {
            if (auto error = saveAsStored(ctx.conn(), run.formula, idBase, ctx.gIdCliente, prepared->numero)) {
                err << *error << Qt::endl;
                return 1;
            }
        } catch (const DbError& e) {
            err << "No es posible grabar el Registro" << Qt::endl;
            printDbError(err, e);
            return CommandLine::kExitDatabase;
        }
    }

    const QString result = statusName(outcome);
    const Formula& f = run.formula;
    // When the run wrote no amounts, the refreshed totals of the formula as read are shown, so a
    // refused run still reports what is stored.
    const FormulaTotals& t = run.amountsWritten ? run.totals : prepared->totals;
    const std::vector<AnalysisLine>& analysisLines = run.analysis;
    // "Cantidad a elaborar" as the workspace shows it after the run.
    const QString quantityText =
        run.amountsWritten
            ? FigureFormat::text(FormulationService::batchAfterRefresh(f, t).value.value_or(0.0), Figure::TotalAmount,
                                 u'.')
        : outcome.validacion.cantidadLeida ? FigureFormat::text(cantidad, Figure::BatchRun, u'.')
                                           : FigureFormat::text(prepared->batch, prepared->batchFigure, u'.');
    // Every figure here uses '.' as the decimal separator, unlike exportFormula, which passes the
    // database's gSepDecimal.
    auto fmt = [](double v, Figure figure) { return FigureFormat::text(v, figure, u'.'); };
    // `rsResultado` of the mix printed, with the catalogue as it was read for this run.
    const CompositionTable composition = Composition::build(f, prepared->catalogue);
    // All three formats carry the same sections. Absent numbers become null in JSON, empty fields
    // in CSV and blanks in text.
    if (options.format == CommandLine::Format::Json) {
        QJsonObject root;
        root[QStringLiteral("codigo")] = f.header.codigo;
        root[QStringLiteral("version")] = f.header.version;
        root[QStringLiteral("producto")] = f.header.producto;
        // resultado is the statusName of the outcome, so a reader can tell an optimum from a
        // refusal without the exit status.
        root[QStringLiteral("resultado")] = result;
        // The batch asked for, also when the run refused it.
        root[QStringLiteral("cantidad")] = cantidad;
        root[QStringLiteral("base_ingredientes")] =
            f.ingredientBasis == Basis::Dry ? QStringLiteral("seca") : QStringLiteral("humeda");
        root[QStringLiteral("base_nutrientes")] =
            f.nutrientBasis == Basis::Dry ? QStringLiteral("seca") : QStringLiteral("humeda");
        QJsonArray ingredients;
        for (const IngredientLine& r : f.ingredients) {
            QJsonObject o;
            o[QStringLiteral("id_producto")] = r.id;
            o[QStringLiteral("nombre")] = r.nombre.trimmed();
            o[QStringLiteral("materia_seca")] = jnum(r.materia_seca);
            o[QStringLiteral("costo_humeda")] = jnum(r.costo_humeda);
            o[QStringLiteral("costo_seca")] = jnum(r.costo_seca());
            o[QStringLiteral("minimo")] = jnum(r.minimo);
            o[QStringLiteral("maximo")] = jnum(r.maximo);
            o[QStringLiteral("cantidad_seca")] = jnum(r.cantidad_seca);
            o[QStringLiteral("porcentaje_seca")] = jnum(r.porcentaje_seca);
            o[QStringLiteral("cantidad_humeda")] = jnum(r.cantidad_humeda);
            o[QStringLiteral("porcentaje_humeda")] = jnum(r.porcentaje_humeda);
            o[QStringLiteral("costo_total")] = r.costo_total();
            ingredients.append(o);
        }
        root[QStringLiteral("ingredientes")] = ingredients;
        // Shares as fractions of 1 and dry matter in percent, as in the ingredient rows.
        QJsonObject totals;
        totals[QStringLiteral("cantidad_seca")] = t.cantidadSeca;
        totals[QStringLiteral("cantidad_humeda")] = t.cantidadHumeda;
        totals[QStringLiteral("porcentaje_seca")] = t.porcentajeSeca;
        totals[QStringLiteral("porcentaje_humeda")] = t.porcentajeHumeda;
        totals[QStringLiteral("costo_seca")] = t.costoSeca;
        totals[QStringLiteral("costo_humeda")] = t.costoHumeda;
        totals[QStringLiteral("materia_seca")] = t.materiaSeca;
        totals[QStringLiteral("costo_total")] = t.costoTotal;
        root[QStringLiteral("totales")] = totals;
        QJsonArray nutrients;
        for (const NutrientLine& p : f.nutrients) {
            QJsonObject o;
            o[QStringLiteral("id_propiedad")] = p.id;
            o[QStringLiteral("nombre")] = p.nombre.trimmed();
            o[QStringLiteral("minimo")] = jnum(p.minimo);
            o[QStringLiteral("maximo")] = jnum(p.maximo);
            o[QStringLiteral("valor")] = jnum(p.valor);
            nutrients.append(o);
        }
        root[QStringLiteral("nutrientes")] = nutrients;
        QJsonArray analysis;
        for (const AnalysisLine& a : analysisLines) {
            QJsonObject o;
            o[QStringLiteral("tipo")] = a.tipo();
            o[QStringLiteral("detalle")] = a.detalle.trimmed();
            o[QStringLiteral("valor1")] = a.record.valor1;
            o[QStringLiteral("valor2")] = a.record.valor2;
            o[QStringLiteral("valor3")] = a.record.valor3;
            // "Máxima Variación" 0 of a price that may rise without limit, told apart from no room at all.
            if (a.record.kind == kornalia::optimizer::RecordKind::ActiveIngredient)
                o[QStringLiteral("sin_limite")] = a.record.unlimited;
            analysis.append(o);
        }
        root[QStringLiteral("analisis")] = analysis;
        // The curva_precio key is present only when a curve was asked for, and it is null when
        // there was no optimum to follow.
        if (options.priceCurve) {
            // Null when there is no optimum to follow.
            if (curve) {
                QJsonArray points;
                for (const PriceCurve::Point& p : *curve)
                    points.append(QJsonObject{{QStringLiteral("precio"), p.precio},
                                              {QStringLiteral("porcentaje"), p.porcentaje},
                                              {QStringLiteral("costo_total"), p.costoTotal}});
                root[QStringLiteral("curva_precio")] = points;
            } else {
                root[QStringLiteral("curva_precio")] = QJsonValue(QJsonValue::Null);
            }
        }
        // One entry per ingredient line, the total row last (no id, no name); empty without nutrients.
        QJsonArray rows;
        for (const CompositionTable::Row& r : composition.rows) {
            QJsonObject o;
            o[QStringLiteral("id_producto")] = r.id_producto ? QJsonValue(*r.id_producto) : QJsonValue(QJsonValue::Null);
            o[QStringLiteral("nombre")] = r.nombre ? QJsonValue(r.nombre->trimmed()) : QJsonValue(QJsonValue::Null);
            o[QStringLiteral("cantidad_seca")] = jnum(r.cantidad_seca);
            o[QStringLiteral("porcentaje_seca")] = jnum(r.porcentaje_seca);
            o[QStringLiteral("cantidad_humeda")] = jnum(r.cantidad_humeda);
            o[QStringLiteral("porcentaje_humeda")] = jnum(r.porcentaje_humeda);
            QJsonArray aportes;
            // aportes is read by index, so r.aportes[i] is taken as the value for
            // composition.columns[i]. Each row is expected to have one entry per column.
            for (std::size_t i = 0; i < composition.columns.size(); ++i) {
                QJsonObject a;
                a[QStringLiteral("id_propiedad")] = composition.columns[i].id_propiedad;
                a[QStringLiteral("nombre")] = composition.columns[i].nombre;
                a[QStringLiteral("valor")] = jnum(r.aportes[i]);
                aportes.append(a);
            }
            o[QStringLiteral("aportes")] = aportes;
            rows.append(o);
        }
        root[QStringLiteral("composicion")] = rows;
        // The diagnosis keys appear only when the run found no solution.
        if (run.withoutSolution) {
            root[QStringLiteral("diagnostico")] = diagnosisJson(run.diagnosis);
            root[QStringLiteral("costo_relajado")] = jnum(run.diagnosis.costoRelajado);
        }
        // toJson returns UTF-8 bytes, which are turned back into a QString so the stream does its
        // own encoding.
        out << QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented));
    } else if (options.format == CommandLine::Format::Csv) {
        // Each section has its own header line starting with "seccion", and each data row starts
        // with its section name, so a reader can split the sections by the first field.
        out << "seccion,id,nombre,materia_seca,costo_humeda,minimo,maximo,cantidad_seca,porcentaje_seca,"
               "cantidad_humeda,porcentaje_humeda,costo_total\n";
        for (const IngredientLine& r : f.ingredients)
            out << "ingrediente," << r.id << ',' << csvField(r.nombre.trimmed()) << ',' << num(r.materia_seca) << ','
                << num(r.costo_humeda) << ',' << num(r.minimo) << ',' << num(r.maximo) << ',' << num(r.cantidad_seca)
                << ',' << num(r.porcentaje_seca) << ',' << num(r.cantidad_humeda) << ',' << num(r.porcentaje_humeda)
                << ',' << num(r.costo_total()) << '\n';
        out << "seccion,id,nombre,minimo,maximo,valor\n";
        for (const NutrientLine& p : f.nutrients)
            out << "nutriente," << p.id << ',' << csvField(p.nombre.trimmed()) << ',' << num(p.minimo) << ','
                << num(p.maximo) << ',' << num(p.valor) << '\n';
        out << "seccion,tipo,detalle,valor1,valor2,valor3,sin_limite\n";
        for (const AnalysisLine& a : analysisLines)
            out << "analisis," << a.tipo() << ',' << csvField(a.detalle.trimmed()) << ',' << num(a.record.valor1) << ','
                << num(a.record.valor2) << ',' << num(a.record.valor3) << ',' << (a.record.unlimited ? "si" : "")
                << '\n';
        // The composition header lists each nutrient column's name after the fixed columns. The
        // whole section is left out when the table is empty.
        if (!composition.empty()) {
            out << "seccion,id,nombre,cantidad_seca,porcentaje_seca,cantidad_humeda,porcentaje_humeda";
            for (const auto& c : composition.columns) out << ',' << csvField(c.nombre);
            out << '\n';
            // The total row last, with no id and no name.
            for (const CompositionTable::Row& r : composition.rows) {
                out << "composicion," << (r.id_producto ? QString::number(*r.id_producto) : QString()) << ','
                    << csvField(r.nombre.value_or(QString()).trimmed()) << ',' << num(r.cantidad_seca) << ','
                    << num(r.porcentaje_seca) << ',' << num(r.cantidad_humeda) << ',' << num(r.porcentaje_humeda);
                for (const auto& a : r.aportes) out << ',' << num(a);
                out << '\n';
            }
        }
        // The curve section is printed only when a curve was computed.
        if (curve) {
            out << "seccion,precio,porcentaje,costo_total\n";
            for (const PriceCurve::Point& p : *curve)
                out << "curva_precio," << num(p.precio) << ',' << num(p.porcentaje) << ',' << num(p.costoTotal) << '\n';
        }
        if (run.withoutSolution) {
            out << "seccion,tipo,id,nombre,limite,actual,sugerido\n";
            for (const DiagnosisLine& l : run.diagnosis.lines)
                out << "diagnostico," << (l.nutrient() ? "nutriente" : "ingrediente") << ',' << l.move.id << ','
                    << csvField(l.nombre) << ',' << (l.move.maximum ? "maximo" : "minimo") << ','
                    << num(l.move.actual) << ',' << num(l.move.sugerido) << '\n';
            out << "costo_relajado," << num(run.diagnosis.costoRelajado) << '\n';
        }
        // The resultado line always comes last, whatever sections came before it.
        out << "resultado," << result << '\n';
    } else {
        // Stored names go to a terminal: their control characters are printed escaped.
        const auto shown = [](const QString& text) { return TerminalText::escaped(text); };
        // Code and product are escaped because they are stored texts printed to a terminal.
        out << "Fórmula " << shown(f.header.codigo) << " versión " << f.header.version << ": "
            << shown(f.header.producto) << '\n';
        out << "Resultado: " << result << '\n';
        out << "Cantidad a elaborar: " << quantityText << '\n';
        out << "\nIngredientes (cantidad y % en base seca, cantidad y % en base húmeda, costo)\n";
        // Names are escaped first and then cut to 30 characters, so an escape sequence can be cut
        // short. The fixed widths keep the numbers in columns.
        for (const IngredientLine& r : f.ingredients)
            out << QStringLiteral("  %1 %2 %3 %4 %5 %6\n")
                       .arg(shown(r.nombre.trimmed()).left(30), -30)
                       .arg(fmt(r.cantidad(Basis::Dry), Figure::Amount), 12)
                       .arg(fmt(r.porcentaje(Basis::Dry), Figure::Share), 8)
                       .arg(fmt(r.cantidad(Basis::AsFed), Figure::Amount), 12)
                       .arg(fmt(r.porcentaje(Basis::AsFed), Figure::Share), 8)
                       .arg(fmt(r.costo_total(), Figure::UnitPrice), 14);
        auto money = [&](double v) { return fmt(v, Figure::Money); };
        out << "\nTotales: B.Seca " << fmt(t.cantidadSeca, Figure::TotalAmount) << " ("
            << fmt(t.porcentajeSeca, Figure::TotalShare) << " %), B.Húmeda " << fmt(t.cantidadHumeda, Figure::TotalAmount)
            << " (" << fmt(t.porcentajeHumeda, Figure::TotalShare) << " %)\n";
        out << "Costo U. Seca " << money(t.costoSeca) << ", Costo U.Húmeda " << money(t.costoHumeda) << ", % Mat.Seca "
            << fmt(t.materiaSeca, Figure::DryMatter) << ", Costo Total " << money(t.costoTotal) << '\n';
        out << "\nNutrientes (" << (f.nutrientBasis == Basis::Dry ? "Base Seca" : "Base Húmeda")
            << "): mínimo, máximo, valor\n";
        auto opt2 = [&](const std::optional<double>& v) { return v ? fmt(*v, Figure::NutrientLevel) : QString(); };
        for (const NutrientLine& p : f.nutrients)
            out << QStringLiteral("  %1 %2 %3 %4\n")
                       .arg(shown(p.nombre.trimmed()).left(30), -30)
                       .arg(opt2(p.minimo), 12)
                       .arg(opt2(p.maximo), 12)
                       .arg(opt2(p.valor), 12);
        if (!composition.empty()) {
            // As the composition window shows it: amounts and contributions with 2 decimals, shares in percent.
            out << "\nComposición de la fórmula (aportes en "
                << (f.nutrientBasis == Basis::Dry ? "Base Seca" : "Base Húmeda") << ")\n";
            // Each nutrient column is as wide as its escaped name, at least 12 characters. widths
            // keeps those values so the data cells line up under the header: a 20-character name
            // gives a 20-wide column.
            std::vector<int> widths;
            QString header = QStringLiteral("  %1 %2 %3 %4 %5")
                                 .arg(QStringLiteral("Ingrediente"), -30)
                                 .arg(QStringLiteral("Mat.Seca"), 12)
                                 .arg(QString(), 8)
                                 .arg(QStringLiteral("Mat.Húmeda"), 12)
                                 .arg(QString(), 8);
            for (const auto& c : composition.columns) {
                const QString name = shown(c.nombre);
                widths.push_back(std::max<int>(12, static_cast<int>(name.size())));
                header += u' ' + QStringLiteral("%1").arg(name, widths.back());
            }
            out << header << '\n';
            auto cell = [&](const std::optional<double>& v, Figure figure) {
                return v ? fmt(*v, figure) : QString();
            };
            for (const CompositionTable::Row& r : composition.rows) {
                // The total row shows "Total" in place of a name. nombre is dereferenced only for
                // the other rows.
                QString line = QStringLiteral("  %1 %2 %3 %4 %5")
                                   .arg((r.isTotal() ? QStringLiteral("Total") : shown(r.nombre->trimmed())).left(30), -30)
                                   .arg(cell(r.cantidad_seca, Figure::CompositionAmount), 12)
                                   .arg(cell(r.porcentaje_seca, Figure::CompositionShare), 8)
                                   .arg(cell(r.cantidad_humeda, Figure::CompositionAmount), 12)
                                   .arg(cell(r.porcentaje_humeda, Figure::CompositionShare), 8);
                // Contribution i is padded to widths[i], the width of its header column.
                for (std::size_t i = 0; i < r.aportes.size(); ++i)
                    line += u' ' + QStringLiteral("%1").arg(cell(r.aportes[i], Figure::Contribution), widths[i]);
                out << line << '\n';
            }
        }
        if (!analysisLines.empty()) {
            // As the analysis grids show them: the current value with 2 decimals, the change and the
            // resulting value with 3.
            out << "\nAnálisis de resultados\n";
            for (const AnalysisLine& a : analysisLines) {
                // An unlimited record prints "Sin límite" for both the change and the resulting
                // value instead of numbers.
                const QString change =
                    a.record.unlimited ? QStringLiteral("Sin límite") : fmt(a.record.valor2, Figure::AnalysisChange);
                const QString reached =
                    a.record.unlimited ? QStringLiteral("Sin límite") : fmt(a.record.valor3, Figure::AnalysisChange);
                out << "  " << a.tipo() << ' ' << shown(a.detalle.trimmed()) << ' ' << fmt(a.record.valor1, Figure::AnalysisValue)
                    << ' ' << change << ' ' << reached << '\n';
            }
        }
        if (run.withoutSolution) {
            out << "\nDiagnóstico de la Fórmula\n";
            printDiagnosis(out, run.diagnosis, QStringLiteral("  "));
        }
        if (curve) {
            out << "\nCurva de precio de " << shown(f.ingredient(*options.priceCurve)->nombre.trimmed())
                << " (precio, %, costo total)\n";
            for (const PriceCurve::Point& p : *curve)
                out << QStringLiteral("  %1 %2 %3\n")
                           .arg(fmt(p.precio, Figure::UnitPrice), 14)
                           .arg(fmt(p.porcentaje, Figure::Share), 8)
                           .arg(fmt(p.costoTotal, Figure::Money), 16);
        }
    }
    out.flush();
    // Returns the run's status, 0 to 4, even though the output was printed. A failed save has
    // already returned earlier.
    return status;
} catch (const DbError& e) {
    out.flush();
    printDbError(err, e);
    return CommandLine::kExitDatabase;
}

int HeadlessCommands::exportFormula(const QString& databasePath, const CommandLine::Export& options, QTextStream& out,
                                    QTextStream& err)
try {
    // The writer is chosen from the ending of --to before the database is opened, so a bad ending
    // exits with 5 without opening anything.
    const auto kind = ReportWriters::kindFor(options.to);
    auto writer = kind ? ReportWriters::make(*kind) : nullptr;
    if (!writer) {
        err << "--to debe terminar en .pdf, .docx, .xlsx o .csv: " << options.to << Qt::endl;
        return CommandLine::kExitUsage;
    }
    AppContext ctx;
    if (auto failure = AppContext::start(ctx, databasePath, Database::OpenMode::ExistingOnly)) {
        err << failure->text << Qt::endl;
        return 1;
    }
    const auto id = FormulaRepository::find(ctx.conn(), options.type, options.code, options.version);
    if (!id) {
        err << "No se encontró la fórmula " << TerminalText::escaped(options.code.trimmed())
            << (options.version ? QStringLiteral(" versión ") + QString::number(*options.version) : QString())
            << " del tipo " << options.type << Qt::endl;
        return 1;
    }
    StreamMessages messages(err);
    auto prepared = prepare(ctx.conn(), *id, messages);
    if (!prepared) return 1;
    // These are copies. A formulation replaces them only on an optimum; otherwise the report gets
    // the stored formula and its refreshed totals.
    Formula formula = prepared->formula;
    FormulaTotals totals = prepared->totals;
    if (options.formulate) {
        // Export has no quantity option, so the run uses the batch prepare read.
        const FormulationResult run =
            FormulationService::formulate(prepared->formula, prepared->catalogue, prepared->batch, u'.');
        for (const Notice& n : run.notices) err << TerminalText::escapedKeepingLines(n.text) << Qt::endl;
        if (run.aportesNotice) err << TerminalText::escapedKeepingLines(run.aportesNotice->text) << Qt::endl;
        // The diagnosis goes to err, since this command writes nothing on out.
        if (run.withoutSolution) {
            err << "Diagnóstico de la Fórmula\n";
            printDiagnosis(err, run.diagnosis, QStringLiteral("  "));
            err.flush();
        }
        // Only an optimum is a formula to hand over.
        if (const int status = exitStatus(run.outcome); status != 0) return status;
        formula = run.formula;
        totals = run.totals;
    }
    // The report uses the database's decimal separator and today's date.
    const FormulaReport report = FormulaReport::from(formula, totals, true, options.costs, ctx.gSepDecimal,
                                                     QDate::currentDate());
    // The writer's failure text is printed escaped and gives 1, the same status as a database that
    // cannot be opened.
    if (auto error = writer->write(report, options.to)) {
        err << TerminalText::escapedKeepingLines(*error) << Qt::endl;
        return 1;
    }
    out.flush();
    return 0;
} catch (const DbError& e) {
    out.flush();
    printDbError(err, e);
    return CommandLine::kExitDatabase;
}

namespace {

// One line of `formulate --all`.
struct Summary {
    QString codigo;
    qint64 version = 0;
    QString producto;
    QString resultado;
    // This formula's status, with the same meanings as formulate's. The command returns the
    // largest of them.
    int estado = 0;
    std::optional<double> costo;    // batch cost of the optimum
    std::optional<double> guardado; // batch cost of the amounts and prices stored at the last save
    // Set only after a save that returned no error.
    bool grabada = false;
    bool sinSolucion = false;
    FormulaDiagnosis diagnostico;
};

// Null unless both costs are present. Example: costo 120.5 and guardado 118 give 2.5; a positive
// value means the new optimum costs more than the stored amounts.
std::optional<double> difference(const Summary& s)
{
    if (!s.costo || !s.guardado) return std::nullopt;
    return *s.costo - *s.guardado;
}

// An absent value prints as "-", so a text column is never blank.
QString money(const std::optional<double>& v)
{
    return v ? FigureFormat::text(*v, Figure::Plain2, u'.') : QStringLiteral("-");
}

} // namespace

int HeadlessCommands::formulateAll(const QString& databasePath, const CommandLine::Formulate& options, QTextStream& out,
                                   QTextStream& err)
{
    AppContext ctx;
    // Opened with ExistingOnly because --save writes each formula through this connection.
    if (auto failure = AppContext::start(ctx, databasePath, Database::OpenMode::ExistingOnly)) {
        err << failure->text << Qt::endl;
        return CommandLine::kExitDatabase;
    }
    const int idBase = options.type;
    std::vector<FormulaRepository::Version> formulas;
    try {
        // Only the latest version of each formula of the type is formulated. An error listing them
        // ends the command before any output.
        formulas = FormulaRepository::latestVersions(ctx.conn(), idBase);
    } catch (const DbError& e) {
        printDbError(err, e);
        return CommandLine::kExitDatabase;
    }

    std::vector<Summary> summaries;
    // worst is the numerically largest status. Example: one refused formula (2) and one failed
    // save (1) give 2; a type with no formulas gives 0.
    int worst = 0;
    StreamMessages messages(err);
    for (const FormulaRepository::Version& v : formulas) {
        Summary s;
        s.codigo = v.codigo;
        s.version = v.version;
        // This prefix goes before every message on err, so each notice can be traced to its
        // formula.
        const QString who =
            QStringLiteral("Fórmula %1 versión %2: ").arg(TerminalText::escaped(s.codigo)).arg(s.version);
        try {
            // The stored cost is read before prepare, so it is the cost at the last save and not
            // the refreshed totals.
            s.guardado = FormulaRepository::storedBatchCost(ctx.conn(), v.id);
            auto prepared = prepare(ctx.conn(), v.id, messages);
            // A formula that cannot be loaded is listed with kExitDatabase and "error", and the
            // loop goes on to the next one.
            if (!prepared) {
                s.estado = CommandLine::kExitDatabase;
                s.resultado = QStringLiteral("error");
                worst = std::max(worst, s.estado);
                summaries.push_back(s);
                continue;
            }
            s.producto = prepared->formula.header.producto.trimmed();
            const FormulationResult run =
                FormulationService::formulate(prepared->formula, prepared->catalogue, prepared->batch, u'.');
            for (const Notice& n : run.notices) err << who << TerminalText::escapedKeepingLines(n.text) << Qt::endl;
            if (run.aportesNotice) err << who << TerminalText::escapedKeepingLines(run.aportesNotice->text) << Qt::endl;
            const auto& outcome = run.outcome;
            s.estado = exitStatus(outcome);
            s.resultado = statusName(outcome);
            // The cost is kept only for an optimum; otherwise the cost and difference columns stay
            // empty.
            if (s.estado == 0) s.costo = run.totals.costoTotal;
            s.sinSolucion = run.withoutSolution;
            s.diagnostico = run.diagnosis;
            if (options.save && s.estado == 0) {
                // As "Grabar" on the same version, each formula in its own transaction.
                if (auto error = saveAsStored(ctx.conn(), run.formula, idBase, ctx.gIdCliente, prepared->numero)) {
                    err << who << *error << Qt::endl;
                    // A failed save changes estado to kExitDatabase, but resultado keeps the
                    // solver's name.
                    s.estado = CommandLine::kExitDatabase;
                } else {
                    s.grabada = true;
                }
            }
        } catch (const DbError& e) {
            // A DbError affects only this formula. resultado becomes "error" only if no outcome
            // had been named yet; a formula already solved keeps its name.
            err << who << "No es posible grabar el Registro" << Qt::endl;
            printDbError(err, e);
            s.estado = CommandLine::kExitDatabase;
            if (s.resultado.isEmpty()) s.resultado = QStringLiteral("error");
        }
        worst = std::max(worst, s.estado);
        summaries.push_back(s);
    }

    if (options.format == CommandLine::Format::Json) {
        QJsonArray list;
        for (const Summary& s : summaries) {
            QJsonObject o;
            o[QStringLiteral("codigo")] = s.codigo;
            o[QStringLiteral("version")] = s.version;
            o[QStringLiteral("producto")] = s.producto;
            o[QStringLiteral("resultado")] = s.resultado;
            o[QStringLiteral("estado")] = s.estado;
            o[QStringLiteral("costo")] = jnum(s.costo);
            o[QStringLiteral("costo_guardado")] = jnum(s.guardado);
            o[QStringLiteral("diferencia")] = jnum(difference(s));
            o[QStringLiteral("grabada")] = s.grabada;
            if (s.sinSolucion) {
                o[QStringLiteral("diagnostico")] = diagnosisJson(s.diagnostico);
                o[QStringLiteral("costo_relajado")] = jnum(s.diagnostico.costoRelajado);
            }
            list.append(o);
        }
        QJsonObject root;
        root[QStringLiteral("tipo")] = idBase;
        root[QStringLiteral("formulas")] = list;
        out << QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented));
    } else if (options.format == CommandLine::Format::Csv) {
        // One row per formula; grabada is written as 1 or 0.
        out << "codigo,version,producto,resultado,estado,costo,costo_guardado,diferencia,grabada\n";
        for (const Summary& s : summaries)
            out << csvField(s.codigo) << ',' << s.version << ',' << csvField(s.producto) << ',' << s.resultado << ','
                << s.estado << ',' << num(s.costo) << ',' << num(s.guardado) << ',' << num(difference(s)) << ','
                << (s.grabada ? 1 : 0) << '\n';
    } else {
        out << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                   .arg(QStringLiteral("Código"), -20)
                   .arg(QStringLiteral("Versión"), 7)
                   .arg(QStringLiteral("Resultado"), -20)
                   .arg(QStringLiteral("Costo"), 14)
                   .arg(QStringLiteral("Costo guardado"), 14)
                   .arg(QStringLiteral("Diferencia"), 14);
        for (const Summary& s : summaries) {
            // %7 adds "grabada" only to saved formulas, so that column has no header.
            out << QStringLiteral("%1 %2 %3 %4 %5 %6%7\n")
                       .arg(TerminalText::escaped(s.codigo), -20)
                       .arg(s.version, 7)
                       .arg(s.resultado, -20)
                       .arg(money(s.costo), 14)
                       .arg(money(s.guardado), 14)
                       .arg(money(difference(s)), 14)
                       .arg(s.grabada ? QStringLiteral("  grabada") : QString());
            // A formula without solution gets its diagnosis indented under its own line.
            if (s.sinSolucion) printDiagnosis(out, s.diagnostico, QStringLiteral("    "));
        }
        // The count line appears only in the text format.
        out << "Fórmulas: " << summaries.size() << '\n';
    }
    out.flush();
    return worst;
}
