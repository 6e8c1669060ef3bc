/*
 * Builds the support page as a tree of cards inside a scroll area, in a wide or a narrow
 * arrangement, and replaces the whole tree when the arrangement or the language changes. The
 * helpers at the top make the shared pieces, and wideContent() and narrowContent() combine them
 * with different sizes and gaps. Width changes arrive from the constructor, the window's event
 * filter and the page's own resize, and are judged against one limit. The flag wide_ records which
 * arrangement is on screen, so it has to be set before build() runs.
 */
#include "page/users/user_settings_support.h"

#include "controller/app_config.h"
#include "controller/link_opener.h"
#include "generated/l10n.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/display_support.h"
#include "widget/kit/social_links.h"
#include "styles/focus_mark.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace trevalo {

namespace {

// Compared with the width of the top-level window, not of the page. The test is strictly greater,
// so 800 is still narrow and 801 is the first wide width.
constexpr int kWideWindow = 800;

// The address is read when the link is used, so that it is the one in force.
void _openSetting(QString AppConfig::*setting)
{
    // The pointer to member lets one function serve the web site, privacy and terms buttons, each
    // naming the field it opens.
    openLinkOrSay(QUrl(appConfig().*setting), S::current().socialTrevaloWebError());
}

// The logo, fitted into its box; the error icon when it cannot be shown.
// Pressing it opens the web site.
class _SiteLogo final : public QAbstractButton {
public:
    _SiteLogo(int height, QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("siteLogo"));
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(appConfig().webSiteUrl);
        connect(this, &QAbstractButton::clicked, this, [] { _openSetting(&AppConfig::webSiteUrl); });
    }

    QSize sizeHint() const override { return {height(), height()}; }
    // A minimum width of 0 lets a narrow column squeeze the logo; the height stays fixed.
    QSize minimumSizeHint() const override { return {0, height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // QAbstractButton paints nothing of its own, so the picture and the focus mark both have
        // to be drawn here.
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QImage &logo = logoImage();
        if (!logo.isNull()) {
            p.drawImage(containRect(logo.size(), rect()), logo);
        } else {
            const QString icon = QStringLiteral(":/assets/icons/error_outline.svg");
            // The icon is at most 48 high and wide: with the heights in use here, 120 and 100,
            // side is 48. It is rendered for the device pixel ratio, so it stays sharp on scaled
            // screens.
            const qreal side = std::min<qreal>(48, height());
            const QImage error = tintedSvg(icon, {side, side}, currentTheme().errorText, devicePixelRatioF());
            if (!error.isNull())
                p.drawImage(containRect({side, side}, rect()), error);
        }
        // Painted last, so that the mark lies over the picture.
        if (showsFocusMark(this))
            paintFocusMark(p, QRectF(rect()), 8);
    }
};

// The host of the web site ("trevalo.es"); the setting itself when it has none.
QString _siteCaption()
{
    // An address written without a scheme is parsed as a path, so host() is empty and the caption
    // shows the setting as it was written.
    const QString address = appConfig().webSiteUrl;
    const QString host = QUrl(address).host();
    return host.isEmpty() ? address : host;
}

QLabel *_label(const QString &text, Qt::Alignment alignment, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Without this QLabel guesses the format, and a text that looks like markup would be rendered
    // as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(alignment);
    return label;
}

QLabel *_heading(const QString &text, QWidget *parent)
{
    auto *label = _label(text, Qt::AlignHCenter, parent);
    label->setProperty(style::kRole, "titleMedium");
    return label;
}

// The layout is always a QVBoxLayout. The callers static_cast card->layout() to that type, so
// another kind of layout here would break them.
QFrame *_card(const char *name, int padding, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QLatin1String(name));
    card->setProperty(style::kCard, true);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(0);
    return card;
}

