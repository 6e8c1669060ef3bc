/*
 * Lets the user log a lifted weight, look through the entries of one exercise and delete them.
 * pressSave leads to saveWeight, and a card's button leads to deleteEntry; after a success both
 * reload the log, hand it to the row and then to the sheet, so the two show the same list. Either
 * coroutine may outlive the sheet, so after a wait they work from locals and guarded pointers. The
 * ids being deleted sit in a set shared with the row, and the row's deletingChanged signal makes
 * an open sheet redraw its cards. The body knows its title but not its frame;
 * openLiftedWeightsSheet joins the two.
 */
#include "page/exercises/lifted_weights_sheet.h"

#include "api/wordpress_connection.h"
#include "controller/app_config.h"
#include "controller/detached.h"
#include "controller/formatting.h"
#include "generated/l10n.h"
#include "model/json_read.h"
#include "page/exercises/lifted_weights_row.h"
#include "page/fittools/calculator_kit.h"
#include "page/fittools/tools_1rm_section.h"
#include "routes/navigator.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/app_dialog.h"
#include "widget/kit/awaited.h"
#include "widget/kit/circular_progress.h"
#include "widget/kit/display_support.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/kit/editor_widgets.h"
#include "widget/kit/focus_scope.h"
#include "widget/kit/input_limit.h"
#include "widget/kit/page_scaffold.h"
#include "widget/kit/reading_margins.h"
#include "widget/kit/social_links.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>


