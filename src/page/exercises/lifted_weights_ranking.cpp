/*
 * Shows how users rank by the weight they lifted in one exercise, as the body of a sheet with two
 * tabs. openRankingSheet creates the body, whose constructor puts up a spinner page and starts
 * load(). That coroutine waits for the backend, then adds either an error page or the tabs to the
 * stack and switches to it. rankingTab turns one JSON list into cards; a card's picture loads on
 * its own, and a tap leads to openUserProfile. The ranking and picture loads run detached, so both
 * hold a QPointer to their widget and test it after the wait before touching a member.
 */
#include "page/exercises/lifted_weights_ranking.h"

#include "api/wordpress_connection.h"
#include "controller/app_config.h"
#include "controller/detached.h"
#include "controller/formatting.h"
#include "generated/l10n.h"
#include "model/json_read.h"
#include "model/user.h"
#include "page/exercises/lifted_weights_row.h"
#include "page/exercises/lifted_weights_sheet.h"
#include "routes/app_routes.h"
#include "routes/navigator.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/avatar_widget.h"
#include "widget/kit/circular_progress.h"
#include "widget/kit/display_support.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/kit/network_image_loader.h"
#include "widget/kit/scroll_wheel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace trevalo {

namespace {

constexpr qreal kSheetRadius = 20;
constexpr qreal kSheetMaxWidth = 640;

// A missing key, a value that is no text and an entry that is no object all give an empty string,
// so a malformed entry leads to blank text here instead of a type error from get().
QString textAt(const Json &entry, const char *key)
{
    const Json *value = entry.is_object() ? jsonread::field(entry, key) : nullptr;
    return value && value->is_string() ? QString::fromStdString(value->get<std::string>()) : QString();
}

SchemeText *plainText(const QString &text, int size, bool bold, QWidget *parent)
{
    return new SchemeText(text, {.pixelSize = size, .bold = bold, .color = [](const WidgetColors &c) { return c.onSurface; }},
                          parent);
}

// A ranking card that reports a tap (press and release on it).
class RankingCard : public QFrame {
public:
    RankingCard(std::function<void()> tapped, QWidget *parent) : QFrame(parent), tapped_(std::move(tapped))
    {
        setProperty(style::kCard, true);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Only a left press arms the card. Accepting the press makes this widget the receiver of
        // the matching release, wherever the pointer is by then.
        pressed_ = event->button() == Qt::LeftButton;
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release must land inside the card, so dragging off it cancels: pressed at (10, 10)
        // and released at (10, -5) is no tap.
        const bool tap = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
        pressed_ = false;
        event->accept();
        // The handler runs last, after pressed_ is reset, and no member is touched once it
        // returns.
        if (tap && tapped_)
            tapped_();
    }

private:
    std::function<void()> tapped_;
    bool pressed_ = false;
};

} // namespace

RankingAvatar::RankingAvatar(QString url, QWidget *parent) : QWidget(parent)
{
    setFixedSize(48, 48);
    // Without a fetchable address no request starts; picture_ stays null and paintEvent keeps
    // drawing the missing-user picture.
    if (NetworkImageLoader::isFetchable(url))
        startDetached(fetch(std::move(url)), "Loading a ranking picture");
}

QCoro::Task<> RankingAvatar::fetch(QString url)
{
    // The sheet can be closed while the picture loads. The guard is taken before the wait, because
    // afterwards the members may be used only if the widget still lives.
    QPointer<RankingAvatar> self(this);
    QImage image = co_await NetworkImageLoader::shared().load(std::move(url));
    if (!self)
        co_return;
    // A null image changes nothing on screen, since paintEvent tests isNull() and falls back to
    // the missing-user picture.
    picture_ = std::move(image);
    update();
}

void RankingAvatar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    QPainterPath circle;
    circle.addEllipse(box);
    if (!picture_.isNull()) {
        p.setClipPath(circle);
        p.drawImage(box, picture_, coverSourceRect(picture_.size(), box.size()));
        return;
    }
    paintMissingUser(p, box, devicePixelRatioF());
}

QWidget *rankingTab(const Json &list, Navigator *navigator, QWidget *parent)
{
    auto *tab = new QWidget(parent);
    auto *column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(8);
    // A value that is no array is treated like an empty list and gives a tab with just the empty
    // text.
    if (!list.is_array() || list.empty()) {
        auto *empty = new QLabel(S::current().textLifterWeightRankingEmpty(), tab);
        empty->setObjectName(QStringLiteral("rankingEmpty"));
        empty->setTextFormat(Qt::PlainText);
        empty->setAlignment(Qt::AlignCenter);
        column->addWidget(empty);
        column->addStretch(1);
        return tab;
    }
    // A tap may come long after the tab was built, so the cards hold the navigator through a
    // guarded pointer. The tab itself can be captured bare: it owns the cards and outlives them.
    QPointer<Navigator> nav(navigator);
    int position = 0;
    for (const Json &entry : list) {
        // Raised before use, so the text counts from 1 while the object name counts from 0: the
        // first card reads "1) name" and is called rankingCard0.
        ++position;
        const QString username = textAt(entry, "username");
        auto *card = new RankingCard(
            [nav, username, tab] { startDetached(openUserProfile(tab, nav, username), "Opening a profile"); }, tab);
        card->setObjectName(QStringLiteral("rankingCard%1").arg(position - 1));
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(12);
        row->addWidget(new RankingAvatar(textAt(entry, "avatar_url"), card));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto *name =
            plainText(isolated(QString::number(position)) + QStringLiteral(") ") + isolated(username), 16, true, card);
        name->setObjectName(QStringLiteral("rankingName"));
        texts->addWidget(name);
        auto *weightLine = new QHBoxLayout;
        weightLine->setSpacing(6);
        weightLine->addWidget(new IconView(themedIcon(QStringLiteral("fitness_center")), 18, card));
        auto *weight = plainText(lifts::weightText(entry) + QStringLiteral(" (x") + lifts::repetitionsText(entry) + u')',
                                 14, false, card);
        weight->setObjectName(QStringLiteral("rankingWeight"));
        weightLine->addWidget(weight);
        weightLine->addStretch(1);
        texts->addLayout(weightLine);
        auto *dateLine = new QHBoxLayout;
        dateLine->setSpacing(6);
        dateLine->addWidget(new IconView(themedIcon(QStringLiteral("calendar")), 16, card));
        dateLine->addWidget(plainText(lifts::dateText(entry), 13, false, card));
        dateLine->addStretch(1);
        texts->addLayout(dateLine);
        row->addLayout(texts, 1);
        column->addWidget(card);
    }
    // Takes the spare height, so that a short list keeps its cards together at the top.
    column->addStretch(1);
    return tab;
}

