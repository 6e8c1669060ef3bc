/*
 * Shows one check as a form, lets a permitted user edit it and saves it with its photos.
 * loadData() chooses the check to work on, loadFields() copies it into the widgets, and
 * formValues() reads the widgets back into a copy for submitChanges(). Photos live in two lists,
 * those stored with the check and the files picked but not yet sent, and the strip shows both.
 * After a save the check is read back from the backend, and when that cannot confirm the result, a
 * flag makes the next save look it up again before writing.
 */
#include "page/checks/check_page.h"

#include "api/wordpress_connection.h"
#include "controller/app_config.h"
#include "controller/detached.h"
#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "generated/l10n.h"
#include "page/checks/body_outline.h"
#include "page/checks/check_fields.h"
#include "page/checks/check_photos.h"
#include "styles/app_icons.h"
#include "widget/kit/avatar_widget.h"
#include "widget/kit/choosers.h"
#include "widget/kit/display_support.h"
#include "widget/kit/editor_widgets.h"
#include "widget/kit/focus_scope.h"
#include "widget/kit/language_follower.h"
#include "widget/kit/outlined_field.h"
#include "widget/post/tutorial_widget.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <memory>

namespace trevalo {

namespace {

using MeasureMember = std::optional<QString> Check::*;
// Index i here, in measureLabel() and in measures_ must mean the same measure, for example 4 for
// the waist. A changed order would save values under the wrong measure.
constexpr MeasureMember kMeasureKeys[kMeasureCount] = {
    &Check::checkNeck,  &Check::checkChest, &Check::checkBiceps, &Check::checkForearm,
    &Check::checkWaist, &Check::checkHip,   &Check::checkThigh,  &Check::checkCalf,
};
// Upper bound on the pages one lookup requests, whatever page total the backend reports.
constexpr int kMaxReloadPages = 20;

// The check as the backend now stores it: the one with the check's id, or
// for a check without one the newest of the user's checks with its title.
// Nothing when it cannot be found or read.
QCoro::Task<std::optional<Check>> findStoredCheck(Check saved)
{
    const QString me = currentUserName();
    const QString title = saved.postTitle.value_or(QString());
    const qint64 id = saved.postId.value_or(0);
    WordpressConnection client(backendBaseUrl());
    try {
        for (int page = 1; page <= kMaxReloadPages; ++page) {
            // The first 100 characters of the title serve as the search text to narrow the list;
            // the full title is still compared below when there is no id.
            const PostPage<Check> found = co_await client.wpGetChecksUser(me, page, title.left(100));
            for (const Check &check : found.posts) {
                // An id of 0 stands for a check whose id is not known yet, as after a create.
                // Title and author then have to match together.
                const bool same = id == 0 ? check.postTitle == title && check.authorName == me
                                          : check.postId.value_or(0) == id;
                if (same)
                    co_return check;
            }
            const auto pages = found.pagination.find("total_pages");
            // Stops on an empty page, on a missing or non-integer total, and after the last page:
            // with a total of 3, page 3 is still searched and page 4 is not requested.
            if (found.posts.empty() || pages == found.pagination.end() || !pages->is_number_integer() ||
                page >= pages->get<int>())
                break;
        }
    } catch (const std::exception &e) {
        // A failed request ends as "not found", so callers handle both cases alike and no
        // exception reaches them from the lookup.
        qWarning("Reloading the saved check failed: %s", e.what());
    }
    co_return std::nullopt;
}

} // namespace

CheckPage::CheckPage(std::optional<Check> check, QWidget *parent)
    : PostEditorPage([] { return S::current().checkSectionLabel(); }, QStringLiteral("check"), parent),
      opened_(std::move(check))
{
    setObjectName(opened_ ? QStringLiteral("checkPage") : QStringLiteral("newCheckPage"));
    // The order matters: buildForm() reads the author from check_, loadFields() needs the widgets
    // to exist, and the editing state is applied to the finished form.
    loadData();
    setForm(buildForm());
    loadFields();
    if (isNew_)
        startEditing();
    else
        applyEditing(false);
}

QWidget *CheckPage::buildForm()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("checkForm"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const QString author = check_.authorName.value_or(QString());
    auto *header = new QWidget(form);
    header->setObjectName(QStringLiteral("checkAuthor"));
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 8, 0, 8);
    headerColumn->setSpacing(4);
    headerColumn->addWidget(avatarWidget(check_.authorAvatar.value_or(QString()), header, author), 0,
                            Qt::AlignHCenter);
    auto *authorName = new SchemeText(isolated(author), {.alignment = Qt::AlignHCenter}, header);
    authorName->setObjectName(QStringLiteral("checkAuthorName"));
    headerColumn->addWidget(authorName);
    column->addWidget(header);
    column->addSpacing(16);

