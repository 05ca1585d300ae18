#pragma once

// The length of each text column, which the text boxes that fill it enforce (the engine itself
// takes text of any length). Codes are fixed-width; names are as long as the workspace grids hold
// them; the other texts are short by nature.
struct ColumnLength {
    static constexpr int kCodigo = 20;
    static constexpr int kNombre = 100;  // productos.nombre, propiedades.nombre, formulas.producto
    static constexpr int kUnidad = 20;   // productos.unidad, propiedades.unidad
    static constexpr int kCliente = 100; // clientes.nombre, direccion, localidad, mail
    static constexpr int kTelefono = 50; // clientes.telefono
};