LiftedWeightsRankingSheet::LiftedWeightsRankingSheet(int exerciseId, Navigator *navigator, QWidget *parent)
    : QWidget(parent), exerciseId_(exerciseId), navigator_(navigator)
{
    setObjectName(QStringLiteral("liftedWeightsRankingSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    column->addWidget(stack_);

    auto *loading = new QWidget(stack_);
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new CircularProgress(loading, 36), 0, Qt::AlignCenter);
    // The first page added to a QStackedWidget becomes the current one, so the spinner shows
    // without a call to setCurrentWidget.
    stack_->addWidget(loading);
    // Comes last because a QCoro task runs at once up to its first wait, and load() relies on
    // stack_ being there.
    startDetached(load(), "Loading the ranking");
}

QCoro::Task<> LiftedWeightsRankingSheet::load()
{
    QPointer<LiftedWeightsRankingSheet> self(this);
    const int exerciseId = exerciseId_;
    // Stays empty only when the request throws. That separates a failure, which gets the error
    // page, from a ranking without entries, which gets tabs with the empty text.
    std::optional<TopLiftedWeights> top;
    try {
        WordpressConnection client(backendBaseUrl());
        top = co_await client.getTopLiftedWeights(exerciseId);
    } catch (const std::exception &e) {
        qWarning("Loading the ranking failed: %s", e.what());
    }
    if (!self)
        co_return;
    const S &s = S::current();
    if (!top) {
        auto *error = new QWidget(stack_);
        error->setObjectName(QStringLiteral("rankingError"));
        auto *layout = new QVBoxLayout(error);
        layout->setSpacing(12);
        layout->addWidget(new IconView(themedIcon(QStringLiteral("error_outline"), [] { return currentTheme().errorText; }),
                                       48, error),
                          0, Qt::AlignHCenter);
        auto *text = new QLabel(s.textLifterWeightRankingError(), error);
        text->setTextFormat(Qt::PlainText);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        layout->addWidget(text);
        auto *close = new QPushButton(s.buttonClose(), error);
        close->setObjectName(QStringLiteral("rankingClose"));
        // The body does not know the sheet around it. It only raises closeRequested, which
        // openRankingSheet ties to the sheet's dismiss().
        connect(close, &QPushButton::clicked, this, &LiftedWeightsRankingSheet::closeRequested);
        layout->addWidget(close, 0, Qt::AlignHCenter);
        stack_->addWidget(error);
        stack_->setCurrentWidget(error);
        shows_ = Shows::Error;
        co_return;
    }
    tabs_ = new QTabWidget(stack_);
    tabs_->setObjectName(QStringLiteral("rankingTabs"));
    tabs_->setDocumentMode(true);
    leaveWheelToPage(tabs_->tabBar());
    // The tabs are made without a parent; addTab hands them over to the tab widget.
    tabs_->addTab(rankingTab(top->men, navigator_), themedIcon(QStringLiteral("male")), s.dropdownUserSexMan());
    tabs_->addTab(rankingTab(top->women, navigator_), themedIcon(QStringLiteral("female")), s.dropdownUserSexWoman());
    tabs_->setCurrentIndex(0);
    stack_->addWidget(tabs_);
    stack_->setCurrentWidget(tabs_);
    shows_ = Shows::Lists;
}

LiftedWeightsRankingSheet *openRankingSheet(LiftedWeightsRow *row, int exerciseId)
{
    // The request for the ranking is already on its way when this constructor returns, before the
    // sheet around the body exists.
    auto *body = new LiftedWeightsRankingSheet(exerciseId, Navigator::of(row));
    DraggableSheet *sheet =
        openTitledSheet(row, &S::textLifterWeightRankingTitle, body, kSheetRadius, kSheetMaxWidth);
    if (!sheet)
        return nullptr;
    sheet->setObjectName(QStringLiteral("liftedWeightsRankingOverlay"));
    QObject::connect(body, &LiftedWeightsRankingSheet::closeRequested, sheet, &DraggableSheet::dismiss);
    return body;
}

// The user name is taken by value, so the coroutine has its own copy and does not depend on the
// card that was tapped.
QCoro::Task<> openUserProfile(QWidget *inSheet, Navigator *navigator, QString username)
{
    User user;
    user.userUsername = std::move(username);
    co_await pushNamedAboveSheet(inSheet, navigator, QStringLiteral("/profile"), QVariant::fromValue(user));
}

} // namespace trevalo
