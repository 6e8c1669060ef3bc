#include "page/activities/activity_popup_menu.h"

#include "controller/detached.h"
#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "generated/l10n.h"
#include "page/activities/activity_page.h"
#include "routes/navigator.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/app_dialog.h"
#include "widget/draggable_sheet.h"
#include "widget/loading_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QWidgetAction>

#include <algorithm>

namespace trevalo {

namespace {

struct ItemLook {
    QString label;
    QString icon;
};

ItemLook itemLook(int value)
{
    const S &s = S::current();
    switch (value) {
    case ActivityPopupMenu::Open:
        return {s.buttonOpen(), QStringLiteral("open_in_new")};
    case ActivityPopupMenu::Copy:
        return {s.buttonCopy(), QStringLiteral("content_copy")};
    default:
        return {s.buttonRemove(), QStringLiteral("delete")};
    }
}

// One menu row: the icon, an 8-pixel gap and the label, 48 high.
QWidget *itemRow(const ItemLook &look, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("activityMenuRow"));
    row->setFixedHeight(48);
    row->setAttribute(Qt::WA_Hover);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 0, 16, 0);
    layout->setSpacing(8);
    auto *icon = new QLabel(row);
    icon->setPixmap(themedIcon(look.icon).pixmap(24, 24));
    auto *label = new QLabel(look.label, row);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(icon);
    layout->addWidget(label, 1);
    return row;
}

template <typename T>
T *ancestorOf(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *found = qobject_cast<T *>(w))
            return found;
    }
    return nullptr;
}

// What an action works with, taken when it starts: the menu, its sheet or
// its editor may be gone by the time a reply comes.
struct ActionState {
    QPointer<QWidget> context;
    QPointer<ActivityPopupMenu> menu;
    // What closes after a copy or a removal: the sheet that shows the menu,
    // or the editor that shows it.
    QPointer<DraggableSheet> sheet;
    QPointer<ActivityPage> editor;
    // The window the calendar lives in; its reload runs only while it does.
    QPointer<QWidget> window;
    Actividad actividad;
    bool fromActivityPage = false;
    std::function<void()> onReload;

    void reload() const
    {
        if (window && onReload)
            onReload();
    }
    QWidget *host(QWidget *fallback) const { return context ? context.data() : fallback; }
};

// After a copy or a removal, whatever its outcome: the menu's own editor
// (its route ends with true, so the detail sheet under it closes itself),
// or the menu's own sheet; never anything else.
void closeDown(const ActionState &state)
{
    if (state.fromActivityPage) {
        if (!state.editor)
            return;
        Navigator *navigator = Navigator::of(state.editor);
        if (navigator && navigator->currentPage() == state.editor)
            navigator->pop(QVariant(true));
        return;
    }
    if (state.sheet)
        state.sheet->dismiss();
}

QCoro::Task<void> openActivity(ActionState state)
{
    Navigator *navigator = state.context ? Navigator::of(state.context) : nullptr;
    if (!navigator)
        co_return;
    auto *page = new ActivityPage(state.actividad);
    if (state.menu)
        QObject::connect(page, &ActivityPage::saved, state.menu.data(), &ActivityPopupMenu::saved);
    // The sheet waits hidden under the editor.
    if (state.sheet)
        state.sheet->hide();
    QCoro::Task<QVariant> pushed = navigator->push(page);
    const QVariant result = co_await std::move(pushed);
    if (state.sheet) {
        if (result.toBool()) {
            state.sheet->dismiss();
        } else {
            state.sheet->show();
            state.sheet->raise();
            state.sheet->setFocus(Qt::PopupFocusReason);
        }
    }
    state.reload();
}

// A new inactive activity with the same values, without sign-ups.
Actividad copyOf(const Actividad &source)
{
    Actividad copy;
    copy.idActividad = 0;
    copy.activo = 0;
    copy.nombreActividad = source.nombreActividad;
    copy.descripcion = source.descripcion;
    copy.ubicacion = source.ubicacion;
    copy.fecha = source.fecha;
    copy.horaInicio = source.horaInicio;
    copy.horaFin = source.horaFin;
    copy.aforo = source.aforo;
    copy.antelacion = source.antelacion;
    return copy;
}

QCoro::Task<void> copyActivity(ActionState state)
{
    const S &s = S::current();
    QPointer<ConfirmDialog> question =
        new ConfirmDialog(state.context, s.dialogCopyRecordTitle(s.activitiesSectionLabelSingular()),
                          s.activityCopyMessage(), s.buttonCopy());
    question->setObjectName(QStringLiteral("copyActivityDialog"));
    QCoro::Task<bool> asking = question->ask();
    if (!co_await std::move(asking))
        co_return;
    {
        LoadingDialogGuard progress = loadingDialog(state.host(question));
        try {
            QCoro::Task<bool> saving = saveActivity(copyOf(state.actividad), true);
            co_await std::move(saving);
        } catch (const std::exception &e) {
            qWarning("Copying an activity failed: %s", e.what());
        }
        progress.close();
    }
    if (question)
        question->done(QDialog::Accepted);
    closeDown(state);
    state.reload();
}

