#include "workspace/formulation_workspace.h"

#include "common/date_format.h"
#include "common/messages.h"
#include "common/number_format.h"
#include "common/vb_colors.h"
#include "data/database.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "formulas/formula_header.h"

#include <QSet>
#include <algorithm>
#include <limits>

namespace opt = kornalia::optimizer;

namespace {

std::optional<double> optDouble(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// The grid compares values as the text a cell would hold: 15 significant digits.
QString cellText(const std::optional<double>& v)
{
    return v ? QString::number(*v, 'g', 15) : QString();
}

constexpr int kGrey = VbColor::Grey;
constexpr int kLightGrey = VbColor::LightGrey;
constexpr int kRed = VbColor::Red;
constexpr int kGreen = VbColor::Green;
constexpr int kWhite = VbColor::White;

} // namespace

FormulationWorkspace::FormulationWorkspace(Database& db, QChar sepDecimal) : sep(sepDecimal), m_db(db) {}

QString FormulationWorkspace::fmt(double v, const char* pattern) const
{
    return NumberFormat::format(v, QString::fromLatin1(pattern), sep);
}

ProductoRow* FormulationWorkspace::findProducto(qint64 id)
{
    auto it = std::find_if(rsProductos.begin(), rsProductos.end(),
                           [id](const ProductoRow& r) { return r.id_producto == id; });
    return it == rsProductos.end() ? nullptr : &*it;
}

PropiedadRow* FormulationWorkspace::findPropiedad(qint64 id)
{
    auto it = std::find_if(rsPropiedades.begin(), rsPropiedades.end(),
                           [id](const PropiedadRow& r) { return r.id_propiedad == id; });
    return it == rsPropiedades.end() ? nullptr : &*it;
}

void FormulationWorkspace::sortProductos(const QString& order)
{
    m_sortOrder = order;
    if (order.startsWith(QStringLiteral("id_producto"))) {
        std::stable_sort(rsProductos.begin(), rsProductos.end(),
                         [](const ProductoRow& a, const ProductoRow& b) { return a.id_producto < b.id_producto; });
        return;
    }
    const bool seca = order.startsWith(QStringLiteral("porcentaje_seca"));
    // Null sorts last in a descending order, as zero would.
    auto key = [seca](const ProductoRow& r) {
        const auto& v = seca ? r.porcentaje_seca : r.porcentaje_humeda;
        return v ? *v : -std::numeric_limits<double>::infinity();
    };
    std::stable_sort(rsProductos.begin(), rsProductos.end(),
                     [&](const ProductoRow& a, const ProductoRow& b) { return key(a) > key(b); });
}

void FormulationWorkspace::actuFormula(Messages& messages)
{
    loading = true;
    invalidateCatalog();
    if (formulaId != 0) {
        Statement f(m_db, QStringLiteral("SELECT * FROM formulas WHERE id_formula=?"), {formulaId});
        if (!f.next()) {
            messages.error(QStringLiteral("No se pudo establecer la Fórmula"));
            header = Header();
            txtCantidad.clear();
            cantidad = 0;
            formulaId = 0;
            loading = false;
            return;
        }
        header.codigo = f.value(QStringLiteral("codigo")).toString().trimmed();
        header.version = f.value(QStringLiteral("version")).toString();
        header.producto = f.value(QStringLiteral("producto")).toString();
        header.creada = DateFormat::format(DateFormat::fromStored(f.value(QStringLiteral("fecha_creacion")).toString()),
                                           QStringLiteral("dd/mm/yyyy"));
        header.modificada =
            DateFormat::format(DateFormat::fromStored(f.value(QStringLiteral("fecha_modificacion")).toString()),
                               QStringLiteral("dd/mm/yyyy"));
        cantidad = f.value(QStringLiteral("cantidad")).toDouble();
        txtCantidad = fmt(cantidad, "0.000");
        vSecaIng = f.value(QStringLiteral("tipoBase")).toInt() == 0;
        vSecaNut = f.value(QStringLiteral("tipoBaseNutrientes")).toInt() == 0;

        rsPropiedades.clear();
        Statement p(
            m_db,
            QStringLiteral("SELECT fp.id_propiedad,p.nombre,fp.minimo,fp.maximo,fp.valor FROM formula_propiedad fp, "
                           "propiedades p WHERE fp.id_propiedad=p.id_propiedad AND fp.id_formula=? ORDER BY p.nombre"),
            {formulaId});
        while (p.next()) {
            PropiedadRow r;
            r.id_propiedad = p.value(0).toLongLong();
            r.nombre = p.value(1).toString();
            r.minimo = optDouble(p.value(2));
            r.maximo = optDouble(p.value(3));
            r.valor = optDouble(p.value(4));
            r.valorAnterior = r.valor;
            rsPropiedades.push_back(r);
        }

        rsProductos.clear();
        Statement q(m_db,
                    QStringLiteral("SELECT fp.id_producto,p.nombre,fp.costo,p.costo AS costoActual,fp.materia_seca,"
                                   "p.materia_Seca AS materiaSecaActual,fp.minimo,fp.maximo,fp.porcentaje_humeda,"
                                   "fp.porcentaje_seca,fp.cantidad_humeda,fp.cantidad_seca FROM formula_producto fp, "
                                   "productos p WHERE fp.id_producto=p.id_producto AND fp.id_formula=? "
                                   "ORDER BY fp.porcentaje_humeda DESC"),
                    {formulaId});
        while (q.next()) {
            const auto ms = optDouble(q.value(4));
            if (!ms || *ms <= 0) {
                messages.error(
                    QStringLiteral("El Ingrediente no posee materia seca definida\n\nEl ingrediente %1 no se ha "
                                   "ingresado a la Fórmula")
                        .arg(q.value(1).toString().trimmed()));
                continue;
            }
            ProductoRow r;
            r.id_producto = q.value(0).toLongLong();
            r.nombre = q.value(1).toString();
            r.costo_humeda = optDouble(q.value(2));
            r.costo_seca = val(r.costo_humeda) / (*ms / 100.0);
            r.materia_seca = ms;
            r.minimo = optDouble(q.value(6));
            r.maximo = optDouble(q.value(7));
            r.porcentaje_humeda = optDouble(q.value(8));
            r.porcentaje_seca = optDouble(q.value(9));
            r.cantidad_humeda = optDouble(q.value(10));
            r.cantidad_seca = optDouble(q.value(11));
            r.materiaSecaActual = optDouble(q.value(5));
            r.costoHumedaActual = optDouble(q.value(3));
            rsProductos.push_back(r);
        }
        actuResultados();
    } else {
        header = Header();
        totals = Totals();
        txtCantidad.clear();
        cantidad = 0;
        vCostoHumeda = 0;
        vMateriaSeca = 0;
        vSecaIng = true;
        vSecaNut = true;
        rsPropiedades.clear();
        rsProductos.clear();
        rsAnalisis.clear();
        actu_FlexProp();
        actu_FlexProd();
    }
    loading = false;
}

const FormulationWorkspace::IngredientValues& FormulationWorkspace::ingredientValues(qint64 idProducto)
{
    auto it = m_catalog.find(idProducto);
    if (it != m_catalog.end()) return *it;
    IngredientValues v;
    Statement st(
        m_db,
        QStringLiteral("select pp.id_propiedad, pp.valor, p.materia_seca from producto_propiedad pp, productos p "
                       "where pp.id_producto=p.id_producto and pp.id_producto=?"),
        {idProducto});
    while (st.next()) {
        v.valores.insert(st.value(0).toLongLong(), st.value(1).toDouble());
        v.materia_seca = optDouble(st.value(2));
    }
    return *m_catalog.insert(idProducto, v);
}

QHash<QPair<qint64, qint64>, FormulationWorkspace::CatalogValue> FormulationWorkspace::catalogValues()
{
    QHash<QPair<qint64, qint64>, CatalogValue> values;
    if (rsProductos.empty() || rsPropiedades.empty()) return values;
    for (const auto& r : rsProductos) {
        const IngredientValues& iv = ingredientValues(r.id_producto);
        for (const auto& p : rsPropiedades) {
            auto v = iv.valores.constFind(p.id_propiedad);
            if (v != iv.valores.constEnd())
                values.insert({r.id_producto, p.id_propiedad}, CatalogValue{*v, iv.materia_seca});
        }
    }
    return values;
}

void FormulationWorkspace::actuResultados()
{
    sortProductos(QStringLiteral("id_producto ASC"));
    double canH = 0, canS = 0, porH = 0, porS = 0, cosH = 0, cosS = 0, matSeca = 0, cosTot = 0;
    for (auto& r : rsProductos) {
        canH += val(r.cantidad_humeda);
        canS += val(r.cantidad_seca);
        porH += val(r.porcentaje_humeda);
        porS += val(r.porcentaje_seca);
        cosH += val(r.porcentaje_humeda) * val(r.costo_humeda);
        cosS += val(r.porcentaje_seca) * val(r.costo_seca);
        matSeca += val(r.porcentaje_humeda) * val(r.materia_seca);
        r.costo_total = val(r.cantidad_humeda) * val(r.costo_humeda);
        cosTot += *r.costo_total;
    }
    totals.txtCanH = fmt(canH, "#####0.00#");
    totals.txtCanS = fmt(canS, "#####0.00#");
    totals.txtPorH = fmt(porH * 100, "#####0.00");
    totals.txtPorS = fmt(porS * 100, "#####0.00");
    totals.txtCosH = QStringLiteral("$ ") + fmt(cosH, "#####0.00##");
    totals.txtCosS = QStringLiteral("$ ") + fmt(cosS, "#####0.00##");
    totals.txtMatSeca = fmt(matSeca, "#####0.00") + QStringLiteral(" %");
    totals.txtCosTot = QStringLiteral("$ ") + fmt(cosTot, "#####0.00##");
    vCostoHumeda = cosH;
    vMateriaSeca = matSeca;
    totals.porHRed = NumberFormat::parse(totals.txtPorH).value_or(0) != 100.0;
    totals.porSRed = NumberFormat::parse(totals.txtPorS).value_or(0) != 100.0;
    // A formula never formulated has no amounts: its batch quantity stays in the field rather than 0,
    // so it can be formulated at once.
    const double basisTotal = vSecaIng ? canS : canH;
    if (basisTotal != 0 || cantidad <= 0)
        txtCantidad = vSecaIng ? totals.txtCanS : totals.txtCanH;
    else
        txtCantidad = fmt(cantidad, "0.000");

    const auto values = catalogValues();
    for (auto& p : rsPropiedades) {
        double v = 0;
        for (const auto& r : rsProductos) {
            auto it = values.constFind({r.id_producto, p.id_propiedad});
            if (it == values.constEnd()) continue;
            if (vSecaNut)
                v += it->valor * val(r.porcentaje_seca);
            else
                v += it->valor * (val(it->materia_seca) / 100.0) * val(r.porcentaje_humeda);
        }
        p.valor = v;
    }
    sortProductos(vSecaIng ? QStringLiteral("porcentaje_seca DESC") : QStringLiteral("porcentaje_humeda DESC"));
    actu_FlexProd();
    actu_FlexProp();
}

void FormulationWorkspace::actu_FlexProd()
{
    flexProd.clear();
    for (const auto& r : rsProductos) {
        std::vector<GridCell> c(17);
        c[0].text = QString::number(r.id_producto);
        c[1].text = r.nombre;
        for (int s : {5, 8, 11}) c[static_cast<size_t>(s)].background = kGrey;
        if (r.costo_seca) c[3].text = fmt(*r.costo_seca, "0.00########");
        if (r.minimo) c[6].text = fmt(*r.minimo, "0.000");
        if (r.maximo) c[7].text = fmt(*r.maximo, "0.000");
        c[9].text = fmt(val(r.cantidad_seca), "0.000");
        c[10].text = fmt(val(r.porcentaje_seca) * 100, "0.00");
        c[12].text = fmt(val(r.cantidad_humeda), "0.000");
        c[13].text = fmt(val(r.porcentaje_humeda) * 100, "0.00");
        c[14].text = QStringLiteral("$ ") + fmt(val(r.costo_total), "0.00##");
        if (r.materiaSecaActual) c[15].text = fmt(*r.materiaSecaActual, "0.00########");
        if (r.costoHumedaActual) c[16].text = fmt(*r.costoHumedaActual, "0.00########");

        const double q = vSecaIng ? val(r.cantidad_seca) : val(r.cantidad_humeda);
        const size_t qCol = vSecaIng ? 9 : 12;
        if (q == 0) {
            for (size_t i = 0; i < c.size(); ++i)
                if (i != 5 && i != 8 && i != 11) c[i].background = kLightGrey;
            if (c[14].text == QStringLiteral("$ ") + fmt(0, "0.00")) c[14].text.clear();
        } else {
            c[1].bold = true;
            c[qCol].bold = true;
            c[qCol + 1].bold = true;
        }
        if ((r.minimo && *r.minimo > q) || (r.maximo && q > *r.maximo)) {
            c[qCol].background = kRed;
            c[qCol].foreground = kWhite;
        }
        if (val(r.cantidad_seca) == 0) c[9].text.clear();
        if (val(r.porcentaje_seca) == 0) c[10].text.clear();
        if (val(r.cantidad_humeda) == 0) c[12].text.clear();
        if (val(r.porcentaje_humeda) == 0) c[13].text.clear();
        if (cellText(r.materia_seca) != cellText(r.materiaSecaActual)) {
            c[2].background = kRed;
            c[2].foreground = kWhite;
        }
        if (r.materia_seca) c[2].text = fmt(*r.materia_seca, "#####0.00") + QStringLiteral(" %");
        if (cellText(r.costo_humeda) != cellText(r.costoHumedaActual)) c[4].background = kGreen;
        if (r.costo_humeda) c[4].text = QStringLiteral("$ ") + fmt(*r.costo_humeda, "0.00##");
        flexProd.push_back(std::move(c));
    }
}

void FormulationWorkspace::actu_FlexProp()
{
    flexProp.clear();
    for (const auto& p : rsPropiedades) {
        std::vector<GridCell> c(8);
        c[0].text = QString::number(p.id_propiedad);
        c[1].text = p.nombre;
        c[2].background = kGrey;
        c[5].background = kGrey;
        if (p.minimo) c[3].text = fmt(*p.minimo, "#####0.00");
        if (p.maximo) c[4].text = fmt(*p.maximo, "#####0.00");
        if (loading && cellText(p.valor) != cellText(p.valorAnterior)) c[1].background = kGreen;
        if (p.valor) {
            c[6].text = fmt(*p.valor, "#####0.00");
            c[6].background = kWhite;
            const double v = NumberFormat::roundHalfEven(*p.valor, 2);
            if ((p.minimo && v < NumberFormat::roundHalfEven(*p.minimo, 2)) ||
                (p.maximo && v > NumberFormat::roundHalfEven(*p.maximo, 2))) {
                c[6].background = kRed;
                c[6].foreground = kWhite;
            }
        }
        c[6].bold = true;
        if (p.valorAnterior) c[7].text = fmt(*p.valorAnterior, "#####0.00");
        flexProp.push_back(std::move(c));
    }
}

FormulationWorkspace::EditOutcome FormulationWorkspace::commitEdit(Editor editor, const QString& field, qint64 id,
                                                                   const QString& text)
{
    const QString t = text.trimmed();
    std::optional<double> value;
    if (t.isEmpty()) {
        if (editor == Editor::txtPrecio) return {};
        if (editor == Editor::Text1) value = 0.0;
    } else {
        const auto n = NumberFormat::parse(t);
        if (!n) return {true, QStringLiteral("El valor debe ser numérico")};
        if (*n < 0 && editor != Editor::txtProp) return {true, QStringLiteral("El valor debe ser mayor que cero")};
        if (editor == Editor::txtProd && *n > 1000)
            return {true, QStringLiteral("El valor debe ser menor a 1000 unidades")};
        const int decimals = editor == Editor::txtPrecio ? 4 : editor == Editor::txtProp ? 2 : 3;
        value = NumberFormat::roundHalfEven(*n, decimals);
    }

    switch (editor) {
    case Editor::txtProd: {
        ProductoRow* r = findProducto(id);
        if (!r) return {false, QStringLiteral("No se encuentra el Producto")};
        (field == QStringLiteral("minimo") ? r->minimo : r->maximo) = value;
        actu_FlexProd();
        break;
    }
    case Editor::txtPrecio: {
        ProductoRow* r = findProducto(id);
        if (!r) return {false, QStringLiteral("No se encuentra el Ingrediente")};
        r->costo_humeda = value;
        r->costo_seca = *value / (val(r->materia_seca) / 100.0);
        actuResultados();
        break;
    }
    case Editor::Text1: {
        const QString order = m_sortOrder;
        sortProductos(QStringLiteral("id_producto ASC"));
        ProductoRow* r = findProducto(id);
        if (!r) {
            sortProductos(order);
            return {};
        }
        const double ms = val(r->materia_seca);
        if (field == QStringLiteral("cantidad_humeda")) {
            r->cantidad_humeda = value;
            r->cantidad_seca = NumberFormat::roundHalfEven(*value * ms / 100.0, 3);
        } else {
            r->cantidad_seca = value;
            r->cantidad_humeda = NumberFormat::roundHalfEven(*value / (ms / 100.0), 3);
        }
        recomputeShares();
        sortProductos(order);
        actuResultados();
        break;
    }
    case Editor::txtProp: {
        PropiedadRow* p = findPropiedad(id);
        if (!p) return {false, QStringLiteral("No se encuentra el Nutriente")};
        (field == QStringLiteral("minimo") ? p->minimo : p->maximo) = value;
        actu_FlexProp();
        break;
    }
    }
    return {};
}

void FormulationWorkspace::recomputeShares()
{
    double sumH = 0, sumS = 0;
    for (const auto& r : rsProductos) {
        sumH += val(r.cantidad_humeda);
        sumS += val(r.cantidad_seca);
    }
    for (auto& r : rsProductos) {
        r.porcentaje_humeda = sumH == 0 ? 0.0 : val(r.cantidad_humeda) / sumH;
        r.porcentaje_seca = sumS == 0 ? 0.0 : val(r.cantidad_seca) / sumS;
    }
}

FormulationWorkspace::EditOutcome FormulationWorkspace::setBatchQuantity(const QString& text)
{
    if (text.trimmed().isEmpty()) {
        cantidad = 0;
        txtCantidad = text;
        return {};
    }
    const auto n = NumberFormat::parse(text);
    if (!n) return {true, QStringLiteral("Debe ingresar un valor Numérico")};
    cantidad = NumberFormat::roundHalfEven(*n, 3);
    txtCantidad = text;
    return {};
}

void FormulationWorkspace::setIngredientBasis(bool seca)
{
    vSecaIng = seca;
    if (vSecaIng && !vSecaNut) vSecaNut = true;
}

void FormulationWorkspace::setNutrientBasis(bool seca)
{
    vSecaNut = seca;
    if (!vSecaNut && vSecaIng) vSecaIng = false;
}

void FormulationWorkspace::refreshDryMatter()
{
    for (auto& r : rsProductos) {
        r.materia_seca = r.materiaSecaActual;
        const double ms = val(r.materia_seca) / 100.0;
        if (ms <= 0) continue; // a catalogue without dry matter cannot be divided by; keep the amounts
        r.costo_seca = val(r.costo_humeda) / ms;
        if (vSecaIng)
            r.cantidad_humeda = val(r.cantidad_seca) / ms;
        else
            r.cantidad_seca = val(r.cantidad_humeda) * ms;
    }
    actu_FlexProd();
    actuResultados();
}

void FormulationWorkspace::refreshPrices()
{
    for (auto& r : rsProductos) {
        r.costo_humeda = r.costoHumedaActual;
        const double ms = val(r.materia_seca) / 100.0;
        if (ms > 0) r.costo_seca = val(r.costoHumedaActual) / ms;
    }
    actu_FlexProd();
    actuResultados();
}

QString FormulationWorkspace::addIngredient(qint64 id)
{
    if (findProducto(id)) return QStringLiteral("El Ingrediente Ya se encuentra Asginado a la Fórmula");
    Statement st(m_db, QStringLiteral("select * from productos where id_producto=?"), {id});
    if (!st.next()) return QString();
    const auto ms = optDouble(st.value(QStringLiteral("materia_seca")));
    const QString nombre = st.value(QStringLiteral("nombre")).toString();
    if (!ms || *ms <= 0)
        return QStringLiteral(
                   "El Ingrediente no posee materia seca definida\n\nEl ingrediente %1 no se ha ingresado a la "
                   "Fórmule")
            .arg(nombre.trimmed());
    ProductoRow r;
    r.id_producto = id;
    r.nombre = nombre;
    r.costo_humeda = optDouble(st.value(QStringLiteral("costo")));
    r.costo_seca = val(r.costo_humeda) / (*ms / 100.0);
    r.materia_seca = ms;
    r.minimo = 0.0;
    r.porcentaje_humeda = r.porcentaje_seca = r.cantidad_humeda = r.cantidad_seca = 0.0;
    r.materiaSecaActual = ms;
    r.costoHumedaActual = r.costo_humeda;
    rsProductos.push_back(r);
    actu_FlexProd();
    return QString();
}

QString FormulationWorkspace::addNutrient(qint64 id, const QString& nombre)
{
    if (findPropiedad(id)) return QStringLiteral("El Nutriente Ya se encuentra Asginada a la Fórmula");
    PropiedadRow p;
    p.id_propiedad = id;
    p.nombre = nombre;
    p.minimo = 0.0;
    rsPropiedades.push_back(p);
    actu_FlexProp();
    return QString();
}

QString FormulationWorkspace::removeIngredient(qint64 id)
{
    auto it = std::find_if(rsProductos.begin(), rsProductos.end(),
                           [id](const ProductoRow& r) { return r.id_producto == id; });
    if (it == rsProductos.end()) return QStringLiteral("No se pudo eliminar el Ingrediente");
    rsProductos.erase(it);
    recomputeShares();
    actuResultados();
    return QString();
}

QString FormulationWorkspace::removeNutrient(qint64 id)
{
    auto it = std::find_if(rsPropiedades.begin(), rsPropiedades.end(),
                           [id](const PropiedadRow& r) { return r.id_propiedad == id; });
    if (it == rsPropiedades.end()) return QStringLiteral("No se pudo eliminar el Nutriente");
    rsPropiedades.erase(it);
    actu_FlexProp();
    return QString();
}

void FormulationWorkspace::refreshCatalogueMarks(qint64 id)
{
    m_catalog.remove(id);
    Statement st(m_db, QStringLiteral("select * from productos where id_producto=?"), {id});
    if (st.next()) {
        if (ProductoRow* r = findProducto(id)) {
            r->materiaSecaActual = optDouble(st.value(QStringLiteral("materia_seca")));
            r->costoHumedaActual = optDouble(st.value(QStringLiteral("costo")));
        }
    }
    actu_FlexProd();
}

opt::FormulationOutcome FormulationWorkspace::formulate()
{
    opt::FormulationInput in;
    in.cantidad = txtCantidad.toStdString();
    in.separadorDecimal = sep.toLatin1();
    in.vSecaIng = vSecaIng;
    in.vSecaNut = vSecaNut;
    const auto values = catalogValues();
    QHash<qint64, std::optional<double>> catalogueDm;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        catalogueDm.insert(it.key().first, it->materia_seca);
    for (const auto& r : rsProductos) {
        opt::IngredientRow row;
        row.id_producto = r.id_producto;
        row.nombre = r.nombre.toStdString();
        row.materia_seca = r.materia_seca;
        row.costo_seca = val(r.costo_seca);
        row.costo_humeda = val(r.costo_humeda);
        row.minimo = r.minimo;
        row.maximo = r.maximo;
        row.materiaSecaActual = catalogueDm.value(r.id_producto, r.materiaSecaActual);
        in.productos.push_back(row);
    }
    for (const auto& p : rsPropiedades) {
        opt::NutrientRow row;
        row.id_propiedad = p.id_propiedad;
        row.nombre = p.nombre.toStdString();
        row.minimo = p.minimo;
        row.maximo = p.maximo;
        in.propiedades.push_back(row);
    }
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        in.setValor(it.key().first, it.key().second, it->valor);

    opt::FormulationOutcome out = opt::FormulationCommand::run(in);
    if (out.validacion.cantidadTexto) txtCantidad = QString::fromStdString(*out.validacion.cantidadTexto);
    if (out.validacion.cantidad) cantidad = *out.validacion.cantidad;
    if (out.aportes) {
        rsAportes.clear();
        for (const auto& a : out.aportes->rsAportes)
            rsAportes.push_back(AporteRow{QString::fromStdString(a.producto), a.maximo, a.valor, a.aportemaximo});
        gNombrePropiedad = QString::fromStdString(out.aportes->nombre);
    }
    if (out.preparado) {
        totals = Totals();
        vCostoHumeda = 0;
        vMateriaSeca = 0;
    }
    if (out.vaciarAnalisis) {
        rsAnalisis.clear();
        for (const auto& a : out.rsAnalisis)
            rsAnalisis.push_back(AnalisisRow{QString::fromStdString(a.tipo), QString::fromStdString(a.detalle),
                                             a.valor1, a.valor2, a.valor3});
    }
    if (out.escribirCantidades) {
        for (const auto& c : out.cantidades) {
            if (ProductoRow* r = findProducto(c.id_producto)) {
                r->cantidad_seca = c.cantidad_seca;
                r->porcentaje_seca = c.porcentaje_seca;
                r->cantidad_humeda = c.cantidad_humeda;
                r->porcentaje_humeda = c.porcentaje_humeda;
                r->costo_total = c.costo_total;
            }
        }
        actuResultados();
    }
    return out;
}

qint64 FormulationWorkspace::save(const FormulaHeaderForm& header, qint64 idBase, Messages& messages,
                                  const QDate& today)
{
    auto opt = [](const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); };
    qint64 id = 0;
    {
        Transaction tx(m_db);
        id = FormulaHeader::write(m_db, header, cantidad, vSecaIng, vSecaNut, idBase, today);

        // Rows stored under the id become exactly the rows in memory.
        std::vector<std::pair<qint64, QVariantList>> nutrients;
        for (const auto& p : rsPropiedades)
            nutrients.push_back({p.id_propiedad, {opt(p.minimo), opt(p.maximo), opt(p.valor)}});
        mergeRows(QStringLiteral("formula_propiedad"), QStringLiteral("id_propiedad"),
                  {QStringLiteral("minimo"), QStringLiteral("maximo"), QStringLiteral("valor")}, id, nutrients);
        std::vector<std::pair<qint64, QVariantList>> ingredients;
        for (const auto& r : rsProductos)
            ingredients.push_back(
                {r.id_producto,
                 {opt(r.minimo), opt(r.maximo), opt(r.porcentaje_seca), opt(r.porcentaje_humeda), opt(r.cantidad_seca),
                  opt(r.cantidad_humeda), opt(r.materia_seca), opt(r.costo_humeda)}});
        mergeRows(QStringLiteral("formula_producto"), QStringLiteral("id_producto"),
                  {QStringLiteral("minimo"), QStringLiteral("maximo"), QStringLiteral("porcentaje_seca"),
                   QStringLiteral("porcentaje_humeda"), QStringLiteral("cantidad_seca"),
                   QStringLiteral("cantidad_humeda"), QStringLiteral("materia_seca"), QStringLiteral("costo")},
                  id, ingredients);
        tx.commit();
    }
    formulaId = id;
    actuFormula(messages);
    return id;
}

