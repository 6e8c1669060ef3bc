/*
 * Reads foods from JSON, writes them to the cache form and builds the placeholder for an unknown
 * one. Numbers may arrive as JSON numbers or as texts; two helpers read them, one for whole and
 * one for real values, and give 0 for what they cannot read. Reader and writer share their 13
 * keys, so they must change together.
 */
#include "model/food.h"

#include "generated/l10n.h"
#include "model/exercise.h"
#include "model/json_read.h"

namespace trevalo {

using namespace jsonread;

namespace {

// The text form of a number value that is no JSON string: its JSON text
// (so 250.0 stays "250.0" and is no whole number).
std::string numberText(const Json *value)
{
    // An absent value gives an empty text.
    return value ? value->dump() : std::string();
}

qint64 wholeNumber(const Json &object, std::string_view key)
{
    const Json *value = field(object, key);
    // A signed integer is returned directly. The parser stores non-negative integers as unsigned,
    // and these may exceed qint64, so they go through their text below: -5 returns here, 250 is
    // read from "250".
    if (value && value->is_number_integer() && !value->is_number_unsigned())
        return value->get<qint64>();
    if (value && value->is_number_float())
        return 0; // its text always has a "." or an exponent
    if (value && value->is_string())
        return parseWholeNumber(value->get_ref<const std::string &>()).value_or(0);
    // Reached by unsigned integers, booleans, null and absent values.
    return parseWholeNumber(numberText(value)).value_or(0);
}

// Takes integers as well as reals, so 12 gives 12.0; wholeNumber, in contrast, turns 12.0 into 0.
double realNumber(const Json &object, std::string_view key)
{
    const Json *value = field(object, key);
    if (value && value->is_number())
        return value->get<double>();
    if (value && value->is_string())
        return parseRealNumber(value->get_ref<const std::string &>()).value_or(0.0);
    return parseRealNumber(numberText(value)).value_or(0.0);
}

} // namespace

Food Food::fromJson(const Json &object)
{
    requireObject(object);
    const auto text = [&](const char *key) { return optString(object, key).value_or(QString("")); };
    Food food;
    food.id = wholeNumber(object, "id");
    food.title = text("title");
    food.content = text("content");
    food.featuredImage = text("featured_image");
    food.alimentoTipoDeAlimento = text("alimento_tipo_de_alimento");
    food.alimentoMarca = text("alimento_marca");
    // Calories and ration are whole numbers: 250 or "250" is kept, but the number 250.0 becomes 0.
    food.alimentoCalorias = wholeNumber(object, "alimento_calorias");
    food.alimentoGrasasTotales = realNumber(object, "alimento_grasas_totales");
    food.alimentoGrasasSaturadas = realNumber(object, "alimento_grasas_saturadas");
    food.alimentoProteinas = realNumber(object, "alimento_proteinas");
    food.alimentoHidratosDeCarbono = realNumber(object, "alimento_hidratos_de_carbono");
    food.alimentoAzucares = realNumber(object, "alimento_azucares");
    food.alimentoRacion = wholeNumber(object, "alimento_racion");
    return food;
}

// Real fields are written with a decimal part even when whole, as in 12.0, so they must be read by
// realNumber; wholeNumber would lose them.
Json Food::toJson() const
{
    return Json{
        {"id", id},
        {"title", toWire(title)},
        {"content", toWire(content)},
        {"featured_image", toWire(featuredImage)},
        {"alimento_tipo_de_alimento", toWire(alimentoTipoDeAlimento)},
        {"alimento_marca", toWire(alimentoMarca)},
        {"alimento_calorias", alimentoCalorias},
        {"alimento_grasas_totales", alimentoGrasasTotales},
        {"alimento_grasas_saturadas", alimentoGrasasSaturadas},
        {"alimento_proteinas", alimentoProteinas},
        {"alimento_hidratos_de_carbono", alimentoHidratosDeCarbono},
        {"alimento_azucares", alimentoAzucares},
        {"alimento_racion", alimentoRacion},
    };
}

// All but the title keeps its initial value, so the id and the nutrients are 0.
Food Food::empty()
{
    Food food;
    food.title = S::current().foodNotFound();
    return food;
}

// A food without a picture gives an empty text, as there is no dot to split at.
QString Food::imageUrlMini() const
{
    return smallImageUrl(featuredImage);
}

} // namespace trevalo
