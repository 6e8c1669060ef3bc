#pragma once

#include "model/json.h"

#include <QString>

namespace trevalo {

// An entry of the food catalogue; nutrients per 100 grams. Every field is
// always set. Made only by its reader, empty() and clone().
class Food {
public:
    Food(const Food &) = default;
    Food(Food &&) = default;
    Food &operator=(const Food &) = default;
    Food &operator=(Food &&) = default;

    qint64 id = 0;
    QString title;
    QString content;
    QString featuredImage;
    QString alimentoTipoDeAlimento;
    QString alimentoMarca;
    qint64 alimentoCalorias = 0;
    double alimentoGrasasTotales = 0.0;
    double alimentoGrasasSaturadas = 0.0;
    double alimentoProteinas = 0.0;
    double alimentoHidratosDeCarbono = 0.0;
    double alimentoAzucares = 0.0;
    qint64 alimentoRacion = 0;

    // Reads a backend object or a cached entry. Numbers are read from their
    // text form (0 when unreadable); only a text key of another type fails.
    static Food fromJson(const Json &object);
    // The cache form: 13 keys in wire order.
    Json toJson() const;

    // Stands in for an id the catalogue lacks; titled in the current language.
    static Food empty();
    // A copy that the nutrient arithmetic may scale.
    Food clone() const { return *this; }

    QString imageUrlMini() const;

    bool operator==(const Food &) const = default;

private:
    Food() = default;
};

} // namespace trevalo
