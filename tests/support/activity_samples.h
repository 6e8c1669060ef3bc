#pragma once

// Sample activities and users shared by the activity tests.

#include "controller/global_variables.h"
#include "model/actividad.h"
#include "model/user.h"
#include "page/activities/activity_info_dialog.h"
#include "widget/kit/draggable_sheet.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace trevalo::testing {

// A trainer ("PRO") or a member ("FREE") reading dates day first.
inline User activityUser(const QString &name, bool trainer)
{
    User u;
    u.userUsername = name;
    u.userAccountType = trainer ? QStringLiteral("PRO") : QStringLiteral("FREE");
    u.userDateFormat = QStringLiteral("dd/MM/yyyy");
    return u;
}

inline void signInActivityUser(const QString &name, bool trainer)
{
    globalCurrentUser = activityUser(name, trainer);
}

// Activity 41 of "ana" as stored: "Pilates" in "Sala 2" on 5 March 2027
// from 10:00 to 11:00, for 8 with 12 hours' notice; "luis" signed up and
// "eva" in `evaState`.
inline Actividad storedActivitySample(const QString &description, const QString &evaState)
{
    Actividad a;
    a.idActividad = 41;
    a.fechaCreacion = QStringLiteral("2026-05-01 08:30:00");
    a.activo = 1;
    a.authorUsername = QStringLiteral("ana");
    a.nombreActividad = QStringLiteral("Pilates");
    a.descripcion = description;
    a.ubicacion = QStringLiteral("Sala 2");
    a.fecha = QStringLiteral("2027-03-05");
    a.horaInicio = QStringLiteral("10:00");
    a.horaFin = QStringLiteral("11:00");
    a.aforo = 8;
    a.antelacion = 12;
    a.usuariosInscritos = {QStringLiteral("luis"), QStringLiteral("eva")};
    a.inscripciones = {{QStringLiteral("luis"), QStringLiteral("Apuntado")}, {QStringLiteral("eva"), evaState}};
    return a;
}

// A new active activity `inDays` days from today, 19:00 to 20:00, with
// sign-ups closing 2 hours before.
inline Actividad upcomingActivity(const QString &name, qint64 capacity, int inDays, const QString &description,
                                  const QString &place)
{
    Actividad a;
    a.activo = 1;
    a.nombreActividad = name;
    a.descripcion = description;
    a.ubicacion = place;
    a.fecha = QDate::currentDate().addDays(inDays).toString(QStringLiteral("yyyy-MM-dd"));
    a.horaInicio = QStringLiteral("19:00");
    a.horaFin = QStringLiteral("20:00");
    a.aforo = capacity;
    a.antelacion = 2;
    return a;
}

inline std::optional<Actividad> activityNamed(const std::vector<Actividad> &all, const QString &name)
{
    for (const Actividad &a : all) {
        if (a.nombreActividad == name)
            return a;
    }
    return std::nullopt;
}

// The widgets of that name the detail sheet's dialog shows now.
template <typename T = QWidget>
std::vector<T *> shownInDetails(const DraggableSheet *sheet, const char *name)
{
    std::vector<T *> found;
    auto *dialog = sheet ? sheet->findChild<ActivityInfoDialog *>() : nullptr;
    if (!dialog)
        return found;
    for (QWidget *w : dialog->findChildren<QWidget *>(QLatin1String(name))) {
        if (w->isVisibleTo(dialog))
            found.push_back(dynamic_cast<T *>(w));
    }
    return found;
}

} // namespace trevalo::testing
