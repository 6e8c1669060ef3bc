#pragma once

#include "model/user.h"
#include "widget/post/post_editor_parts.h"

#include <QStringList>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace trevalo {

struct AppConfig;
class NumberedPagesView;

// What sets one kind of plan (training, diet) apart in its editor.
template <typename T>
struct PlanKind {
    // The parts' names: "training" gives trainingPage (newTrainingPage for a
    // new one), trainingForm, trainingTitle, ...
    QString prefix;
    Message section; // the page's title
    Message typeCaption;
    // The stored types and their labels in the current language.
    LabelMap (*types)();
    std::optional<QString> T::*type;
    Message titleError; // for an empty title
    Message typeError;  // for no type
    EditedDate dates;
    Message tutorial;
    QString AppConfig::*tutorialVideo;
    // How many the signed-in user has.
    std::optional<qint64> User::*authored;
    // The deep copy the editor works on.
    T (*copy)(const T &);
    // A new plan of `post` without pages.
    T (*blank)(PostFields post);
};

// The editor of a plan written for someone: header, title, type and
// description, the plan's numbered pages, the dates. Its author edits it
// when also its recipient or a trainer. A new plan (none given) is written
// for `recipient` (none: the signed-in user) and opens in edit mode. Edits
// stay on a copy until a save succeeds; a discard returns to the version
// last saved. A use adds its pages in addPages() and calls open() at the
// end of its constructor.
template <typename T>
class PlanEditorPage : public PostEditorPage {
public:
    // The stored type values the drop-down offers, in order.
    const QStringList &typeKeys() const { return typeKeys_; }

    using PostEditorPage::typeError;
    using PostEditorPage::typeField;
    // The author and recipient header.
    using PostEditorPage::header;
    // The recipient's picture that opens the member picker (edit mode, when shown).
    using PostEditorPage::recipientPicker;

    // The member picker; the picked user becomes the recipient.
    using PostEditorPage::pickRecipient;
    DraggableSheet *showTutorial() override;

protected:
    PlanEditorPage(PlanKind<T> kind, std::optional<T> plan, std::optional<User> recipient, QWidget *parent);

    // Builds the form, loads the plan and shows it in its mode.
    void open();
    // Adds the plan's pages, and what goes with them, to the form.
    virtual NumberedPagesView *addPages(QVBoxLayout *column, QWidget *form) = 0;

    // The working copy.
    T &plan() { return plan_; }
    const T &plan() const { return plan_; }

    bool validateForm() override;
    QCoro::Task<bool> submitChanges() override;
    void discardChanges() override;
    void applyEditing(bool editing) override;
    Post &workingPost() override { return plan_; }
    std::shared_ptr<const Post> sharedPost() const override { return std::make_shared<const T>(plan_); }
    int authoredCount() const override;
    void typeChosen(const QString &key) override;

private:
    QWidget *buildForm();
    void loadData();
    void loadFields();

    const PlanKind<T> kind_;
    std::optional<T> opened_;
    std::optional<T> lastSaved_;
    std::optional<User> recipient_;
    T plan_;
    // Taken once, so the labels stay in the language of the page's creation.
    const QStringList typeKeys_;
    NumberedPagesView *pages_ = nullptr;
};

} // namespace trevalo
