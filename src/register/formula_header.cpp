/*
 * Prepares, checks and writes the formula header a save confirms: load fills the form, blank for a
 * new formula or from the stored header with a proposed next version, validate checks it, and
 * write maps its choices onto a repository header row; writer wraps write so a save can ask for a
 * new version instead.
 */
#include "register/formula_header.h"

std::optional<FormulaHeaderForm> FormulaHeader::load(Database& db, qint64 idFormula, qint64 idBase, qint64 idCliente,
                                                     QString* error)
{
    FormulaHeaderForm form;
    // A new formula has no stored header: the form shows the type's last code as a hint and
    // resolves the given customer, which may reset its id to 0.
    if (idFormula < 1) {
        form.ultimo = FormulaRepository::lastCode(db, idBase);
        form.idBase = idBase;
        form.idCliente = idCliente;
        form.cliente = customerName(db, form.idCliente);
        form.nuevo = true;
        return form;
    }
    const auto header = FormulaRepository::loadHeader(db, idFormula);
    if (!header) {
        if (error) *error = QStringLiteral("No es posible grabar la fórmula");
        return std::nullopt;
    }
    // The screen shows the formula's own customer, and saves the one it shows.
    static_cast<FormulaHeaderData&>(form) = *header;
    // Only the stored header part was overwritten, so nuevaVersion keeps its false default and the
    // form starts as an update.
    form.nuevo = false;
    const auto next = nextVersion(db, form.codigo, form.idBase);
    if (!next) {
        if (error) *error = QStringLiteral("No se pudo recuperar la versión");
        return std::nullopt;
    }
    form.versionPropuesta = *next;
    return form;
}

std::optional<qint64> FormulaHeader::nextVersion(Database& db, const QString& codigo, qint64 idBase)
{
    return FormulaRepository::nextVersion(db, codigo, idBase);
}

QString FormulaHeader::customerName(Database& db, qint64& idCliente)
{
    if (idCliente < 1) {
        idCliente = 0;
        return QString();
    }
    const auto name = FormulaRepository::customerName(db, idCliente);
    if (!name) idCliente = 0;
    return name.value_or(QString());
}

std::optional<FormulaHeader::Failure> FormulaHeader::validate(Database& db, const FormulaHeaderForm& form,
                                                              qint64 idBase)
{
    // The first failing check wins; blank text counts as empty, and duplicate codes are checked
    // only for a new formula, within idBase.
    if (form.codigo.trimmed().isEmpty())
        return Failure{QStringLiteral("Debe ingresar el Código de la Fórmula"), QStringLiteral("txtCodigo")};
    if (form.producto.trimmed().isEmpty())
        return Failure{QStringLiteral("Debe ingresar el Producto para la Fórmula"), QStringLiteral("txtProducto")};
    if (form.nuevo && FormulaRepository::codeExists(db, form.codigo, idBase))
        return Failure{QStringLiteral("El Código de la Fórmula Ya fue Ingresado"), QStringLiteral("txtCodigo")};
    return std::nullopt;
}

qint64 FormulaHeader::write(Database& db, const FormulaHeaderForm& form, double cantidad, bool vSecaIng, bool vSecaNut,
                            qint64 idBase, const QDate& today)
{
    FormulaRepository::HeaderRow row;
    row.header = form;
    row.header.idBase = idBase;
    // E.g. a saved version 3 with the new-version box checked and 4 proposed writes 4; a new
    // formula writes 0.
    row.header.version = form.versionShown().trimmed().toLongLong();
    using Kind = FormulaRepository::HeaderRow::Kind;
    // nuevo takes precedence, so a new formula is never written as a new version.
    row.kind = form.nuevo ? Kind::NewFormula : form.nuevaVersion ? Kind::NewVersion : Kind::Update;
    row.cantidad = cantidad;
    row.ingredientBasis = vSecaIng ? Basis::Dry : Basis::AsFed;
    row.nutrientBasis = vSecaNut ? Basis::Dry : Basis::AsFed;
    return FormulaRepository::writeHeader(db, row, today);
}

FormulaRepository::HeaderWriter FormulaHeader::writer(const FormulaHeaderForm& form, double cantidad,
                                                      Basis ingredientBasis, Basis nutrientBasis, qint64 idBase)
{
    // Everything is captured by value, so the writer can run after the form it was made from is
    // gone.
    return [form, cantidad, ingredientBasis, nutrientBasis, idBase](Database& db,
                                                                    FormulaRepository::HeaderWrite how) {
        FormulaHeaderForm written = form;
        if (how == FormulaRepository::HeaderWrite::NewVersion && !written.nuevo) written.nuevaVersion = true;
        return write(db, written, cantidad, ingredientBasis == Basis::Dry, nutrientBasis == Basis::Dry, idBase);
    };
}