    addTitleField(column, form);
    column->addSpacing(16);
    addDescriptionField(column, form, 200, 5);
    column->addSpacing(16);

    weight_ = new CheckNumberField(
        CheckQuantity::Weight, [] { return S::current().textfieldBodyWeightLabel() + QStringLiteral(" *"); }, form);
    weight_->setObjectName(QStringLiteral("checkWeight"));
    weight_->setLeadingIcon(QStringLiteral("monitor_weight"));
    column->addWidget(weight_);
    weightError_ = fieldErrorLabel(QStringLiteral("checkWeightError"), form);
    column->addWidget(weightError_);
    // textEdited fires for typing but not for setText(), so loading a value does not run this. The
    // error goes away with the first character instead of waiting for the next validation.
    connect(weight_, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (weightError_->isVisible() && !text.isEmpty())
            setFieldError(weight_, weightError_, QString());
    });
    column->addSpacing(16);

    auto *heading = new SchemeText(QString(), {.pixelSize = 16, .bold = true}, form);
    heading->setObjectName(QStringLiteral("checkMeasuresHeading"));
    translate(heading, &SchemeText::setText, &S::measureCheckTitle);
    column->addWidget(heading);
    column->addSpacing(8);
    column->addWidget(buildMeasures(form));
    column->addSpacing(16);

    // A fixed place in the column for the photo strip, which rebuildPhotos() replaces while the
    // rest of the form stays put.
    photosHost_ = new QWidget(form);
    auto *photosColumn = new QVBoxLayout(photosHost_);
    photosColumn->setContentsMargins(0, 0, 0, 8);
    column->addWidget(photosHost_);

    photoActions_ = new QWidget(form);
    photoActions_->setObjectName(QStringLiteral("checkPhotoActions"));
    auto *actions = new QHBoxLayout(photoActions_);
    actions->setContentsMargins(0, 0, 0, 8);
    actions->setSpacing(8);
    loadPhotos_ = new QPushButton(photoActions_);
    translate(loadPhotos_, &QAbstractButton::setText, &S::buttonLoadPhotos);
    loadPhotos_->setObjectName(QStringLiteral("checkLoadPhotos"));
    loadPhotos_->setCursor(Qt::PointingHandCursor);
    connect(loadPhotos_, &QPushButton::clicked, this, [this] { startDetached(pickFilePhotos(), "Picking photos"); });
    actions->addWidget(loadPhotos_, 1);
    examples_ = new QToolButton(photoActions_);
    examples_->setObjectName(QStringLiteral("checkPhotoExamples"));
    examples_->setIcon(themedIcon(QStringLiteral("info_outline")));
    examples_->setIconSize(QSize(24, 24));
    examples_->setAutoRaise(true);
    examples_->setCursor(Qt::PointingHandCursor);
    nameIconButton(examples_, &S::photoExampleTitle);
    connect(examples_, &QToolButton::clicked, this, [this] { showExamplePhotosDialog(this); });
    actions->addWidget(examples_);
    column->addWidget(photoActions_);

    addDatesHost(column, form);

    // Where the focus goes on each field's keyboard action.
    connect(title_, &QLineEdit::returnPressed, description_, [this] { description_->setFocus(); });
    // measures_ is read when Return is pressed, not when the connection is made.
    connect(weight_, &QLineEdit::returnPressed, this, [this] { measures_[0]->setFocus(); });
    // These fields are watched so that the figure's highlight is cleared when they lose the focus;
    // the measure fields get the same filter in buildMeasures().
    for (QWidget *field : {static_cast<QWidget *>(title_), static_cast<QWidget *>(description_),
                           static_cast<QWidget *>(weight_)})
        field->installEventFilter(this);
    return form;
}

