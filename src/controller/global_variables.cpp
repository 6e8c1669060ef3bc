/*
 * Holds the state the client shares, announces its replacement, and builds the tables that pair
 * stored Spanish values with labels. A replaced catalogue is announced later, from the event loop:
 * the installed handler runs first, then the signal goes out. A replaced user is announced at
 * once, inside the call that stores the record. The label tables read the current language
 * whenever they are built, so a table kept across a language change still shows the old labels.
 */
#include "controller/global_variables.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace trevalo {

User globalCurrentUser;
QString globalToken;
AppServerStatus globalServerAppStatus;
std::vector<Exercise> globalListExercises;
std::vector<Exercise> globalExercisesBeforeDownload;
std::vector<Food> globalFoodsBeforeDownload;
std::vector<Food> globalListFoods;
bool globalLoadingExercises = false;
bool globalLoadingFoods = false;
QString globalAppVersion;
// Filled during static initialisation, so initialisers of globals in other source files must not
// rely on it being ready.
const QStringList languageKeys{"ar", "ca", "de", "en", "es", "fr", "hi", "it", "ja", "ko",
                               "nl", "pl", "pt", "ro", "ru", "sv", "tr", "uk", "zh"};

QString currentUserName()
{
    return globalCurrentUser.userUsername.value_or(QString());
}

namespace {
// A function-local static is made on first use, so a handler can be installed at any time, even
// before this file's globals are initialised.
std::function<void()> &catalogueReplacedHandler()
{
    static std::function<void()> handler;
    return handler;
}
// True from the scheduling of a run until that run begins; it is what makes several replacements
// share one run.
bool catalogueReplacedPending = false;
} // namespace

void setCatalogueReplacedHandler(std::function<void()> handler)
{
    catalogueReplacedHandler() = std::move(handler);
}

void catalogueReplaced()
{
    // Without an application object there is no event loop to run the timer, so the call does
    // nothing and leaves the flag unset; a later call can still schedule.
    if (catalogueReplacedPending || !QCoreApplication::instance())
        return;
    catalogueReplacedPending = true;
    // A zero timer fires only after control has returned to the event loop, so code that is still
    // filling a list ends first. With the application as context, the run is dropped if that
    // object is destroyed before.
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        // Cleared before the handler runs, so a list replaced by the handler or by a slot
        // schedules a further run instead of being lost.
        catalogueReplacedPending = false;
        // Works on a copy, so a handler that installs another one does not destroy itself while
        // running. An empty handler is skipped, but the signal below is still sent.
        if (const std::function<void()> handler = catalogueReplacedHandler())
            handler();
        if (CatalogueEvents *events = CatalogueEvents::instance())
            Q_EMIT events->replaced();
    });
}

CatalogueEvents *CatalogueEvents::instance()
{
    // The QPointer turns null when the application object deletes its child, so no dangling
    // pointer is returned, and a later application gets a new object.
    static QPointer<CatalogueEvents> events;
    if (!events && QCoreApplication::instance())
        events = new CatalogueEvents(QCoreApplication::instance());
    return events;
}

void replaceCurrentUser(User user)
{
    // Stored before the signal, so directly connected slots already read the new record. Without
    // an application the record is still replaced, only unannounced.
    globalCurrentUser = std::move(user);
    if (CurrentUserEvents *events = CurrentUserEvents::instance())
        Q_EMIT events->replaced();
}

CurrentUserEvents *CurrentUserEvents::instance()
{
    static QPointer<CurrentUserEvents> events;
    if (!events && QCoreApplication::instance())
        events = new CurrentUserEvents(QCoreApplication::instance());
    return events;
}

} // namespace trevalo

#include "generated/l10n.h"

