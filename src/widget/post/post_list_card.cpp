/*
 * Builds one post as a card and turns clicks on it into navigation. The constructor reads the post
 * once and stacks header, title row, optional strip, optional description and dates, so a changed
 * post needs a new card. Mouse presses go first to the inner controls, and what they leave
 * unaccepted reaches the card, whose release handler calls openPost, as its keyboard handler does.
 * The page is pushed by a coroutine that doesn't depend on the card staying alive. The header's
 * menu gets the same update callback as that push. Avatars start their own fetch when first shown.
 */
#include "widget/post/post_list_card.h"

#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "generated/l10n.h"
#include "model/check.h"
#include "model/diet.h"
#include "model/training.h"
#include "routes/navigator.h"
#include "routes/page_opener.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/cached_picture.h"
#include "widget/kit/custom_image_widget.h"
#include "widget/kit/display_support.h"
#include "widget/kit/elided_label.h"
#include "widget/kit/expandable_text.h"
#include "widget/kit/keyboard_tap.h"
#include "widget/kit/network_image_loader.h"
#include "widget/kit/photo_viewer.h"
#include "widget/kit/reading_margins.h"
#include "widget/post/nutrition_widgets.h"
#include "widget/post/post_content_strips.h"
#include "widget/post/post_popup_menu.h"
#include "styles/focus_visibility.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace trevalo {