QWidget *CheckPage::buildMeasures(QWidget *form)
{
    auto *row = new QWidget(form);
    row->setObjectName(QStringLiteral("checkMeasures"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto *fields = new QWidget(row);
    auto *fieldColumn = new QVBoxLayout(fields);
    fieldColumn->setContentsMargins(0, 0, 0, 0);
    fieldColumn->setSpacing(8);
    for (int i = 0; i < kMeasureCount; ++i) {
        auto *field = new CheckNumberField(CheckQuantity::Length, [i] { return measureLabel(i); }, fields);
        field->setObjectName(QStringLiteral("checkMeasure%1").arg(i));
        fieldColumn->addWidget(field);
        field->installEventFilter(this);
        // Pressing a field that already has the focus causes no FocusIn, so the tap selects the
        // measure as well. The label is fetched at that moment to match the outline's current
        // language.
        connect(field, &CheckNumberField::tapped, this, [this, i] { selectMeasure(measureLabel(i)); });
        // Return walks down the fields from 0 to 7; the last one has no successor and gives up the
        // focus instead.
        if (i + 1 < kMeasureCount)
            connect(field, &QLineEdit::returnPressed, this, [this, i] { measures_[std::size_t(i + 1)]->setFocus(); });
        else
            connect(field, &QLineEdit::returnPressed, field, [field] { dropFocusUnlessKeyboard(field); });
        measures_[std::size_t(i)] = field;
    }
    fieldColumn->addStretch(1);
    layout->addWidget(fields, 1);

    auto *figure = new QWidget(row);
    auto *figureColumn = new QVBoxLayout(figure);
    figureColumn->setContentsMargins(0, 0, 0, 0);
    // The figure follows the signed-in user, not the author of the check being shown.
    outline_ = new CheckBodyOutline(checkOutlineAsset(globalCurrentUser), figure);
    figureColumn->addWidget(outline_, 0, Qt::AlignCenter);
    layout->addWidget(figure, 1);
    return row;
}

CheckNumberField *CheckPage::measureField(int index) const
{
    return index >= 0 && index < kMeasureCount ? measures_[std::size_t(index)] : nullptr;
}

void CheckPage::loadData()
{
    // Picked files belong to the edit being dropped, so loading the data again starts without
    // them.
    newPhotoFiles_.clear();
    const User &me = globalCurrentUser;
    const QString myName = me.userUsername.value_or(QString());
    if (!opened_) {
        // A new check belongs to the signed-in user, so editing is allowed without asking
        // authorMayEdit().
        canEdit_ = true;
        isNew_ = true;
        check_ = Check();
        check_.authorName = myName;
        check_.authorAvatar = me.userAvatar.value_or(QString());
        return;
    }
    // A save made on this page takes precedence over the check it was opened with. Otherwise
    // discarding a later edit would bring back values from before that save.
    const Check &source = lastSaved_ ? *lastSaved_ : *opened_;
    canEdit_ = authorMayEdit(source, me, false);
    check_ = source;
}

void CheckPage::loadFields()
{
    title_->setText(check_.postTitle.value_or(QString()));
    description_->setText(check_.description.value_or(QString()));
    weight_->load(check_.checkWeight.value_or(QString()));
    for (int i = 0; i < kMeasureCount; ++i)
        measures_[std::size_t(i)]->load((check_.*kMeasureKeys[i]).value_or(QString()));
    // Errors from an earlier validation would not apply to the values just loaded.
    setFieldError(title_, titleError_, QString());
    setFieldError(weight_, weightError_, QString());
    // Works from check_ and newPhotoFiles_, so both must be up to date before the fields are
    // loaded.
    rebuildPhotos();
    updateDates(EditedDate::WhenCreatedAndDiffers);
}

CheckPhotoStrip *CheckPage::photoStrip() const
{
    return strip_;
}

QStringList CheckPage::combinedPhotos() const
{
    // Stored photos come first and picked files after them, in the strip as well as in the viewer.
    return check_.checkPhotos() + newPhotoFiles_;
}

void CheckPage::rebuildPhotos()
{
    dropLater(strip_);
    // Cleared before the early return, so that photoStrip() gives null when there are no photos
    // rather than the strip being dropped.
    strip_ = nullptr;
    const QStringList photos = combinedPhotos();
    if (photos.isEmpty())
        return;
    auto *strip = new CheckPhotoStrip(photos, photosHost_);
    connect(strip, &CheckPhotoStrip::photoTapped, this, &CheckPage::showImageDialog);
    photosHost_->layout()->addWidget(strip);
    strip_ = strip;
}

void CheckPage::applyEditing(bool editing)
{
    applyFieldEditing(editing);
    weight_->setEnabled(editing);
    for (CheckNumberField *field : measures_)
        field->setEnabled(editing);
    photoActions_->setVisible(editing);
    // Leaving edit mode also removes what makes sense during editing alone: the weight error and
    // the highlighted measure.
    if (!editing) {
        setFieldError(weight_, weightError_, QString());
        selectMeasure(std::nullopt);
    }
    rebuildMenu();
}

void CheckPage::selectMeasure(std::optional<QString> label)
{
    // Copied here first because the next line moves the label away.
    selectedMeasureLabel_ = label;
    outline_->setSelectedLabel(std::move(label));
}

bool CheckPage::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
        for (int i = 0; i < kMeasureCount; ++i) {
            if (watched == measures_[std::size_t(i)]) {
                // Moving between two measures sends FocusOut to the old field before FocusIn to
                // the new one, so the highlight is cleared and then set, ending on the new
                // measure.
                selectMeasure(type == QEvent::FocusIn ? std::optional<QString>(measureLabel(i)) : std::nullopt);
                return EditorPage::eventFilter(watched, event);
            }
        }
        if (type == QEvent::FocusOut && (watched == title_ || watched == description_ || watched == weight_))
            selectMeasure(std::nullopt);
    }
    // The event is passed on rather than consumed, so the field still handles its own focus
    // change.
    return EditorPage::eventFilter(watched, event);
}

