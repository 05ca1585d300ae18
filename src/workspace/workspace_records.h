#pragma once

#include <QString>
#include <optional>

// One row of `rsProductos`, fields in grid-column order. Every double may be null.
struct ProductoRow {
    qint64 id_producto = 0;
    QString nombre;
    std::optional<double> materia_seca;
    std::optional<double> costo_seca;
    std::optional<double> costo_humeda;
    std::optional<double> minimo;
    std::optional<double> maximo;
    std::optional<double> cantidad_seca;
    std::optional<double> porcentaje_seca;
    std::optional<double> cantidad_humeda;
    std::optional<double> porcentaje_humeda;
    std::optional<double> costo_total;
    std::optional<double> materiaSecaActual;
    std::optional<double> costoHumedaActual;
};

// One row of `rsPropiedades`.
struct PropiedadRow {
    qint64 id_propiedad = 0;
    QString nombre;
    std::optional<double> minimo;
    std::optional<double> maximo;
    std::optional<double> valor;
    std::optional<double> valorAnterior;
};

// One row of `rsAnalisis`.
struct AnalisisRow {
    QString tipo;
    QString detalle;
    std::optional<double> valor1;
    std::optional<double> valor2;
    std::optional<double> valor3;
};

// One row of `rsAportes`.
struct AporteRow {
    QString producto;
    std::optional<double> maximo;
    double valor = 0.0;
    double aportemaximo = 0.0;
};

inline double val(const std::optional<double>& v)
{
    return v.value_or(0.0);
}