// The logo with 8 around it and the web address below it.
void _addLogo(QVBoxLayout *column, int height, QWidget *parent)
{
    // The inner box confines the margins to the logo; the caption below it uses the full width of
    // the column.
    auto *box = new QVBoxLayout;
    box->setContentsMargins(8, 8, 8, 8);
    box->addWidget(new _SiteLogo(height, parent));
    column->addLayout(box);
    auto *caption = _label(_siteCaption(), Qt::AlignHCenter, parent);
    caption->setObjectName(QStringLiteral("siteCaption"));
    caption->setStyleSheet(QStringLiteral("font-weight: bold;"));
    column->addWidget(caption);
}

// Heading, text and tiles of the contact card or of the social card.
void _addSection(QVBoxLayout *column, const QString &heading, const QString &text, int gap, QWidget *tiles,
                 QWidget *parent)
{
    column->addWidget(_heading(heading, parent));
    column->addSpacing(16);
    column->addWidget(_label(text, Qt::AlignJustify, parent));
    // The gap is 32 in the wide arrangement and 24 in the narrow one.
    column->addSpacing(gap);
    column->addWidget(tiles);
}

} // namespace

UserSettingsSupport::UserSettingsSupport(QWidget *parent)
    : PageScaffold([] { return S::current().userSectionSupport(); }, new QScrollArea, parent)
{
    setObjectName(QStringLiteral("UserSettingsSupport"));
    // The cast holds because the body handed to PageScaffold above is this very QScrollArea.
    scroller_ = static_cast<QScrollArea *>(body());
    // The content takes the width of the viewport, so long texts wrap. That matters because the
    // horizontal scroll bar is switched off and could not reveal anything cut off.
    scroller_->setWidgetResizable(true);
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Set before build(), which reads it. build() is called directly because updateLayout()
    // returns early when the flag already matches, which would leave the page empty.
    wide_ = window()->width() > kWideWindow;
    build();
}

