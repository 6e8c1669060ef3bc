/*
 * Maps route names to functions that build the page for that name. The table holds builders only,
 * so asking for it constructs no page; Navigator::build later looks a name up and calls its
 * builder with the pushed argument. "/profile" alone reads that argument. The list pages read
 * globalCurrentUser when their builder runs, so a page built after a change of user gets the new
 * one.
 */
#include "routes/app_routes.h"

#include "controller/global_variables.h"
#include "page/activities/activity_list.h"
#include "page/checks/check_list_page.h"
#include "page/diets/diet_list_page.h"
#include "page/exercises/exercise_list_page.h"
#include "page/fittools/utils_page.h"
#include "page/foods/food_list_page.h"
#include "page/home/menu_bar_page.h"
#include "page/home/splash_screen.h"
#include "page/home/today_page.h"
#include "page/login/forgot_password_page.h"
#include "page/login/login_page.h"
#include "page/login/register_page.h"
#include "page/members/members_list_page.h"
#include "page/social/social_page.h"
#include "page/trainings/training_list_page.h"
#include "page/users/user_profile_page.h"

namespace trevalo {

namespace {

// The user pushed with the route, else the signed-in one.
QString profileUserName(const QVariant &argument)
{
    // A pushed User wins even when it has no user name: the result is then an empty string, not
    // the signed-in user's name.
    if (argument.canConvert<User>())
        return argument.value<User>().userUsername.value_or(QString());
    // A push without an argument carries an invalid QVariant, which converts to no User and ends
    // up here.
    return currentUserName();
}

} // namespace

RouteTable AppRoutes::routes()
{
    // The constructor calls pass no parent: a page gets one when Navigator::addRoute puts it into
    // the stacked widget.
    return RouteTable{
        {QStringLiteral("/"), [](const QVariant &) -> QWidget * { return new SplashScreen; }},
        {QStringLiteral("/login"), [](const QVariant &) -> QWidget * { return new LoginPage; }},
        {QStringLiteral("/register"), [](const QVariant &) -> QWidget * { return new RegisterPage; }},
        {QStringLiteral("/forgot-password"), [](const QVariant &) -> QWidget * { return new ForgotPasswordPage; }},
        {QStringLiteral("/menu"), [](const QVariant &) -> QWidget * { return new MenuBarPage; }},
        {QStringLiteral("/home"), [](const QVariant &) -> QWidget * { return todayRoutePage(); }},
        {QStringLiteral("/social"), [](const QVariant &) -> QWidget * { return new SocialPage; }},
        {QStringLiteral("/profile"),
         [](const QVariant &argument) -> QWidget * { return new UserProfilePage(profileUserName(argument)); }},
        {QStringLiteral("/exercises"), [](const QVariant &) -> QWidget * { return new ExerciseListPage(false, false); }},
        {QStringLiteral("/foods"), [](const QVariant &) -> QWidget * { return new FoodListPage(false, false); }},
        {QStringLiteral("/members"),
         [](const QVariant &) -> QWidget * { return new MembersListPage(false, false, false); }},
        {QStringLiteral("/utils"), [](const QVariant &) -> QWidget * { return new UtilsPage; }},
        {QStringLiteral("/trainings"),
         [](const QVariant &) -> QWidget * { return new TrainingListPage(globalCurrentUser); }},
        {QStringLiteral("/diets"), [](const QVariant &) -> QWidget * { return new DietListPage(globalCurrentUser); }},
        {QStringLiteral("/checks"), [](const QVariant &) -> QWidget * { return new CheckListPage(globalCurrentUser); }},
        {QStringLiteral("/activities"),
         [](const QVariant &) -> QWidget * { return new ActivityList(globalCurrentUser); }},
    };
}

} // namespace trevalo
