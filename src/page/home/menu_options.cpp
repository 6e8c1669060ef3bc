/*
 * Turns the signed-in user and the catalogue lists, read from globals, into the menu's ordered
 * entries, and tells what an entry with the route "/members" stands for. Two entries of a list
 * carry that route, so membersEntryKind() tells them apart by title, compared with the labels of
 * the current language. After a change of language or of the user's role the list has to be built
 * again, or its customer or coach entry counts as Members.
 */
#include "page/home/menu_options.h"

#include "controller/global_variables.h"
#include "generated/l10n.h"
#include "model/user.h"

namespace trevalo {

namespace {

QString fitness(const char *name)
{
    return QStringLiteral(":/assets/fitness/%1.svg").arg(QLatin1String(name));
}

// The two flags are isPng and isSvg by position, so the order here must follow the fields of
// MenuOption.
MenuOption svgEntry(QString title, const char *picture, QString route, std::optional<QString> subtitle = std::nullopt)
{
    return MenuOption{std::move(title), fitness(picture), false, true, std::move(route), std::move(subtitle)};
}

// An absent count reads "0", so the entry still has a subtitle.
QString count(const std::optional<qint64> &value)
{
    return QString::number(value.value_or(0));
}

} // namespace

bool hasCoachName(const User &user)
{
    return user.userPersonalTrainerName && !user.userPersonalTrainerName->isEmpty();
}

std::vector<MenuOption> buildMenuOptions()
{
    const S &s = S::current();
    const User &user = globalCurrentUser;
    std::vector<MenuOption> options;
    options.reserve(11);
    options.push_back(MenuOption{s.todayLabel(), QStringLiteral(":/assets/logo.png"), true, false, QStringLiteral("/home"),
                                 std::nullopt});
    options.push_back(svgEntry(s.activitiesSectionLabelPlural(), "activities", QStringLiteral("/activities")));
    if (user.isTrainer()) {
        options.push_back(svgEntry(s.customersSectionLabel(), "customers", QStringLiteral("/members")));
    } else if (hasCoachName(user)) {
        // A name is set while the request is still pending, so the status decides which text
        // shows. The dereference rests on hasCoachName() having just found a name.
        const QString subtitle = user.userStatusPersonalTrainer == QStringLiteral("pending") ? s.trainerRequestedLabel()
                                                                                             : *user.userPersonalTrainerName;
        options.push_back(svgEntry(s.dropdownUserVisibilityTrainer(), "trainer", QStringLiteral("/members"), subtitle));
    } else {
        // hasSubtitle() is false for an empty string, so the title is painted alone.
        options.push_back(svgEntry(s.dropdownUserVisibilityTrainer(), "notrainer", QStringLiteral("/members"), QString()));
    }
    options.push_back(svgEntry(s.trainingsSectionLabel(), "training", QStringLiteral("/trainings"), count(user.userTrainingsCount)));
    options.push_back(svgEntry(s.dietSectionLabelPlural(), "food", QStringLiteral("/diets"), count(user.userDietsCount)));
    options.push_back(svgEntry(s.checksSectionLabel(), "check", QStringLiteral("/checks"), count(user.userChecksCount)));
    // While a catalogue downloads again its old size stands.
    const auto size = [](const auto &list, const auto &before) {
        // With 120 entries before and none now this gives "120"; from the first new entry on the
        // list's own size counts.
        return QString::number(list.empty() ? before.size() : list.size());
    };
    options.push_back(svgEntry(s.exercisesSectionLabel(), "exercise", QStringLiteral("/exercises"),
                               size(globalListExercises, globalExercisesBeforeDownload)));
    options.push_back(svgEntry(s.foodsSectionLabel(), "alimentos", QStringLiteral("/foods"),
                               size(globalListFoods, globalFoodsBeforeDownload)));
    options.push_back(svgEntry(s.utilsPageTools(), "tools", QStringLiteral("/utils")));
    options.push_back(svgEntry(s.menuBarSectionSocial(), "social", QStringLiteral("/social")));
    options.push_back(svgEntry(s.membersSectionLabel(), "members", QStringLiteral("/members")));
    return options;
}

MembersEntry membersEntryKind(const MenuOption &option)
{
    const S &s = S::current();
    const bool trainer = globalCurrentUser.isTrainer();
    if (trainer && option.title == s.customersSectionLabel())
        return MembersEntry::Customers;
    // A pending request leads to the coach's profile too, as hasCoachName() looks at the name
    // alone.
    if (!trainer && option.title == s.dropdownUserVisibilityTrainer())
        return hasCoachName(globalCurrentUser) ? MembersEntry::CoachProfile : MembersEntry::CoachSelection;
    return MembersEntry::Members;
}

} // namespace trevalo