QCoro::Task<void> removeActivity(ActionState state)
{
    const S &s = S::current();
    QPointer<ConfirmDialog> question =
        new ConfirmDialog(state.context, s.dialogRecordDeleteTitle(s.activitiesSectionLabelSingular()),
                          s.dialogRecordDeleteContent(), s.buttonConfirm(), true);
    question->setObjectName(QStringLiteral("removeActivityDialog"));
    QCoro::Task<bool> asking = question->ask();
    if (!co_await std::move(asking))
        co_return;
    {
        LoadingDialogGuard progress = loadingDialog(state.host(question));
        try {
            QCoro::Task<bool> removing = deleteActivityDB(state.actividad);
            co_await std::move(removing);
        } catch (const std::exception &e) {
            qWarning("Removing an activity failed: %s", e.what());
        }
        progress.close();
    }
    if (question)
        question->done(QDialog::Accepted);
    closeDown(state);
    state.reload();
}

} // namespace

ActivityPopupMenu::ActivityPopupMenu(QWidget *context, Actividad actividad, bool fromActivityPage,
                                     std::function<void()> onReload, QWidget *parent)
    : QToolButton(parent), context_(context), actividad_(std::move(actividad)), fromActivityPage_(fromActivityPage),
      onReload_(std::move(onReload)), menu_(new QMenu(this))
{
    setObjectName(QStringLiteral("activityPopupMenu"));
    setAutoRaise(true);
    setIconSize(QSize(24, 24));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("More"));
    if (fromActivityPage_)
        setIcon(themedIcon(QStringLiteral("more_vert")));
    else
        setIcon(themedIcon(QStringLiteral("more_vert"), [] { return currentTheme().scheme.secondary; }));

    menu_->setObjectName(QStringLiteral("activityMenu"));
    menu_->setStyleSheet(
        QStringLiteral("QWidget#activityMenuRow:hover { background: palette(midlight); border-radius: 4px; }"));
    connect(menu_, &QMenu::aboutToShow, this, &ActivityPopupMenu::buildItems);
    connect(menu_, &QMenu::triggered, this, [this](QAction *action) { select(action->data().toInt()); });
    connect(this, &QToolButton::clicked, this, &ActivityPopupMenu::openMenu);
}

ActivityPopupMenu::~ActivityPopupMenu() = default;

bool ActivityPopupMenu::mayManage(const Actividad &actividad)
{
    const QString me = globalCurrentUser.userUsername.value_or(QString());
    return !me.isEmpty() && me == actividad.authorUsername && globalCurrentUser.isTrainer();
}

std::vector<int> ActivityPopupMenu::itemValues() const
{
    std::vector<int> values;
    if (!fromActivityPage_)
        values.push_back(Open);
    if (mayManage(actividad_)) {
        values.push_back(Copy);
        values.push_back(Remove);
    }
    return values;
}

void ActivityPopupMenu::openMenu()
{
    if (menu_->isVisible())
        return;
    menu_->popup(mapToGlobal(QPoint(0, height())));
}

void ActivityPopupMenu::buildItems()
{
    menu_->clear();
    for (const int value : itemValues()) {
        const ItemLook look = itemLook(value);
        auto *action = new QWidgetAction(menu_);
        action->setText(look.label);
        action->setData(value);
        action->setDefaultWidget(itemRow(look, menu_));
        menu_->addAction(action);
    }
}

void ActivityPopupMenu::select(int value)
{
    if (!context_)
        return;
    const std::vector<int> offered = itemValues();
    if (std::find(offered.begin(), offered.end(), value) == offered.end())
        return;
    ActionState state;
    state.context = context_;
    state.menu = this;
    state.sheet = ancestorOf<DraggableSheet>(this);
    if (!state.sheet)
        state.sheet = ancestorOf<DraggableSheet>(context_);
    state.editor = ancestorOf<ActivityPage>(this);
    if (!state.editor)
        state.editor = ancestorOf<ActivityPage>(context_);
    state.window = context_->window();
    state.actividad = actividad_;
    state.fromActivityPage = fromActivityPage_;
    state.onReload = onReload_;
    switch (value) {
    case Open:
        startDetached(openActivity(std::move(state)), "Opening an activity");
        break;
    case Copy:
        startDetached(copyActivity(std::move(state)), "Copying an activity");
        break;
    case Remove:
        startDetached(removeActivity(std::move(state)), "Removing an activity");
        break;
    default:
        break;
    }
}

} // namespace trevalo