namespace trevalo {

namespace {

constexpr qreal kSheetRadius = 20;
constexpr qreal kSheetMaxWidth = 640;
const QColor kSuccessGreen(0x2E, 0x7D, 0x32);

// The outcome line of the sheet: white text with its icon on green or red.
class Banner : public QWidget {
public:
    Banner(const QString &message, bool success, QWidget *parent) : QWidget(parent), success_(success)
    {
        setObjectName(QStringLiteral("liftedWeightsBanner"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(10);
        const QIcon icon = coloredIcon(success ? QStringLiteral("check") : QStringLiteral("error_outline"), Qt::white);
        row->addWidget(new IconView(icon, 22, this), 0, Qt::AlignTop);
        row->addWidget(new SchemeText(message, {.wrap = true, .color = [](const WidgetColors &) { return QColor(Qt::white); }},
                                      this),
                       1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The red is read from the theme at each paint and follows a theme change; the green is
        // the same in all themes.
        p.setBrush(success_ ? kSuccessGreen : currentTheme().scheme.error);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }

private:
    bool success_;
};

// A number read from the whole text, or -1.
double readWeight(QString text)
{
    text.replace(u',', u'.');
    const QByteArray utf8 = text.trimmed().toUtf8();
    // -1 can stand for unreadable because a real weight is never below 0; saveWeight turns it
    // away.
    return jsonread::parseRealNumber(std::string_view(utf8.constData(), std::size_t(utf8.size()))).value_or(-1);
}

qint64 readRepetitions(const QString &text)
{
    const QByteArray utf8 = text.trimmed().toUtf8();
    // "12" gives 12; a text that is no whole number gives -1, which saveWeight rejects together
    // with any other negative count.
    return jsonread::parseWholeNumber(std::string_view(utf8.constData(), std::size_t(utf8.size()))).value_or(-1);
}

SchemeText *plainText(const QString &text, int size, bool bold, QWidget *parent)
{
    return new SchemeText(text, {.pixelSize = size, .bold = bold, .color = [](const WidgetColors &c) { return c.onSurface; }},
                          parent);
}

// The list after a save or delete; a reload that gets no answer leaves none.
QCoro::Task<std::optional<Json>> reloadLog(int exerciseId)
{
    try {
        WordpressConnection client(backendBaseUrl());
        co_return co_await client.getLiftedWeights(exerciseId);
    } catch (const std::exception &e) {
        qWarning("Reloading the lifted weights failed: %s", e.what());
        co_return std::nullopt;
    }
}

} // namespace

LiftedWeightsSheet::LiftedWeightsSheet(int exerciseId, Json entries, std::shared_ptr<std::set<qint64>> deletingIds,
                                       LiftedWeightsRow *row, Navigator *navigator, QWidget *parent)
    : QWidget(parent), exerciseId_(exerciseId), entries_(std::move(entries)), deletingIds_(std::move(deletingIds)),
      row_(row), navigator_(navigator)
{
    setObjectName(QStringLiteral("liftedWeightsSheet"));
    const S &s = S::current();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // A lasting place for the outcome line. It is hidden until showBanner fills it, so it takes no
    // room in the column before that.
    banner_ = new QWidget(this);
    banner_->setLayout(new QVBoxLayout);
    banner_->layout()->setContentsMargins(0, 0, 0, 0);
    banner_->hide();
    column->addWidget(banner_);

    auto *heading = new QHBoxLayout;
    auto *headingText = new QLabel(s.textFieldLiftedWeight(), this);
    headingText->setTextFormat(Qt::PlainText);
    headingText->setProperty(style::kRole, "titleMedium");
    heading->addWidget(headingText, 1);
    oneRepMax_ = new QPushButton(s.utils1RMResumeLabel(), this);
    oneRepMax_->setObjectName(QStringLiteral("liftedWeightsOneRepMax"));
    oneRepMax_->setProperty(style::kVariant, "outlined");
    connect(oneRepMax_, &QPushButton::clicked, this, [this] { startDetached(openOneRepMax(), "Opening the 1RM calculator"); });
    heading->addWidget(oneRepMax_);
    column->addLayout(heading);

    auto *fields = new QHBoxLayout;
    fields->setSpacing(12);
    weight_ = new CalculatorField(CalculatorField::Unit::Weight, this);
    weight_->setObjectName(QStringLiteral("liftedWeightsWeight"));
    weight_->setLabel(s.textLiftedWeightLabel());
    weight_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Up to five digits, then optionally a comma or point with at most one digit: "12345.6" and
    // "82,5" fit, "123456" and "1.25" do not. A minus sign cannot be typed.
    InputLimit::install(weight_, -1)->allowOnly(QStringLiteral("\\d{0,5}([.,]\\d{0,1})?"));
    fields->addWidget(weight_, 1);
    auto *reps = new OutlinedLineEdit(this);
    reps->setObjectName(QStringLiteral("liftedWeightsReps"));
    reps->setLabel(s.textfieldTrainingRepsLabel());
    reps->setInputMethodHints(Qt::ImhDigitsOnly);
    InputLimit::install(reps, 3)->allowOnly(QStringLiteral("\\d*"));
    reps_ = reps;
    fields->addWidget(reps_, 1);
    column->addLayout(fields);

    save_ = new QPushButton(s.buttonSave(), this);
    save_->setObjectName(QStringLiteral("liftedWeightsSave"));
    // The spinner sits in a layout inside the button, where it takes the place of the text that
    // refreshSaving removes.
    auto *saveInside = new QHBoxLayout(save_);
    saveInside->setContentsMargins(0, 0, 0, 0);
    saveProgress_ = new CircularProgress(save_, 20);
    saveProgress_->hide();
    saveInside->addWidget(saveProgress_, 0, Qt::AlignCenter);
    column->addWidget(save_);

    // Return walks from the weight to the repetitions and on to the button. It moves the focus
    // only; saving takes a press of the button itself.
    connect(weight_, &QLineEdit::returnPressed, reps_, [this] { reps_->setFocus(Qt::TabFocusReason); });
    connect(reps_, &QLineEdit::returnPressed, save_, [this] { save_->setFocus(Qt::TabFocusReason); });
    connect(save_, &QPushButton::clicked, this, &LiftedWeightsSheet::pressSave);

    list_ = new QWidget(this);
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 8, 0, 0);
    listLayout_->setSpacing(8);
    column->addWidget(list_);

    // A deletion begun in an earlier sheet can end while this one is open, and the row's signal is
    // how this sheet hears of it. Qt drops the connection when either side is destroyed.
    if (row)
        connect(row, &LiftedWeightsRow::deletingChanged, this, &LiftedWeightsSheet::rebuildList);
    rebuildList();
}

QString LiftedWeightsSheet::title() const
{
    // The array test matters because size() is not 0 for every value that is no array. Three
    // entries give "(3)" after the text.
    return S::current().textSavedLiftedWeight() + QStringLiteral(" (") +
           isolated(QString::number(entries_.is_array() ? entries_.size() : 0)) + u')';
}

QLineEdit *LiftedWeightsSheet::repsField() const
{
    return reps_;
}

QToolButton *LiftedWeightsSheet::deleteButton(int index) const
{
    // Found by the name rebuildList gives. The result is null for an index past the list and for
    // an entry that shows a spinner because its deletion runs.
    return list_->findChild<QToolButton *>(QStringLiteral("liftedWeightsDelete%1").arg(index));
}

void LiftedWeightsSheet::showBanner(const QString &message, bool success)
{
    bannerMessage_ = message;
    bannerSuccess_ = success;
    // Direct children only: deleting a Banner also deletes the icon and text inside it, so a
    // recursive search would list those too and delete them twice.
    qDeleteAll(banner_->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    banner_->layout()->addWidget(new Banner(message, success, banner_));
    // An empty message hides the place again.
    banner_->setVisible(!message.isEmpty());
}

// Button and spinner are derived from saving_ alone, so this has to be called after each change of
// that flag.
void LiftedWeightsSheet::refreshSaving()
{
    save_->setEnabled(!saving_);
    save_->setText(saving_ ? QString() : S::current().buttonSave());
    saveProgress_->setVisible(saving_);
}

void LiftedWeightsSheet::setEntries(Json entries)
{
    entries_ = std::move(entries);
    rebuildList();
    // Sent after entries_ is replaced, because title() counts the new list.
    Q_EMIT titleChanged(title());
}

void LiftedWeightsSheet::rebuildList()
{
    // The cards are rebuilt from scratch each time. As in showBanner, only direct children are
    // deleted, since each card takes its own contents with it.
    qDeleteAll(list_->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    const S &s = S::current();
    if (!entries_.is_array() || entries_.empty()) {
        auto *empty = new QLabel(s.textEmptyLiftedWeight(), list_);
        empty->setObjectName(QStringLiteral("liftedWeightsNone"));
        empty->setTextFormat(Qt::PlainText);
        empty->setAlignment(Qt::AlignCenter);
        listLayout_->addWidget(empty);
        return;
    }
    int index = 0;
    for (const Json &entry : entries_) {
        auto *card = new QFrame(list_);
        card->setObjectName(QStringLiteral("liftedWeightsCard%1").arg(index));
        card->setProperty(style::kCard, true);
        auto *row = new QHBoxLayout(card);
        setReadingMargins(row, 12, 8, 8, 8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(new IconView(themedIcon(QStringLiteral("fitness_center")), 20, card));
        line->addWidget(plainText(lifts::weightText(entry), 16, true, card));
        line->addWidget(plainText(QStringLiteral("x") + lifts::repetitionsText(entry), 16, false, card));
        line->addStretch(1);
        texts->addLayout(line);
        auto *dateLine = new QHBoxLayout;
        dateLine->setSpacing(8);
        dateLine->addWidget(new IconView(themedIcon(QStringLiteral("calendar")), 16, card));
        dateLine->addWidget(plainText(lifts::dateText(entry), 13, false, card));
        dateLine->addStretch(1);
        texts->addLayout(dateLine);
        row->addLayout(texts, 1);

        const auto id = lifts::entryId(entry);
        // An entry without a readable id can never be in the set, so it keeps its delete button;
        // pressing it makes deleteEntry show the error banner.
        if (id && deletingIds_->count(*id)) {
            row->addWidget(new CircularProgress(card, 24));
        } else {
            auto *remove = new QToolButton(card);
            remove->setObjectName(QStringLiteral("liftedWeightsDelete%1").arg(index));
            remove->setIcon(themedIcon(QStringLiteral("delete"), [] { return currentTheme().errorText; }));
            remove->setIconSize(QSize(24, 24));
            remove->setAutoRaise(true);
            nameIconButton(remove, &S::textDeleteLiftedWeightLabel);
            // The button keeps its own copy of the entry, because the reference points into
            // entries_, which setEntries may replace before the click.
            const Json copy = entry;
            connect(remove, &QToolButton::clicked, this,
                    [this, copy] { startDetached(deleteEntry(copy), "Deleting a lifted weight"); });
            row->addWidget(remove);
        }
        listLayout_->addWidget(card);
        // Counted for spinner cards too, so the number in a name is the entry's place in the list:
        // with the second entry being deleted, the third still has liftedWeightsDelete2.
        ++index;
    }
}

void LiftedWeightsSheet::pressSave()
{
    if (saving_)
        return;
    // An empty field is turned away here, before any coroutine starts, and the text in the other
    // field stays.
    if (weight_->text().isEmpty() || reps_->text().isEmpty()) {
        showBanner(S::current().messageGeneralError(), false);
        return;
    }
    startDetached(saveWeight(), "Saving a lifted weight");
}

QCoro::Task<> LiftedWeightsSheet::saveWeight()
{
    // Repeated from pressSave so that this method alone also keeps to one save at a time.
    if (saving_)
        co_return;
    const QString typed = weight_->text();
    const double weight = readWeight(typed);
    const qint64 repetitions = readRepetitions(reps_->text());
    // The conversion runs only on a readable weight. For a user on kilograms "82,5" becomes 82.5
    // here and in weight alike; on pounds the two differ, and only the kilograms are sent.
    const auto kilograms = weight >= 0 ? lifts::typedWeightInKg(typed) : std::nullopt;
    // Zero passes for both weight and repetitions. Written as a negation, the first test also
    // catches NaN, for which every comparison with a number is false.
    if (!(weight > -1) || repetitions < 0 || !kilograms) {
        showBanner(S::current().messageGeneralError(), false);
        saving_ = false;
        refreshSaving();
        co_return;
    }
    dropFocusUnlessKeyboard(this);
    // The keys leave the button the save turns off for the next entry.
    if (save_->hasFocus())
        weight_->setFocus(Qt::OtherFocusReason);
    // Set before the first wait, so that a second press during the request finds it and returns.
    saving_ = true;
    refreshSaving();

    // From the wait on, the sheet may be gone. What is needed later is copied into locals now, so
    // the row can still get the new list after the sheet has closed.
    QPointer<LiftedWeightsSheet> self(this);
    const int exerciseId = exerciseId_;
    QPointer<LiftedWeightsRow> row = row_;
    int answer = -1;
    try {
        WordpressConnection client(backendBaseUrl());
        answer = co_await client.saveLiftedWeight(exerciseId, repetitions, *kilograms);
    } catch (const std::exception &e) {
        qWarning("Saving a lifted weight failed: %s", e.what());
        answer = -1;
    }
    // Only 0 and 1 count as saved; -1 from the catch above and any other number are failures. The
    // typed values stay in the fields, ready for another try.
    if (answer != 0 && answer != 1) {
        if (!self)
            co_return;
        self->showBanner(S::current().textLifterWeightSavedErrorSnack(), false);
        self->saving_ = false;
        self->refreshSaving();
        co_return;
    }
    // Done even when the sheet has closed, because the row behind it shows the log as well.
    const std::optional<Json> list = co_await reloadLog(exerciseId);
    // The row is tested after the wait, as it may have gone too. applyEntries itself ignores the
    // list if the row has moved on to another exercise.
    if (list && row)
        row->applyEntries(exerciseId, *list);
    if (!self)
        co_return;
    const S &s = S::current();
    self->showBanner(answer == 1 ? s.textLifterWeightSavedNotVerifiedSnack() : s.textLifterWeightSavedVerifiedSnack(),
                     true);
    self->weight_->clear();
    self->reps_->clear();
    // When the reload got no answer, the save still counts as done: the banner and the emptied
    // fields say so, while the former list stays on screen.
    if (list)
        self->setEntries(*list);
    self->saving_ = false;
    self->refreshSaving();
    // Answer 1 picks both the "not verified" banner and this dialog. It opens last, when the sheet
    // is already set for the next entry.
    if (answer == 1)
        showNewRecordDialog(self);
}

QCoro::Task<> LiftedWeightsSheet::deleteEntry(Json entry)
{
    const auto id = lifts::entryId(entry);
    const S &s = S::current();
    // An entry without a readable id cannot be named to the backend.
    if (!id) {
        showBanner(s.messageRecordDeletedError(), false);
        co_return;
    }
    // A deletion of this id is already running, possibly from another sheet, so no second question
    // is asked.
    if (deletingIds_->count(*id))
        co_return;
    QPointer<LiftedWeightsSheet> self(this);
    auto *dialog = new AppDialog(this, s.textDeleteLiftedWeightLabel());
    dialog->setObjectName(QStringLiteral("deleteLiftedWeightDialog"));
    dialog->addMessage(s.textDeleteLiftedWeightQuestion());
    const QList<QPushButton *> buttons = dialog->addButtonRow(
        {{s.buttonCancel(), "outlined", QDialog::Rejected}, {s.buttonConfirm(), nullptr, QDialog::Accepted}});
    buttons.at(0)->setObjectName(QStringLiteral("deleteLiftedWeightCancel"));
    buttons.at(1)->setObjectName(QStringLiteral("deleteLiftedWeightConfirm"));
    dialog->open();
    const int answer = co_await dialogClosed(dialog, this);
    // All three can change while the question is open: the sheet may be gone, the user may have
    // cancelled, or the same id may have been taken up elsewhere.
    if (!self || answer != QDialog::Accepted || deletingIds_->count(*id))
        co_return;

    // The set outlives the sheet: the row keeps it.
    const std::shared_ptr<std::set<qint64>> deleting = deletingIds_;
    const int exerciseId = exerciseId_;
    QPointer<LiftedWeightsRow> row = row_;
    // Inserted before the signal, because rebuildList looks into the set to choose between spinner
    // and button.
    deleting->insert(*id);
    // The signal comes back to this sheet through the connection made in the constructor; without
    // a row the list is rebuilt directly.
    if (row)
        Q_EMIT row->deletingChanged();
    else
        rebuildList();

    bool deleted = false;
    try {
        WordpressConnection client(backendBaseUrl());
        deleted = co_await client.deleteLiftedWeight(*id);
    } catch (const std::exception &e) {
        qWarning("Deleting a lifted weight failed: %s", e.what());
        deleted = false;
    }
    std::optional<Json> list;
    // After a failed deletion the log is unchanged, so list stays without a value and the shown
    // entries are kept.
    if (deleted) {
        list = co_await reloadLog(exerciseId);
        if (list && row)
            row->applyEntries(exerciseId, *list);
    }
    // Taken out only after the reload. Done earlier, a redraw during that wait would offer the
    // delete button again for an entry that is already deleted.
    deleting->erase(*id);
    if (self) {
        self->showBanner(deleted ? S::current().messageRecordDeletedSuccess() : S::current().messageRecordDeletedError(),
                         deleted);
        // Follows the erase, so the rebuild inside setEntries already sees the id as finished.
        if (list)
            self->setEntries(*list);
    }
    // Sent whatever the outcome and even when this sheet is gone: after a failure it brings the
    // delete button back, and a sheet opened meanwhile loses its spinner.
    if (row)
        Q_EMIT row->deletingChanged();
    else if (self)
        self->rebuildList();
}

QCoro::Task<> LiftedWeightsSheet::openOneRepMax()
{
    // navigator_ can be null by the time of the click; the button then does nothing.
    if (!navigator_)
        co_return;
    // The title is passed as a function, so the page can ask for the text again instead of keeping
    // one fixed string.
    auto *page = new PageScaffold([] { return S::current().utils1RMResumeLabel(); }, new Tools1rmSection);
    page->setObjectName(QStringLiteral("oneRepMaxPage"));
    co_await pushAboveSheet(this, navigator_, page);
}

LiftedWeightsSheet *openLiftedWeightsSheet(LiftedWeightsRow *row, int exerciseId, const Json &entries,
                                           std::shared_ptr<std::set<qint64>> deletingIds)
{
    auto *body = new LiftedWeightsSheet(exerciseId, entries, std::move(deletingIds), row, Navigator::of(row));
    // The title is left empty because it carries a count that changes; the label made below takes
    // its place.
    DraggableSheet *sheet = openTitledSheet(row, QString(), body, kSheetRadius, kSheetMaxWidth);
    if (!sheet)
        return nullptr;
    sheet->setObjectName(QStringLiteral("liftedWeightsLogOverlay"));
    // The title follows the number of entries shown.
    auto *panel = static_cast<TitledSheetPanel *>(sheet->panel());
    panel->titleText()->hide();
    auto *title = new SectionText({.pixelSize = 20, .bold = true, .color = [](const WidgetColors &c) { return c.primaryFixed; }},
                                  panel->titleBar());
    title->setObjectName(QStringLiteral("liftedWeightsSheetTitle"));
    // Set by hand once, since the list was first built in the constructor, before anything could
    // listen to titleChanged.
    title->setText(body->title());
    // Placed first in the bar with a stretch of 1, so it takes the spare width. The cast relies on
    // the title bar having a box layout.
    static_cast<QBoxLayout *>(panel->titleBar()->layout())->insertWidget(0, title, 1);
    QObject::connect(body, &LiftedWeightsSheet::titleChanged, title, &SectionText::setText);
    return body;
}

AppDialog *showNewRecordDialog(QWidget *context)
{
    const S &s = S::current();
    auto *dialog = new AppDialog(context, s.textLifterWeightNewRecordTitle());
    dialog->setObjectName(QStringLiteral("newRecordDialog"));
    dialog->addMessage(s.textLifterWeightNewRecordTextVerify(), true);
    dialog->addContent(widgetSocialNetworks());
    dialog->addWideButton(s.buttonClose())->setObjectName(QStringLiteral("newRecordClose"));
    // open() shows the dialog and returns without waiting for it to close, so the caller gets the
    // pointer while the dialog is still up.
    dialog->open();
    return dialog;
}

} // namespace trevalo
