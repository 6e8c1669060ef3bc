/*
 * Builds pages and opens viewers for callers that then need only the model types and QWidget. The
 * page functions return a new page without a parent and without showing it; pushing it on a
 * Navigator does both. The viewers and the PDF export take a context widget instead, return
 * nothing and pass straight on to their own functions.
 */
#include "routes/page_opener.h"

#include "generated/l10n.h"
#include "page/checks/check_list_page.h"
#include "page/checks/check_page.h"
#include "page/crono/crono_page.h"
#include "page/diets/diet_list_page.h"
#include "page/diets/diet_page.h"
#include "page/members/members_list_page.h"
#include "page/trainings/training_day_dialog.h"
#include "page/trainings/training_list_page.h"
#include "page/trainings/training_page.h"
#include "page/users/user_profile_page.h"
#include "page/users/version_change_log_page.h"
#include "routes/app_routes.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/post/diet_meal_dialog_widget.h"
#include "widget/post/pdf_export.h"

#include <QWidget>

namespace trevalo::pages {

QWidget *trainingPage(std::optional<Training> training, std::optional<User> recipient)
{
    return new TrainingPage(std::move(training), std::move(recipient));
}

QWidget *dietPage(std::optional<Diet> diet, std::optional<User> user)
{
    return new DietPage(std::move(diet), std::move(user));
}

QWidget *checkPage(std::optional<Check> check)
{
    return new CheckPage(std::move(check));
}

QWidget *postPage(const Post &post)
{
    // The casts hold only while kind() agrees with the object's real class. Each call copies the
    // post into the page's optional, so the page does not depend on the caller's object.
    switch (post.kind()) {
    case PostKind::Training:
        return trainingPage(static_cast<const Training &>(post));
    case PostKind::Diet:
        return dietPage(static_cast<const Diet &>(post));
    case PostKind::Check:
        return checkPage(static_cast<const Check &>(post));
    case PostKind::Exercise:
        break;
    }
    // Test for null before pushing: Navigator::push uses the page unchecked.
    return nullptr;
}

QWidget *profilePage(const QString &userName)
{
    return new UserProfilePage(userName);
}

QWidget *recipientPickerPage()
{
    // The "/members" route builds the same page with all three flags false; the second one makes
    // the difference here.
    return new MembersListPage(false, true, false);
}

QWidget *versionChangeLogPage()
{
    return new VersionChangeLogPage();
}

QWidget *trainingListPage(const User &user)
{
    return new TrainingListPage(user);
}

QWidget *dietListPage(const User &user)
{
    return new DietListPage(user);
}

QWidget *checkListPage(const User &user)
{
    return new CheckListPage(user);
}

QWidget *cronoPage(TrainingDay day, bool isPlanDay, std::optional<int> planDayNumber)
{
    return new CronoPage(std::move(day), isPlanDay, planDayNumber);
}

void openTrainingDayViewer(QWidget *context, std::vector<TrainingDay> days, int index, bool isMine)
{
    openTrainingDayDialog(context, std::move(days), index, isMine);
}

void openDietMealViewer(QWidget *context, std::vector<DietMeal> meals, int index)
{
    openDietMealDialog(context, std::move(meals), index);
}

void exportPdf(QWidget *context, std::shared_ptr<const Post> post)
{
    // Passes on shared ownership, so the post stays alive for as long as the export holds it, even
    // if the caller lets go.
    generatePDF(context, std::move(post));
}

} // namespace trevalo::pages