namespace {

constexpr int kHeaderIcon = 22;
constexpr int kKindIcon = 32;
// Shared by the card's keyboard handling, the header band and the thumbnail, so that their corners
// match.
constexpr qreal kRadius = 8;

// An absent value and an empty one look the same to the card, so comparing two absent names
// through this finds them equal.
QString textOf(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

// Handed to SchemeText as a function rather than a colour, so the choice stays tied to a role of
// whatever scheme it is given.
QColor onHeader(const WidgetColors &c)
{
    return c.primaryFixed;
}

QColor muted(const WidgetColors &c)
{
    return colorWithOpacity(c.onSurface, 0.6);
}

// The header's band in the primary colour, its top corners rounded with the card's.
class CardHeader : public QWidget {
public:
    explicit CardHeader(QWidget *parent) : QWidget(parent) { setProperty(kPrimaryBar, true); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The card's column keeps a margin of 1 pixel, so the band starts one pixel inside the
        // card; a radius of 8 - 1 = 7 keeps its curve parallel to the card's own. The lower
        // corners stay square against the body.
        p.fillPath(roundedRectPath(rect(), kRadius - 1, kRadius - 1, 0, 0), WidgetColors::current().primary);
    }
};

// Bold text wrapped to at most two lines, the last cut with an ellipsis.
class TitleLines : public QWidget {
public:
    TitleLines(QString text, QWidget *parent) : QWidget(parent), text_(std::move(text))
    {
        setProperty(style::kRole, "titleMedium");
        // The full text, so that a screen reader also gets the words that the ellipsis cuts off.
        setAccessibleName(text_);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // The height follows from the width the layout grants; this agrees with hasHeightForWidth
        // below.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    const QString &text() const { return text_; }
    // Returns the lines joined by newlines. Both the height and the painting go through here, so
    // they break the text at the same places. The width is raised to at least 1, as it may be zero
    // before the layout has run.
    QString shown(int width) const { return elideToLines(text_, font(), std::max(1, width), kMaxLines); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Newlines separate lines, so none means one line and one means two; with a line spacing
        // of 20 the heights are 20 and 40.
        const int lines = std::max<int>(1, int(shown(width).count(u'\n')) + 1);
        return lines * fontMetrics().lineSpacing();
    }
    // The hint supposes a width of 200; the real height comes from heightForWidth once the width
    // is known. The minimum is a single line and narrow, so that a tight row can still shrink the
    // title.
    QSize sizeHint() const override { return {200, heightForWidth(200)}; }
    QSize minimumSizeHint() const override { return {20, fontMetrics().lineSpacing()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        int y = 0;
        for (const QString &line : shown(width()).split(u'\n')) {
            p.drawText(QRect(0, y, width(), fontMetrics().lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += fontMetrics().lineSpacing();
        }
    }

private:
    static constexpr int kMaxLines = 2;
    QString text_;
};

// The featured picture's thumbnail; takes its own clicks.
class CardThumbnail : public QWidget {
public:
    CardThumbnail(const QString &url, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), onTap_(std::move(onTap))
    {
        // With a fixed size, rect() is already right in the constructor, before any layout has
        // run, and the image below can be placed by it.
        setFixedSize(PostCard::kThumbnailSize);
        setCursor(Qt::PointingHandCursor);
        QWidget *image = customImageWidget(url, kRadius, this);
        image->setGeometry(rect());
        // The keyboard runs the same callback as a click.
        makeKeyboardTappable(this, [this] {
            if (onTap_)
                onTap_();
        }, kRadius);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Only the left button arms the click, but a press of any button is accepted: left
        // unaccepted it would go on to the card, which would open the post instead of the picture.
        pressed_ = event->button() == Qt::LeftButton;
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        // The tap counts only when the pointer is still over the thumbnail, so dragging off before
        // letting go cancels it.
        if (pressed_ && rect().contains(event->position().toPoint()) && onTap_)
            onTap_();
        pressed_ = false;
    }

private:
    std::function<void()> onTap_;
    bool pressed_ = false;
};

QWidget *headerIcon(const QString &name, const QString &objectName, QWidget *parent)
{
    auto *icon = new IconView(themedIcon(name, [] { return onHeader(WidgetColors::current()); }), kHeaderIcon, parent);
    icon->setObjectName(objectName);
    return icon;
}

// Opens the page and runs onUpdate once it is closed; the card may be gone
// by then.
QCoro::Task<> pushPostPage(QPointer<Navigator> navigator, QWidget *page, std::function<void()> onUpdate)
{
    try {
        // A QCoro task runs at once up to its first suspension, so the navigator that openPost has
        // just checked is still there. The parameters are taken by value and live in the
        // coroutine's frame, not in the card.
        QCoro::Task<QVariant> pushed = navigator->push(page);
        co_await std::move(pushed);
        // Reached when the page has closed normally; a push that throws skips the callback.
        if (onUpdate)
            onUpdate();
    } catch (...) {
        // Nothing may escape a task that nobody awaits.
    }
}

} // namespace

CardAvatar::CardAvatar(QString url, QWidget *parent) : QWidget(parent), url_(std::move(url))
{
    setFixedSize(kDiameter, kDiameter);
    // Mouse events pass through to the header and on to the card, so a click on a face opens the
    // post like a click beside it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Waiting for the first show spares the network the pictures of cards that are never displayed.
void CardAvatar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // An address that can't be fetched never starts anything, so fetchFinished isn't emitted for
    // it and the plain circle stays.
    if (started_ || !NetworkImageLoader::isFetchable(url_))
        return;
    // Set before the fetch and never cleared, so hiding and showing the card again starts no
    // second request, and a failed one isn't repeated.
    started_ = true;
    fetch();
}

QCoro::Task<> CardAvatar::fetch()
{
    // The avatar may be deleted while the load is under way; after the co_await no member may be
    // touched until this pointer has been checked.
    QPointer<CardAvatar> self(this);
    // A copy in the coroutine's frame, which stays valid during the load even if the avatar goes.
    const QString url = url_;
    QImage image;
    try {
        image = co_await NetworkImageLoader::shared().load(url, NetworkImageLoader::Caching::None);
    } catch (...) {
        // A plain circle stays.
    }
    if (!self)
        co_return;
    // After a failed load the image is null, so the signal below says that the attempt is over,
    // not that a picture is there.
    picture_ = std::move(image);
    update();
    Q_EMIT fetchFinished();
}

void CardAvatar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF box = rect();
    QPainterPath circle;
    circle.addEllipse(box);
    // Drawn under the picture too, so the circle shows while the picture loads and through any
    // transparent parts of it.
    p.fillPath(circle, colorWithOpacity(WidgetColors::current().primaryFixed, 0.3));
    if (!picture_.isNull()) {
        // The clip rounds the picture; it is set after the fill, which needs none.
        p.setClipPath(circle);
        p.drawImage(box, picture_, coverSourceRect(picture_.size(), box.size()));
    }
}

PostCard::PostCard(std::shared_ptr<const Post> post, std::function<void()> onUpdate, QWidget *parent)
    : QFrame(parent), post_(std::move(post)), onUpdate_(std::move(onUpdate))
{
    setObjectName(QStringLiteral("postCard"));
    setProperty(style::kCard, true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(textOf(post_->postTitle));
    makeKeyboardTappable(this, [this] { openPost(); }, kRadius);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    column->addWidget(buildHeader());

    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 8, 12, 4);
    body->setSpacing(8);
    body->addWidget(buildTitleRow());
    // Null means that the post has nothing to show here; adding no widget also avoids an empty gap
    // in the column.
    if (QWidget *strip = buildStrip())
        body->addWidget(strip);
    if (const QString description = textOf(post_->description); !description.isEmpty())
        body->addWidget(new ExpandableText(description, this));
    column->addLayout(body);
    // Spare height falls between the content and the dates.
    column->addStretch(1);
    // Added to the outer column after the stretch, so the dates stay at the bottom edge when a
    // card is made taller than its content. The row brings its own side margins, as it lies
    // outside the body.
    column->addWidget(buildDates());
}

// Shows whose post it is. A check shows its author alone, and a plan written for oneself shows one
// picture. With author "ann" and recipient "bob" the row reads ann, arrow, bob, followed by the
// name bob.
QWidget *PostCard::buildHeader()
{
    const Post &post = *post_;
    auto *header = new CardHeader(this);
    header->setObjectName(QStringLiteral("postCardHeader"));
    auto *row = new QHBoxLayout(header);
    setReadingMargins(row, 8, 6, 0, 6);
    row->setSpacing(6);

    const QString author = textOf(post.authorName);
    const QString recipient = textOf(post.userRecipientName);
    const bool isCheck = post.kind() == PostKind::Check;
    // Captures by reference, which is fine only because it is called within this method and not
    // kept.
    auto avatar = [&](const std::optional<QString> &url, const QString &name) {
        auto *a = new CardAvatar(textOf(url), header);
        a->setObjectName(name);
        row->addWidget(a);
    };
    if (isCheck) {
        avatar(post.authorAvatar, QStringLiteral("authorAvatar"));
    } else if (author == recipient) {
        avatar(post.userRecipientAvatar, QStringLiteral("recipientAvatar"));
    } else {
        avatar(post.authorAvatar, QStringLiteral("authorAvatar"));
        row->addWidget(headerIcon(QStringLiteral("arrow_forward"), QStringLiteral("recipientArrow"), header));
        // A recipient without a picture gets a question mark here; in the other cases a missing
        // address leaves the avatar's plain circle.
        if (textOf(post.userRecipientAvatar).isEmpty())
            row->addWidget(headerIcon(QStringLiteral("question_mark"), QStringLiteral("recipientUnknown"), header));
        else
            avatar(post.userRecipientAvatar, QStringLiteral("recipientAvatar"));
    }

    auto *name = new SchemeText(isCheck ? author : recipient, {.pixelSize = 16, .bold = true, .color = onHeader}, header);
    name->setObjectName(QStringLiteral("postCardName"));
    // The name's own width is ignored, so a long name can't widen the card; it takes what the
    // pictures and the menu leave.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->addWidget(name, 1);

    // The user's current plans are kept as text, so the id is compared as text. A post without an
    // id reads "0" while an absent plan reads as empty, so these two don't match.
    const QString id = QString::number(post.postId.value_or(0));
    if (id == textOf(globalCurrentUser.userCurrentTraining) || id == textOf(globalCurrentUser.userCurrentDiet))
        row->addWidget(headerIcon(QStringLiteral("push_pin_filled"), QStringLiteral("pinMark"), header));

    row->addWidget(new PostPopupMenu(this, post_, false, onUpdate_, header));
    return header;
}

QWidget *PostCard::buildTitleRow()
{
    const Post &post = *post_;
    auto *titleRow = new QWidget(this);
    titleRow->setObjectName(QStringLiteral("postCardTitleRow"));
    auto *row = new QHBoxLayout(titleRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    QString kindAsset;
    // There is no default, so a compiler can warn when a new kind is added without an icon. An
    // exercise shares the icon of a check.
    switch (post.kind()) {
    case PostKind::Training:
        kindAsset = QStringLiteral(":/assets/fitness/training.svg");
        break;
    case PostKind::Diet:
        kindAsset = QStringLiteral(":/assets/fitness/food.svg");
        break;
    case PostKind::Check:
    case PostKind::Exercise:
        kindAsset = QStringLiteral(":/assets/fitness/check.svg");
        break;
    }
    auto *kind = new TintedSvgIcon(kindAsset, QSizeF(kKindIcon, kKindIcon),
                                   [](const WidgetColors &c) { return c.onSurface; }, titleRow);
    kind->setObjectName(QStringLiteral("postKindIcon"));
    row->addWidget(kind, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // This stretch and the one after the summary centre the two texts against the icon and the
    // thumbnail.
    texts->addStretch(1);
    auto *title = new TitleLines(textOf(post.postTitle), titleRow);
    title->setObjectName(QStringLiteral("postCardTitle"));
    texts->addWidget(title);
    auto *summary = new ElidedLabel(getPostSpecificInfo(post), titleRow);
    summary->setObjectName(QStringLiteral("postCardSummary"));
    texts->addWidget(summary);
    texts->addStretch(1);
    row->addLayout(texts, 1);

    const QString image = textOf(post.postImageUrl);
    // The same conditions as in openFeaturedImage, so a thumbnail is offered only where a tap can
    // open something.
    if (post.kind() != PostKind::Check && !image.isEmpty()) {
        QPointer<PostCard> self(this);
        auto *thumbnail = new CardThumbnail(image, [self] {
            if (self)
                self->openFeaturedImage();
        }, titleRow);
        thumbnail->setObjectName(QStringLiteral("postThumbnail"));
        thumbnail->setAccessibleName(textOf(post.postTitle));
        row->addWidget(thumbnail, 0, Qt::AlignVCenter);
    }
    return titleRow;
}

// Returns null when there is nothing to show, before any widget is made. The casts rely on kind()
// naming the post's real class; a new subclass must report a kind of its own.
QWidget *PostCard::buildStrip()
{
    switch (post_->kind()) {
    case PostKind::Training: {
        const auto &training = static_cast<const Training &>(*post_);
        if (training.trainingDays().empty())
            return nullptr;
        const bool isMine = textOf(training.userRecipientName) == textOf(globalCurrentUser.userUsername);
        auto *days = new TrainingDayContainer(training.trainingDays(), isMine, this);
        days->setTrainingTitle(textOf(training.postTitle));
        return days;
    }
    case PostKind::Diet: {
        const auto &diet = static_cast<const Diet &>(*post_);
        if (diet.dietMeals().empty())
            return nullptr;
        auto *strip = new QWidget(this);
        strip->setObjectName(QStringLiteral("dietStrip"));
        auto *column = new QVBoxLayout(strip);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(totalNutritionsDiet(strip, diet.dietMeals(), {.compact = true}));
        column->addWidget(new DietMealContainer(diet.dietMeals(), strip));
        return strip;
    }
    case PostKind::Check: {
        QStringList photos;
        // Blank addresses are dropped before the check for emptiness, so a check with only blank
        // ones gets no strip, and one blank beside one real address gives a single photo.
        for (const QString &url : static_cast<const Check &>(*post_).checkPhotos()) {
            if (!url.isEmpty())
                photos.append(url);
        }
        if (photos.isEmpty())
            return nullptr;
        return new CheckImageContainer(photos, this);
    }
    case PostKind::Exercise:
        break;
    }
    return nullptr;
}

QWidget *PostCard::buildDates()
{
    auto *dates = new QWidget(this);
    dates->setObjectName(QStringLiteral("postCardDates"));
    auto *row = new QHBoxLayout(dates);
    row->setContentsMargins(12, 4, 12, 8);
    row->setSpacing(8);
    const QString created = textOf(post_->createdDate);
    const QString modified = textOf(post_->modifiedDate);
    auto *createdText = new SchemeText(isolated(formatDate(created)), {.pixelSize = 12, .color = muted}, dates);
    createdText->setObjectName(QStringLiteral("createdDate"));
    row->addWidget(createdText);
    // Compares the stored texts, not the formatted ones, so a difference counts even where both
    // would be formatted alike. Two absent dates are equal and give no edited text.
    if (created != modified) {
        auto *edited = new SchemeText(S::current().textEdited() + QStringLiteral(": ") + isolated(formatDate(modified)),
                                      {.pixelSize = 12, .alignment = Qt::AlignRight, .color = muted}, dates);
        edited->setObjectName(QStringLiteral("editedDate"));
        // The edited text yields its width in a narrow card, so the creation date keeps its full
        // size.
        edited->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        row->addWidget(edited, 1);
    } else {
        row->addStretch(1);
    }
    return dates;
}

void PostCard::openPost()
{
    // The navigator is looked up before the page is made, since without one nobody would take the
    // page over.
    QPointer<Navigator> navigator = Navigator::of(this);
    if (!navigator)
        return;
    QWidget *page = pages::postPage(*post_);
    if (!page)
        return;
    // The task is dropped on purpose: the coroutine goes on without it, holding its own copy of
    // the callback, and catches its own exceptions.
    pushPostPage(navigator, page, onUpdate_);
}

DraggableSheet *PostCard::openFeaturedImage()
{
    // Tests the address and kind again, as this method is public and can be called on a card
    // without a thumbnail.
    const QString url = textOf(post_->postImageUrl);
    if (url.isEmpty() || post_->kind() == PostKind::Check)
        return nullptr;
    auto *picture = new CachedPicture(url, CachedPicture::Fit::Contain, QStringLiteral("error_outline"));
    picture->setObjectName(QStringLiteral("featuredImage"));
    auto *panel = new ViewerSheetPanel(textOf(post_->postTitle), picture);
    panel->setObjectName(QStringLiteral("featuredImageSheet"));
    return openViewerSheet(this, panel);
}

void PostCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        // The base class leaves the event unaccepted, so other buttons go on to the parent widget.
        QFrame::mousePressEvent(event);
        return;
    }
    pressed_ = true;
    event->accept();
}

void PostCard::mouseReleaseEvent(QMouseEvent *event)
{
    // A release counts only after a press the card took itself, so one passed up from a child that
    // kept the press opens nothing.
    if (!pressed_ || event->button() != Qt::LeftButton) {
        QFrame::mouseReleaseEvent(event);
        return;
    }
    pressed_ = false;
    event->accept();
    // Letting go outside the card cancels the click.
    if (rect().contains(event->position().toPoint()))
        openPost();
}

} // namespace trevalo
