#pragma once

#include "model/check.h"
#include "model/diet.h"
#include "model/post.h"
#include "model/training.h"
#include "model/user.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace trevalo {

// The one place where cards, menus, lists and the Today page get the pages
// and viewers of a post, a user or a workout. Each builds its own page; a
// page that does not exist yet is the section's titled plain page.
namespace pages {

// The training viewer and editor: an existing training, or a new one (none)
// for `recipient` (none: for the signed-in user).
QWidget *trainingPage(std::optional<Training> training, std::optional<User> recipient = std::nullopt);
// The diet viewer and editor: an existing diet, or a new one for `user`.
QWidget *dietPage(std::optional<Diet> diet, std::optional<User> user = std::nullopt);
// The body-check viewer and editor: an existing check or a new one.
QWidget *checkPage(std::optional<Check> check);
// The page of a post of any of the three kinds (null for another kind).
QWidget *postPage(const Post &post);

// A user's profile, loaded by user name.
QWidget *profilePage(const QString &userName);
// The member directory as a picker: the chosen user comes back as the
// navigator's result.
QWidget *recipientPickerPage();
// The version change log.
QWidget *versionChangeLogPage();
// One user's trainings, diets and checks.
QWidget *trainingListPage(const User &user);
QWidget *dietListPage(const User &user);
QWidget *checkListPage(const User &user);

// The workout stopwatch for one training day; a plan day carries its number
// in the user's plan (from 1).
QWidget *cronoPage(TrainingDay day, bool isPlanDay, std::optional<int> planDayNumber);

// Viewers opened as sheets over `context`'s window, starting at `index`.
void openTrainingDayViewer(QWidget *context, std::vector<TrainingDay> days, int index, bool isMine);
void openDietMealViewer(QWidget *context, std::vector<DietMeal> meals, int index);

// Saves a training or a diet as a PDF document, with its own progress and
// messages; returns at once.
void exportPdf(QWidget *context, std::shared_ptr<const Post> post);

} // namespace pages

} // namespace trevalo