// The texts are read once, so a block keeps the language it was built in; this page gets a new
// block through changeEvent(). The caller's parent owns the result.
QWidget *UserSettingsSupport::privacyButtons(QWidget *parent)
{
    const S &s = S::current();
    auto *block = new QWidget(parent);
    block->setObjectName(QStringLiteral("privacyButtons"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    // A function rather than a colour, so the theme is read when the icon asks for it and not
    // here.
    const auto onButton = [] { return currentTheme().scheme.primaryFixed; };

    auto *privacy = new QPushButton(themedIcon(QStringLiteral("privacy"), onButton), s.privacyPoliciesLabel(), block);
    privacy->setObjectName(QStringLiteral("privacyPolicyButton"));
    auto *terms = new QPushButton(themedIcon(QStringLiteral("description"), onButton), s.termsAndConditionsLabel(), block);
    terms->setObjectName(QStringLiteral("termsButton"));
    for (QPushButton *button : {privacy, terms}) {
        button->setIconSize(QSize(24, 24));
        button->setCursor(Qt::PointingHandCursor);
        column->addWidget(button);
    }
    // The button is also the context object, so the connection ends when the button is deleted
    // with the old body.
    QObject::connect(privacy, &QPushButton::clicked, privacy,
                     [] { _openSetting(&AppConfig::privacyPolicyUrl); });
    QObject::connect(terms, &QPushButton::clicked, terms,
                     [] { _openSetting(&AppConfig::termsAndConditionsUrl); });
    return block;
}

void UserSettingsSupport::build()
{
    // The old body goes with its scroll position; the page keeps nothing else.
    scroller_->setWidget(wide_ ? wideContent() : narrowContent());
}

// Returned without a parent: the scroll area takes ownership in build().
QWidget *UserSettingsSupport::wideContent()
{
    const S &s = S::current();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("wideLayout"));
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(24);

    auto *left = _card("contactCard", 16, content);
    auto *leftColumn = static_cast<QVBoxLayout *>(left->layout());
    _addLogo(leftColumn, 120, left);
    leftColumn->addSpacing(32);
    _addSection(leftColumn, s.userSectionSupport(), s.textUserSupportDescription(), 32, widgetSocialNetworks(left),
                left);

    auto *right = new QWidget(content);
    auto *rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(0);
    auto *social = _card("socialCard", 16, right);
    _addSection(static_cast<QVBoxLayout *>(social->layout()), s.menuBarSectionSocial(), s.socialNetworksText(), 32,
                rrssButtons(social), social);
    rightColumn->addWidget(social);
    rightColumn->addWidget(privacyButtons(right));

    // Equal widths whatever each column would like.
    for (QWidget *column : {static_cast<QWidget *>(left), right})
        column->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // With equal stretch, content 1000 wide leaves 1000 - 16 - 24 = 960, so 480 for each column.
    // AlignTop keeps the shorter column at its own height instead of stretching it to match the
    // other.
    row->addWidget(left, 1, Qt::AlignTop);
    row->addWidget(right, 1, Qt::AlignTop);
    return content;
}

QWidget *UserSettingsSupport::narrowContent()
{
    const S &s = S::current();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("narrowLayout"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(0);

    auto *logo = _card("logoCard", 8, content);
    _addLogo(static_cast<QVBoxLayout *>(logo->layout()), 100, logo);
    column->addWidget(logo);
    column->addSpacing(8);

    auto *contact = _card("contactCard", 16, content);
    _addSection(static_cast<QVBoxLayout *>(contact->layout()), s.userSectionSupport(), s.textUserSupportDescription(),
                24, widgetSocialNetworks(contact), contact);
    column->addWidget(contact);
    column->addSpacing(8);

    auto *social = _card("socialCard", 16, content);
    _addSection(static_cast<QVBoxLayout *>(social->layout()), s.menuBarSectionSocial(), s.socialNetworksText(), 24,
                rrssButtons(social), social);
    column->addWidget(social);
    column->addWidget(privacyButtons(content));
    // Takes the spare height, so the cards stay together at the top on a tall window.
    column->addStretch(1);
    return content;
}

// Moves the event filter from the old window to the new one and measures the new one at once,
// since it may lie on the other side of the limit.
void UserSettingsSupport::watchWindow()
{
    QWidget *top = window();
    if (top == window_)
        return;
    // The QPointer is null if the old window has been destroyed, and then there is no filter to
    // remove.
    if (window_)
        window_->removeEventFilter(this);
    // A page that is its own window needs no filter, because resizeEvent() already reports its
    // size.
    window_ = top != this ? top : nullptr;
    if (window_)
        window_->installEventFilter(this);
    updateLayout(top->width());
}

void UserSettingsSupport::updateLayout(int windowWidth)
{
    const bool wide = windowWidth > kWideWindow;
    // Only crossing the limit rebuilds: 700 to 800 changes nothing, 800 to 801 does. Without this
    // check every step of a resize would recreate the widgets and lose the scroll position.
    if (wide == wide_)
        return;
    wide_ = wide;
    build();
}

bool UserSettingsSupport::event(QEvent *event)
{
    // ParentChange reaches the page only when it is moved itself. Show also covers a page whose
    // ancestor was put into another window.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        watchWindow();
    return PageScaffold::event(event);
}

bool UserSettingsSupport::eventFilter(QObject *watched, QEvent *event)
{
    // The window learns its new size before the page does.
    if (watched == window_ && event->type() == QEvent::Resize)
        updateLayout(static_cast<QWidget *>(watched)->width());
    // The event is only observed here; whether it goes on to the window is left to the base class.
    return PageScaffold::eventFilter(watched, event);
}

void UserSettingsSupport::resizeEvent(QResizeEvent *event)
{
    // The window's width is used even though the page may be narrower, so that this path and the
    // event filter agree.
    updateLayout(window()->width());
    PageScaffold::resizeEvent(event);
}

void UserSettingsSupport::changeEvent(QEvent *event)
{
    // The texts of the body are read when it is built.
    if (event->type() == QEvent::LanguageChange)
        build();
    PageScaffold::changeEvent(event);
}

} // namespace trevalo
