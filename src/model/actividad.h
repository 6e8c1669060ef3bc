#pragma once

#include "model/json.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace trevalo {

// One user's sign-up to an activity.
struct Inscripcion {
    QString username;
    QString estado; // "Apuntado", "Pagado" or "Cancelado"

    static Inscripcion fromJson(const Json &object);

    bool operator==(const Inscripcion &) const = default;
};

// A group activity that a trainer schedules. Every value travels as a JSON
// string, the numbers included.
struct Actividad {
    qint64 idActividad = 0; // 0 until saved
    QString fechaCreacion;
    qint64 activo = 0;
    QString authorUsername;
    QString avatarAuthor;
    QString nombreActividad;
    QString descripcion;
    QString ubicacion;
    QString fecha;      // "yyyy-MM-dd"
    QString horaInicio; // "HH:mm"
    QString horaFin;    // "HH:mm"
    qint64 aforo = 0;
    qint64 antelacion = 0; // sign-up deadline, hours before the start
    QStringList usuariosInscritos;
    std::vector<Inscripcion> inscripciones;

    static Actividad fromJson(const Json &object);

    bool operator==(const Actividad &) const = default;
};

} // namespace trevalo