namespace trevalo {

std::optional<QString> LabelMap::label(const QString &stored) const
{
    // Scans in list order and the first match wins, so a key entered twice would show its first
    // label here while keys() lists both. A key such as "" is matched like any other.
    for (const auto &[key, value] : entries_) {
        if (key == stored)
            return value;
    }
    return std::nullopt;
}

QStringList LabelMap::keys() const
{
    QStringList out;
    out.reserve(qsizetype(entries_.size()));
    for (const auto &entry : entries_)
        out.append(entry.first);
    return out;
}

LabelMap mapGlobalUnitWeight()
{
    const S &s = S::current();
    return {{"Metrico", s.textWeightkg()}, {"Imperial", s.textWeightLB()}};
}

LabelMap mapGlobalUnitHeight()
{
    const S &s = S::current();
    return {{"Metrico", s.textHeightCM()}, {"Imperial", s.textHeightIN()}};
}

LabelMap mapGlobalTrainingType()
{
    const S &s = S::current();
    // The "" entry gives an unset choice its own label; a lookup of "" therefore succeeds here.
    // Keys are compared with their accents, so "Iniciacion" finds nothing.
    return {
        {"", s.dropdownEmpty()},
        {QString::fromUtf8("Iniciación"), s.dropdownTrainingTypeInitiation()},
        {QString::fromUtf8("Definición"), s.dropdownTrainingTypeDefinition()},
        {QString::fromUtf8("Tonificación"), s.dropdownTrainingTypeMaintenance()},
        {QString::fromUtf8("Musculación"), s.dropdownTrainingTypeBuilding()},
    };
}

LabelMap mapGlobalDietype()
{
    const S &s = S::current();
    // Shares "Definición" with the training types but gives it a different label, so the two
    // tables cannot stand in for each other.
    return {
        {"", s.dropdownEmpty()},
        {QString::fromUtf8("Iniciación"), s.dropdownDietTypeInitiation()},
        {QString::fromUtf8("Definición"), s.dropdownDietTypeDefinition()},
        {"Mantenimiento", s.dropdownDietTypeMaintenance()},
        {"Volumen", s.dropdownDietTypeBuilding()},
    };
}

LabelMap mapGlobalUserGoals()
{
    const S &s = S::current();
    // No "" entry here, unlike the training types: label("") gives nothing, and labelOr returns
    // its fallback.
    return {
        {QString::fromUtf8("Definición"), s.dropdownUserGoalDefinition()},
        {QString::fromUtf8("Tonificación"), s.dropdownUserGoalMaintenance()},
        {QString::fromUtf8("Musculación"), s.dropdownUserGoalBuilding()},
    };
}

LabelMap mapGlobalUserLevel()
{
    const S &s = S::current();
    // The keys are digits held as text, so a numeric level must be turned into a string such as
    // "2" before it is looked up.
    return {{"1", s.dropdownUserLevelLow()}, {"2", s.dropdownUserLevelMedium()}, {"3", s.dropdownUserLevelHigh()}};
}

LabelMap mapGlobalExerciseLevel()
{
    return mapGlobalUserLevel();
}

LabelMap mapGlobalExerciseType()
{
    const S &s = S::current();
    // Stretching shares the equipment table's "Other" text.
    return {{"Fuerza", s.exerciseTypeStrength()}, {"Cardio", s.exerciseTypeCardio()},
            {"Estiramiento", s.exerciseEquipmentOther()}};
}

LabelMap mapGlobalVisibilityOptions()
{
    const S &s = S::current();
    return {
        {"Cualquiera", s.dropdownUserVisibilityAny()},
        {"Amigos", s.dropdownUserVisibilityFriends()},
        {"Entrenador", s.dropdownUserVisibilityTrainer()},
        {"Nadie", s.dropdownUserVisibilityNobody()},
    };
}

LabelMap mapGlobalUserGenres()
{
    const S &s = S::current();
    return {{"Hombre", s.dropdownUserSexMan()}, {"Mujer", s.dropdownUserSexWoman()}};
}

LabelMap mapGlobalExerciseMainMuscles()
{
    const S &s = S::current();
    // Coarser than mapGlobalExerciseMuscles, with keys in common: "Abdomen" is labelled by
    // exerciseTypeAbs here and by exerciseMuscleAbs there. "Pierna" exists only here, "Gemelo"
    // only there.
    return {
        {"Abdomen", s.exerciseTypeAbs()},
        {"Antebrazo", s.exerciseTypeForearm()},
        {QString::fromUtf8("Bíceps"), s.exerciseTypeBiceps()},
        {QString::fromUtf8("Tríceps"), s.exerciseTypeTriceps()},
        {"Cuello", s.exerciseTypeNeck()},
        {"Hombro", s.exerciseTypeShoulder()},
        {"Espalda", s.exerciseTypeBack()},
        {"Pecho", s.exerciseTypeChest()},
        {"Pierna", s.exerciseTypeLeg()},
        {"Todos", s.exerciseMuscleAll()},
    };
}

LabelMap mapGlobalExerciseMuscles()
{
    const S &s = S::current();
    return {
        {"Abdomen", s.exerciseMuscleAbs()},
        {"Oblicuos", s.exerciseMuscleObliqueAbs()},
        {"Antebrazo", s.exerciseMuscleForearm()},
        {QString::fromUtf8("Bíceps"), s.exerciseMuscleBiceps()},
        {QString::fromUtf8("Tríceps"), s.exerciseMuscleTriceps()},
        {"Cuello", s.exerciseMuscleNeck()},
        {"Trapecio", s.exerciseMuscleTrapezius()},
        {"Deltoides", s.exerciseMuscleDeltoids()},
        {"Pectoral", s.exerciseMuscleChest()},
        {"Dorsal", s.exerciseMuscleBack()},
        {"Lumbar", s.exerciseMuscleLowerBack()},
        {QString::fromUtf8("Glúteo"), s.exerciseMuscleGlute()},
        {"Aductor", s.exerciseMuscleAdductor()},
        {QString::fromUtf8("Cuádriceps"), s.exerciseMuscleQuadriceps()},
        {"Gemelo", s.exerciseMuscleCalf()},
        {"Todos", s.exerciseMuscleAll()},
    };
}

LabelMap mapGlobalExerciseEquipment()
{
    const S &s = S::current();
    // The fallback kind is "Otro" here but "Otros" among the foods; with exact matching, neither
    // key works in the other table.
    return {
        {"Ninguno", s.exerciseEquipmentNone()},
        {"Banco Plano", s.exerciseEquipmentFlatBench()},
        {"Banco Inclinable", s.exerciseEquipmentInclineBench()},
        {"Banco Scott", s.exerciseEquipmentScottBench()},
        {"Fitball", s.exerciseEquipmentFitball()},
        {"Mancuernas", s.exerciseEquipmentDumbbells()},
        {"Pesa Rusa", s.exerciseEquipmentKettlebell()},
        {"Barra Larga", s.exerciseEquipmentLongBar()},
        {"Barra Z", s.exerciseEquipmentZBar()},
        {"Barra Romana", s.exerciseEquipmentRomanBar()},
        {"Bandas", s.exerciseEquipmentBands()},
        {"Polea", s.exerciseEquipmentPulley()},
        {QString::fromUtf8("Máquina"), s.exerciseEquipmentMachine()},
        {"Otro", s.exerciseEquipmentOther()},
    };
}

LabelMap globalMapFoodType()
{
    const S &s = S::current();
    return {
        {"Todos", s.dropdownAll()},
        {"Aceites y Grasas", s.foodTypeOil()},
        {"Bebidas y Refrescos", s.foodTypeDrink()},
        {"Cereales y Pasta", s.foodTypeCereals()},
        {"Carnes", s.foodTypeMeats()},
        {"Frutas", s.foodTypeFruits()},
        {"Frutos secos", s.foodTypeNuts()},
        {"Pescados y Mariscos", s.foodTypeFish()},
        {QString::fromUtf8("Lácteos y Derivados"), s.foodTypeMilk()},
        {"Legumbres", s.foodTypeLegumes()},
        {"Verduras y Hortalizas", s.foodTypeVegetables()},
        {"Suplementos", s.foodTypeSupplements()},
        {"Otros", s.foodTypeOthers()},
    };
}

QStringList dateFormats()
{
    // In Qt patterns MM is the month and mm the minute, so the capitals matter. 5 March 2024 reads
    // 05/03/2024 in the first pattern and 03/05/2024 in the third.
    return {"dd/MM/yyyy", "dd-MM-yyyy", "MM/dd/yyyy", "MM-dd-yyyy", "yyyy/MM/dd", "yyyy-MM-dd"};
}

} // namespace trevalo