bool CheckPage::validateForm()
{
    const S &s = S::current();
    // Both checks run before the results are combined, so a form lacking title and weight shows
    // both errors at once.
    const bool titleOk = validateTitle(s.textfieldCheckTitleError());
    // Only an empty weight fails; one that reads as no number is stored empty.
    const bool weightOk = !weight_->text().isEmpty();
    setFieldError(weight_, weightError_, weightOk ? QString() : s.textfieldUserWeightEmpty());
    return titleOk && weightOk;
}

Check CheckPage::formValues() const
{
    // Starting from check_ keeps what the form has no field for, such as the id, the author and
    // the stored photos.
    Check values = check_;
    values.postTitle = title_->text();
    values.description = description_->text();
    values.checkWeight = weight_->storedValue();
    for (int i = 0; i < kMeasureCount; ++i)
        values.*kMeasureKeys[i] = measures_[std::size_t(i)]->storedValue();
    return values;
}

QCoro::Task<bool> CheckPage::submitChanges()
{
    // The page can be destroyed while a request is pending. After a wait, self is tested before
    // members are touched again.
    QPointer<CheckPage> self(this);
    // Taken before the first wait, so what is sent is the form as it stood when saving began.
    Check sending = formValues();
    // After a create the backend accepted, this page never creates again.
    bool isNew = isNew_ && !created_;
    // Set at the end of an earlier save whose outcome could not be confirmed.
    if (rereadBeforeWrite_) {
        // The last accepted write was not seen stored: learn the check's id
        // and stored photos first, since the write names the photos it keeps
        // and a stale list would drop the new ones.
        std::optional<Check> stored = co_await findStoredCheck(check_);
        if (!self)
            co_return false;
        // Nothing is written in this case and the flag stays set, so the next attempt begins with
        // the lookup again.
        if (!stored) {
            showCustomSnackBar(S::current().messageLoadDataError());
            co_return false;
        }
        rereadBeforeWrite_ = false;
        // The write uses sending, the photo strip uses check_, and a later discard uses
        // lastSaved_, so the id and photos go into each of them. lastSaved_ is skipped while it is
        // empty.
        for (Check *known : {&check_, &sending, lastSaved_ ? &*lastSaved_ : nullptr}) {
            if (known) {
                known->postId = stored->postId;
                known->setCheckPhotos(stored->checkPhotos());
            }
        }
        // The lookup proved that the check exists, so this write is an update.
        isNew = false;
        rebuildPhotos();
    }
    // A copy, because the member list is cleared after the write while the count of sent photos is
    // still needed.
    const QStringList files = newPhotoFiles_;
    bool saved = false;
    try {
        QCoro::Task<bool> saving = savePostDB(sending, isNew, files);
        saved = co_await std::move(saving);
    } catch (const std::exception &e) {
        // The picked files and created_ are left as they were, so a retry sends the same photos
        // and still creates the check if it was new.
        qWarning("Saving the check failed: %s", e.what());
        showCustomSnackBar(S::current().messageGeneralError());
        co_return false;
    }
    if (!self || !saved)
        co_return saved;

    // Accepted: the picked photos went with it and are never sent again.
    if (isNew)
        created_ = true;
    newPhotoFiles_.clear();
    // If the lookup below finds nothing, the page goes on with the values it sent.
    check_ = sending;
    // Show the check as stored, its photos as addresses.
    std::optional<Check> stored = co_await findStoredCheck(sending);
    if (!self)
        co_return true;
    // With 2 photos kept and 3 files sent, the stored check must list at least 5. If it lists 4,
    // the upload counts as unconfirmed.
    const qsizetype photosSent = sending.checkPhotos().size() + files.size();
    const bool photosSeen = stored && stored->checkPhotos().size() >= photosSent;
    if (stored)
        check_ = *stored;
    // Two cases need a lookup before the next write: sent photos that were not seen, and a created
    // check that was not found, whose id is therefore still unknown.
    rereadBeforeWrite_ = (!files.isEmpty() && !photosSeen) || (isNew && !stored);
    if (!files.isEmpty() && !photosSeen) {
        // Saved, but its photos could not be confirmed.
        const S &s = S::current();
        showCustomSnackBar(stored ? s.messageUpdateError() : s.messageLoadDataError());
    }
    // A page opened for a new check does not need this, since loadData() returns before reading
    // lastSaved_ and discardChanges() leaves such a page alone.
    if (!isNew_)
        lastSaved_ = check_;
    // Puts the values read back into the fields, so each remembers the text now shown and the
    // stored number behind it for the next save.
    loadFields();
    // True even when the photos are unconfirmed, because the write itself was accepted.
    co_return true;
}

