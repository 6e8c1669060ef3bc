#pragma once

#include "controller/global_variables.h"
#include "model/post.h"
#include "widget/kit/language_follower.h"
#include "widget/kit/editor_kit.h"
#include "widget/kit/editor_widgets.h"
#include "widget/post/post_popup_menu.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class QComboBox;
class QLabel;
class QVBoxLayout;

namespace trevalo {

class DraggableSheet;
class LabelMap;
class OutlinedLineEdit;
class OutlinedTextEdit;
class User;

// The labels of a map's entries, in order.
QStringList labelsOf(const LabelMap &map);
// Puts a title-bar action just before another one.
void insertActionBefore(QWidget *action, QWidget *anchor);
// Hides a widget, takes it out of its layout and deletes it later; its name
// goes at once, so that no lookup finds it meanwhile.
void dropLater(QWidget *widget);
// Fills a type drop-down: the labels, with their keys as item data. A
// selected key outside the known ones is offered as its own entry, so that
// a save keeps it.
void fillTypeBox(QComboBox *box, const QStringList &keys, const QStringList &labels, const QString &selected);
// The people of a new post: `author` writes it for `recipient`.
PostFields newPostFields(const User &author, const User &recipient);

// When the dates line shows the modification date.
enum class EditedDate {
    WhenDiffers,           // whenever it differs from the creation date
    WhenCreatedAndDiffers, // only beside a creation date it differs from
};

// The editor page of a post (diet, training, check): the help action with
// the tutorial (by itself on the first show of a first post of its kind),
// the title and description fields, the post menu of a stored post shown
// in view mode, the dates line and, for the posts written for someone, the
// author and recipient header with the member picker and the type
// drop-down. Its parts are named after `prefix` ("diet": dietHelp,
// dietTitle, dietDates, ...).
class PostEditorPage : public EditorPage {
    Q_OBJECT
public:
    bool canEdit() const { return canEdit_; }
    bool isNew() const { return isNew_; }

    OutlinedLineEdit *titleField() const { return title_; }
    QLabel *titleError() const { return titleError_; }
    OutlinedTextEdit *descriptionField() const { return description_; }
    QToolButton *helpButton() const { return help_; }
    // The post menu of a stored post; null while none is shown.
    PostPopupMenu *postMenu() const { return menu_; }
    // The creation and modification dates line.
    QWidget *dates() const { return dates_; }

    virtual DraggableSheet *showTutorial() = 0;

protected:
    PostEditorPage(std::function<QString()> title, QString prefix, QWidget *parent);

    // The working copy.
    virtual Post &workingPost() = 0;
    // A copy of the working copy for the post menu.
    virtual std::shared_ptr<const Post> sharedPost() const = 0;
    // How many posts of this kind the signed-in user has.
    virtual int authoredCount() const = 0;

    QString partName(const char *part) const { return prefix_ + QLatin1String(part); }

    // Form parts, added to `column` of `form`.
    void addTitleField(QVBoxLayout *column, QWidget *form);
    void addDescriptionField(QVBoxLayout *column, QWidget *form, int maxLength, int maxLines);
    void addDatesHost(QVBoxLayout *column, QWidget *form);
    // The header, the title, the type drop-down under `typeCaption` and the
    // description of a post written for someone, each followed by a gap.
    // `types` gives the stored types and their labels in the current language.
    void addPlanFields(QVBoxLayout *column, QWidget *form, Message typeCaption, LabelMap (*types)());
    // Fills the type drop-down and selects `selected` (kept when unknown).
    void fillTypes(const QString &selected);
    // A type was picked in the drop-down (edit mode).
    virtual void typeChosen(const QString &key) { Q_UNUSED(key); }

    // Whether `me` may edit the stored `post`: as its author, and for a post
    // written for someone also as its recipient or a trainer.
    static bool authorMayEdit(const Post &post, const User &me, bool writtenForSomeone);
    // The title and description (and the type drop-down) usable or locked,
    // the help and edit actions shown as the mode wants; leaving edit mode
    // clears their errors.
    void applyFieldEditing(bool editing);
    // Marks an empty title with `message`; false then.
    bool validateTitle(const QString &message);

    // The author, and beside an arrow the recipient unless both are one
    // (a trainer editing always sees both); in edit mode the recipient's
    // picture opens the member picker.
    void rebuildHeader();
    // The dates line, said anew in the language of the moment on a change.
    void updateDates(EditedDate rule);
    // The menu shows for a stored post in view mode.
    void rebuildMenu();
    // Tab goes through the title bar's actions in the order they are drawn,
    // then to the form's scroll area, named after the page.
    void orderTitleBar();

    QWidget *header() const { return header_; }
    QWidget *recipientPicker() const { return recipientPicker_; }
    QComboBox *typeField() const { return type_; }
    QLabel *typeError() const { return typeError_; }

    // The member picker; the picked user becomes the recipient.
    QCoro::Task<> pickRecipient();

    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

    bool canEdit_ = false;
    bool isNew_ = false;
    bool isTrainer_ = false;

    OutlinedLineEdit *title_ = nullptr;
    QLabel *titleError_ = nullptr;
    QComboBox *type_ = nullptr;
    QLabel *typeError_ = nullptr;
    OutlinedTextEdit *description_ = nullptr;
    QToolButton *help_ = nullptr;

private:
    const QString prefix_;
    bool shownOnce_ = false;
    QWidget *headerHost_ = nullptr;
    QPointer<QWidget> header_;
    QPointer<QWidget> recipientPicker_;
    QWidget *datesHost_ = nullptr;
    std::optional<EditedDate> datesRule_;
    LabelMap (*types_)() = nullptr;
    QPointer<QWidget> dates_;
    QPointer<PostPopupMenu> menu_;
};

} // namespace trevalo
