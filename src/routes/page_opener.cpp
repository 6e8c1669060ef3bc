#include "routes/page_opener.h"

#include "generated/l10n.h"
#include "page/trainings/training_day_dialog.h"
#include "page/trainings/training_list_page.h"
#include "page/trainings/training_page.h"
#include "routes/app_routes.h"
#include "widget/draggable_sheet.h"

#include <QLoggingCategory>
#include <QWidget>

namespace trevalo::pages {

namespace {

Q_LOGGING_CATEGORY(lcPages, "trevalo.pages")

using Title = QString (S::*)() const;

constexpr qreal kSheetRadius = 20;
constexpr qreal kSheetMaxWidth = 640;

QWidget *plainPage(Title title, const QString &objectName, QString userName = {})
{
    auto *page = new SectionPlaceholderPage([title] { return (S::current().*title)(); }, std::move(userName));
    page->setObjectName(objectName);
    return page;
}

void plainViewer(QWidget *context, const QString &title)
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("viewerPlaceholder"));
    openTitledSheet(context, title, body, kSheetRadius, kSheetMaxWidth);
}

} // namespace

QWidget *trainingPage(std::optional<Training> training, std::optional<User> recipient)
{
    return new TrainingPage(std::move(training), std::move(recipient));
}

QWidget *dietPage(std::optional<Diet> diet, std::optional<User>)
{
    return plainPage(&S::dietSectionLabel, diet ? QStringLiteral("dietPage") : QStringLiteral("newDietPage"));
}

QWidget *checkPage(std::optional<Check> check)
{
    return plainPage(&S::checkSectionLabel, check ? QStringLiteral("checkPage") : QStringLiteral("newCheckPage"));
}

QWidget *postPage(const Post &post)
{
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
    return nullptr;
}

QWidget *profilePage(const QString &userName)
{
    return plainPage(&S::showMyProfile, QStringLiteral("profilePage"), userName);
}

QWidget *trainingListPage(const User &user)
{
    return new TrainingListPage(user);
}

QWidget *dietListPage(const User &user)
{
    return plainPage(&S::dietSectionLabelPlural, QStringLiteral("dietListPage"), user.userUsername.value_or(QString()));
}

QWidget *checkListPage(const User &user)
{
    return plainPage(&S::checksSectionLabel, QStringLiteral("checkListPage"), user.userUsername.value_or(QString()));
}

QWidget *cronoPage(TrainingDay, bool, std::optional<int>)
{
    return plainPage(&S::buttonTraningNow, QStringLiteral("cronoPage"));
}

void openTrainingDayViewer(QWidget *context, std::vector<TrainingDay> days, int index, bool isMine)
{
    openTrainingDayDialog(context, std::move(days), index, isMine);
}

void openDietMealViewer(QWidget *context, std::vector<DietMeal>, int)
{
    plainViewer(context, S::current().dietMealLabel());
}

void exportPdf(QWidget *, std::shared_ptr<const Post> post)
{
    qCInfo(lcPages) << "No PDF export yet for post" << post->postId.value_or(0);
}

} // namespace trevalo::pages
