#include "register/formula_header.h"

#include "common/date_format.h"
#include "common/fixed_width_code.h"
#include "data/database.h"
#include "data/statement.h"

std::optional<FormulaHeaderForm> FormulaHeader::load(Database& db, qint64 idFormula, qint64 idBase, qint64 idCliente,
                                                     QString* error)
{
    FormulaHeaderForm form;
    if (idFormula < 1) {
        const QVariant ultimo = db.scalar(QStringLiteral("select max(codigo) from formulas where idbase=?"), {idBase});
        form.ultimo = ultimo.isValid() ? ultimo.toString().trimmed() : QString();
        form.idCliente = idCliente;
        form.cliente = customerName(db, form.idCliente);
        form.nuevo = true;
        form.version = QStringLiteral("0");
        return form;
    }
    Statement st(db,
                 QStringLiteral("SELECT f.*,c.nombre as nombrecliente FROM Formulas f LEFT JOIN clientes c ON "
                                "f.idcliente=c.idcliente WHERE id_formula=?"),
                 {idFormula});
    if (!st.next()) {
        if (error) *error = QStringLiteral("No es posible grabar la fórmula");
        return std::nullopt;
    }
    form.idFormula = idFormula;
    form.nuevo = false;
    form.codigo = st.value(QStringLiteral("codigo")).toString().trimmed();
    form.producto = st.value(QStringLiteral("producto")).toString();
    form.versionActual = st.value(QStringLiteral("version")).toLongLong();
    form.version = QString::number(form.versionActual);
    // The screen shows the formula's own customer, and saves the one it shows.
    form.idCliente = st.value(QStringLiteral("idCliente")).toLongLong();
    form.cliente = st.value(QStringLiteral("nombrecliente")).toString();
    if (form.cliente.isEmpty()) form.idCliente = 0;
    const auto next = nextVersion(db, form.codigo, st.value(QStringLiteral("idBase")).toLongLong());
    if (!next) {
        if (error) *error = QStringLiteral("No se pudo recuperar la versión");
        return std::nullopt;
    }
    form.versionPropuesta = *next;
    return form;
}

std::optional<qint64> FormulaHeader::nextVersion(Database& db, const QString& codigo, qint64 idBase)
{
    Statement v(db, QStringLiteral("select max(version) from formulas where codigo=? and idbase=?"),
                {fixedWidthCode(codigo), idBase});
    if (!v.next()) return std::nullopt;
    return v.isNull(0) ? 1 : v.value(0).toLongLong() + 1;
}

QString FormulaHeader::customerName(Database& db, qint64& idCliente)
{
    if (idCliente < 1) {
        idCliente = 0;
        return QString();
    }
    const QVariant name = db.scalar(QStringLiteral("SELECT nombre FROM clientes where idcliente=?"), {idCliente});
    if (!name.isValid()) {
        idCliente = 0;
        return QString();
    }
    return name.toString();
}

std::optional<FormulaHeader::Failure> FormulaHeader::validate(Database& db, const FormulaHeaderForm& form,
                                                              qint64 idBase)
{
    if (form.codigo.trimmed().isEmpty())
        return Failure{QStringLiteral("Debe ingresar el Código de la Fórmula"), QStringLiteral("txtCodigo")};
    if (form.producto.trimmed().isEmpty())
        return Failure{QStringLiteral("Debe ingresar el Producto para la Fórmula"), QStringLiteral("txtProducto")};
    if (form.nuevo && db.scalar(QStringLiteral("select codigo from formulas where codigo=? and idbase=?"),
                                {fixedWidthCode(form.codigo), idBase})
                          .isValid())
        return Failure{QStringLiteral("El Código de la Fórmula Ya fue Ingresado"), QStringLiteral("txtCodigo")};
    return std::nullopt;
}

qint64 FormulaHeader::write(Database& db, const FormulaHeaderForm& form, double cantidad, bool vSecaIng, bool vSecaNut,
                            qint64 idBase, const QDate& today)
{
    const QString date = DateFormat::toStored(today);
    if (form.nuevo || form.nuevaVersion) {
        const qint64 id = db.newKey(QStringLiteral("formulas"), QStringLiteral("id_formula"));
        db.exec(QStringLiteral("insert into formulas (id_formula,codigo,producto,cantidad,version,fecha_creacion,"
                               "fecha_modificacion,tipoBase,tipoBaseNutrientes,idBase, idCliente) values "
                               "(?,?,?,?,?,?,?,?,?,?,?)"),
                {id, fixedWidthCode(form.codigo), form.producto.trimmed(), cantidad,
                 form.versionShown().trimmed().toLongLong(), date, date, vSecaIng ? 0 : 1, vSecaNut ? 0 : 1, idBase,
                 form.idCliente});
        return id;
    }
    db.exec(
        QStringLiteral("UPDATE formulas SET idcliente=?,producto=?,cantidad=?,fecha_modificacion=?,tipoBase=?,"
                       "tipoBaseNutrientes=? WHERE id_formula=?"),
        {form.idCliente, form.producto.trimmed(), cantidad, date, vSecaIng ? 0 : 1, vSecaNut ? 0 : 1, form.idFormula});
    return form.idFormula;
}