void CheckPage::discardChanges()
{
    // A new check keeps what was written; it has nothing stored to return to.
    if (isNew_)
        return;
    check_ = Check();
    // Returns to the last save if there was one, otherwise to the check as opened, and drops the
    // picked files.
    loadData();
    loadFields();
}

QCoro::Task<> CheckPage::pickFilePhotos()
{
    if (!isEditing())
        co_return;
    QPointer<CheckPage> self(this);
    // Holding the shared pointer keeps the chooser alive until its coroutine has finished.
    const std::shared_ptr<ImageFileChooser> chooser = choosers().imageFile;
    QCoro::Task<QStringList> choosing = chooser->chooseImages(this);
    const QStringList chosen = co_await std::move(choosing);
    // Editing is tested a second time because it may have ended while the chooser was open.
    if (!self || chosen.isEmpty() || !isEditing())
        co_return;
    const S &s = S::current();
    // Stored and already picked photos are counted separately from the new choice, and sizes are
    // looked up through photoFileSize.
    const PhotoPick pick =
        pickCheckPhotos(int(check_.checkPhotos().size()), int(newPhotoFiles_.size()), chosen, &photoFileSize);
    switch (pick.outcome) {
    // Here and for a file that is too large, the method returns before the append, so the earlier
    // picks stay unchanged.
    case PhotoPick::Outcome::NoRoom:
        showPhotoPickMessage(this, s.dialogErrorTitle(), s.messageMaxFilesUploadFiles());
        co_return;
    case PhotoPick::Outcome::TooLarge:
        showPhotoPickMessage(this, s.dialogErrorTitle(), s.messageMaxSizeUploadFiles());
        co_return;
    case PhotoPick::Outcome::Added:
        break;
    }
    newPhotoFiles_.append(pick.added);
    rebuildPhotos();
    // A partly accepted choice keeps what was added and reports both numbers, for example 2 added
    // and 1 skipped.
    if (pick.skipped > 0)
        showPhotoPickMessage(this, s.dialogWarningTitle(), s.messageLimitUploadFiles(pick.added.size(), pick.skipped));
}

DraggableSheet *CheckPage::showImageDialog(const QString &photo)
{
    // The viewer gets the same combined list as the strip, so picked files can be viewed before
    // they are saved.
    return openCheckPhotoViewer(this, combinedPhotos(), photo);
}

DraggableSheet *CheckPage::showTutorial()
{
    return showTutorialWidget(this, S::current().tutorialCreateCheck(), appConfig().checkTutorialVideoId);
}

int CheckPage::authoredCount() const
{
    // Taken from the signed-in user's record, with 0 when it holds no count.
    return globalCurrentUser.userChecksCount.value_or(0);
}

} // namespace trevalo