void FormulationWorkspace::mergeRows(const QString& table, const QString& key, const QStringList& columns,
                                     qint64 idFormula, const std::vector<std::pair<qint64, QVariantList>>& rows)
{
    QSet<qint64> stored;
    for (const auto& row :
         m_db.rows(QStringLiteral("select %1 from %2 where id_formula=?").arg(key, table), {idFormula}))
        stored.insert(row[0].toLongLong());
    QStringList sets, marks;
    for (const QString& c : columns) {
        sets << c + QStringLiteral("=?");
        marks << QStringLiteral("?");
    }
    const QString update =
        QStringLiteral("update %1 set %2 where id_formula=? and %3=?").arg(table, sets.join(u','), key);
    const QString insert = QStringLiteral("insert into %1 (%2, id_formula, %3) values (%4, ?, ?)")
                               .arg(table, columns.join(u','), key, marks.join(u','));
    QSet<qint64> kept;
    for (const auto& [id, values] : rows) {
        kept.insert(id);
        m_db.exec(stored.contains(id) ? update : insert, QVariantList(values) << idFormula << id);
    }
    for (qint64 gone : stored)
        if (!kept.contains(gone))
            m_db.exec(QStringLiteral("delete from %1 where id_formula=? and %2=?").arg(table, key), {idFormula, gone});
}
