/*
 * Decides which picked files a body check accepts, and draws its photos as a strip of tiles, in a
 * paged viewer and beside a sheet of example poses. A photo is one string throughout, and its
 * prefix decides whether it is loaded from the network or read from disk, so stored and picked
 * photos share one list and one numbering. A tapped tile emits that string, and the viewer looks
 * it up again to find its start page. Inside the viewer the pager owns the position: the buttons
 * ask it to move, and its signals then update the title and the buttons.
 */
#include "page/checks/check_photos.h"

#include "controller/app_config.h"
#include "generated/l10n.h"
#include "styles/app_icons.h"
#include "widget/kit/accessible_roles.h"
#include "widget/kit/app_dialog.h"
#include "widget/kit/cached_picture.h"
#include "widget/kit/display_support.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/kit/language_follower.h"
#include "widget/kit/pager.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace trevalo {

namespace {

constexpr int kIconSide = 40;
// Also the width hint of a caption, so that a picture and the text under it line up.
constexpr int kExampleWidth = 140;
constexpr int kExampleHeight = 190;

// A tile of the strip: the picture under a button that takes the taps.
class PhotoTile : public QAbstractButton {
public:
    PhotoTile(const QString &photo, int index, int count, QWidget *parent) : QAbstractButton(parent)
    {
        setFixedSize(CheckPhotoStrip::kTile, CheckPhotoStrip::kTile);
        setCursor(Qt::PointingHandCursor);
        // The name is built inside the callback, so it can be built again in another language;
        // index and count are captured by value because the constructor's arguments are gone by
        // then.
        followLanguage(this, [this, index, count] { setAccessibleName(checkPhotoName(index, count)); });
        QWidget *picture = checkPhotoPicture(photo, true, this);
        // The picture covers the whole button, so mouse events have to pass through it for the
        // button to see the click.
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The size is fixed above, so rect() is already final and no layout is needed to keep the
        // picture in place.
        picture->setGeometry(rect());
    }

protected:
    // A quiet square behind the picture, seen while it loads or when it fails.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colorWithOpacity(WidgetColors::current().onSurface, 0.08));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

// A rounded quiet square that holds a picture filling it.
class PictureFrame : public QWidget {
public:
    PictureFrame(QWidget *picture, QSize size, QWidget *parent) : QWidget(parent)
    {
        setFixedSize(size);
        // The frame becomes the picture's parent and so its owner.
        picture->setParent(this);
        picture->setGeometry(rect());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colorWithOpacity(WidgetColors::current().onSurface, 0.08));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

// A caption of at most two lines, centred, cut with an ellipsis.
class TwoLineCaption : public QWidget {
public:
    TwoLineCaption(QString text, QWidget *parent) : QWidget(parent), text_(std::move(text))
    {
        // The text is painted by hand, so the role and name have to be set for screen readers. The
        // name keeps the whole text even when the painted one is cut.
        readAsLabel(this);
        setAccessibleName(text_);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    const QString &text() const { return text_; }
    // Two lines are reserved even for a short caption, which keeps the items of a row equally
    // high.
    QSize sizeHint() const override { return {kExampleWidth, 2 * fontMetrics().height() + 2}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(WidgetColors::current().onSurface);
        const QFontMetrics metrics = fontMetrics();
        QTextLayout layout(text_, font());
        layout.beginLayout();
        QStringList lines;
        while (lines.size() < 2) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // The line is broken when its width is set, so textLength() means nothing before this
            // call.
            line.setLineWidth(width());
            // Trimming drops the space left at a wrap, which would push the centred line off the
            // middle.
            lines.append(text_.mid(line.textStart(), line.textLength()).trimmed());
            // If the second line covers characters 20 to 37 of a 50-character caption, it ends at
            // 38, short of 50, so everything from character 20 on is elided to the width instead.
            if (lines.size() == 2 && line.textStart() + line.textLength() < text_.size())
                lines.last() = metrics.elidedText(text_.mid(line.textStart()), Qt::ElideRight, width());
        }
        layout.endLayout();
        for (int i = 0; i < lines.size(); ++i) {
            const QRect row(0, i * metrics.height(), width(), metrics.height());
            p.drawText(row, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, lines[i]);
        }
    }

private:
    QString text_;
};

} // namespace

// Cuts the choice to the free places first and then measures just the files kept. With 6 stored
// and 3 picked, 2 places are free: of 5 chosen files the first 2 are taken and skipped is 3. An
// oversized file beyond the cut is not measured and does not refuse the pick.
PhotoPick pickCheckPhotos(int storedCount, int pickedCount, const QStringList &chosen,
                          const std::function<qint64(const QString &path)> &sizeOf)
{
    PhotoPick pick;
    const int free = kMaxCheckPhotos - storedCount - pickedCount;
    // This has to come before the cut: mid() takes a length of -1 as no limit, so a check already
    // over the maximum would otherwise let files in.
    if (free <= 0) {
        pick.outcome = PhotoPick::Outcome::NoRoom;
        return pick;
    }
    const QStringList taken = chosen.mid(0, free);
    for (const QString &path : taken) {
        // A file of exactly 3145728 bytes still passes.
        if (sizeOf(path) > kMaxCheckPhotoBytes) {
            pick.outcome = PhotoPick::Outcome::TooLarge;
            return pick;
        }
    }
    pick.added = taken;
    pick.skipped = int(chosen.size() - taken.size());
    return pick;
}

qint64 photoFileSize(const QString &path)
{
    // QFileInfo reports 0 for a file that does not exist, so the size limit does not stop one;
    // FilePicture then shows its error icon.
    return QFileInfo(path).size();
}

bool isStoredPhoto(const QString &photo)
{
    // Four letters cover both http and https. The test is case-sensitive.
    return photo.startsWith(QStringLiteral("http"));
}

int photoStartIndex(const QStringList &photos, const QString &photo)
{
    // indexOf() returns -1 for a photo that is not in the list, and the maximum lifts that to page
    // 0.
    return std::max(0, int(photos.indexOf(photo)));
}

// Reads and decodes the file once, here, so painting does not touch the disk and a later change to
// the file does not show.
FilePicture::FilePicture(const QString &path, Fit fit, QWidget *parent) : QWidget(parent), fit_(fit)
{
    readAsImage(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // An animated image shows its first frame.
    QImageReader reader(path);
    // Applies the orientation stored in the file; without it a photo taken with a turned camera
    // could appear on its side.
    reader.setAutoTransform(true);
    // A failed read gives a null image, which is what failed() and the painting test for.
    picture_ = reader.read();
}

void FilePicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF box = rect();
    if (picture_.isNull()) {
        QRect icon(0, 0, kIconSide, kIconSide);
        icon.moveCenter(rect().center());
        themedIcon(QStringLiteral("error_outline")).paint(&p, icon);
    } else if (fit_ == Fit::Cover) {
        // Cover fills the whole box from a part of the image, while the other fit draws the whole
        // image into a part of the box.
        p.drawImage(box, picture_, coverSourceRect(picture_.size(), box.size()));
    } else {
        p.drawImage(containRect(picture_.size(), box), picture_);
    }
}

QString checkPhotoName(int index, int count)
{
    // The index counts from 0 and the text from 1, so index 1 of 5 reads 2/5.
    return S::current().checkCardIncludePhotos() + u' ' + QStringLiteral("%1/%2").arg(index + 1).arg(count);
}

QWidget *checkPhotoPicture(const QString &photo, bool cover, QWidget *parent)
{
    // Both branches name the same error icon, and callers get a plain QWidget, so they need not
    // know which kind of photo they hold.
    if (isStoredPhoto(photo))
        return new CachedPicture(photo, cover ? CachedPicture::Fit::Cover : CachedPicture::Fit::Contain,
                                 QStringLiteral("error_outline"), parent);
    return new FilePicture(photo, cover ? FilePicture::Fit::Cover : FilePicture::Fit::Contain, parent);
}

CheckPhotoStrip::CheckPhotoStrip(const QStringList &photos, QWidget *parent) : QScrollArea(parent), photos_(photos)
{
    setObjectName(QStringLiteral("checkPhotoStrip"));
    setFrameShape(QFrame::NoFrame);
    // The tiles take the focus, and the row scrolls to the one that has it.
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The row keeps its own width: a few tiles stay together with their gaps of 8, and many run
    // past the edge and scroll.
    setWidgetResizable(false);
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("checkPhotoRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (int i = 0; i < photos_.size(); ++i) {
        auto *tile = new PhotoTile(photos_.at(i), i, int(photos_.size()), row);
        tile->setObjectName(QStringLiteral("checkPhotoTile%1").arg(i));
        // The tap hands on the photo itself and not its index, so each handler keeps its own copy
        // of the string.
        const QString photo = photos_.at(i);
        connect(tile, &QAbstractButton::clicked, this, [this, photo] { Q_EMIT photoTapped(photo); });
        layout->addWidget(tile);
        tiles_.append(tile);
    }
    // Sized after the last tile is in, since the scroll area will not resize the row. Three tiles
    // give 3 * 100 + 2 * 8 = 316 pixels.
    row->adjustSize();
    setWidget(row);
    // The vertical bar is off, so the extra 16 pixels leave room for a horizontal one below the
    // tiles.
    setFixedHeight(kTile + 16);
}

QWidget *CheckPhotoStrip::tile(int index) const
{
    return index >= 0 && index < tiles_.size() ? tiles_.at(index) : nullptr;
}

CheckPhotoViewer::CheckPhotoViewer(QStringList photos, int index, QWidget *parent)
    : ViewerSheetPanel(QString(), new QWidget, parent), photos_(std::move(photos))
{
    setObjectName(QStringLiteral("checkPhotoViewer"));
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    pager_ = new Pager(body());
    pager_->setObjectName(QStringLiteral("checkPhotoPager"));
    column->addWidget(pager_, 1);
    navigation_ = new NavigationRow(body());
    column->addWidget(navigation_);

    // The page builder captures this copy rather than the viewer, so it does not depend on the
    // viewer's members. QStringList shares its data, which makes the copy cheap.
    const QStringList shown = photos_;
    pager_->setPageSource(
        int(shown.size()),
        [shown](int i) -> QWidget * {
            QWidget *picture = checkPhotoPicture(shown.at(i), false);
            picture->setObjectName(QStringLiteral("checkPhoto%1").arg(i));
            picture->setAccessibleName(checkPhotoName(i, int(shown.size())));
            return picture;
        },
        index);
    // Both signals may report the same page; follow() sets everything from the index it is given,
    // so a repeat changes nothing.
    connect(pager_, &Pager::currentChanged, this, &CheckPhotoViewer::follow);
    connect(pager_, &Pager::settled, this, &CheckPhotoViewer::follow);
    connect(navigation_, &NavigationRow::stepRequested, this, &CheckPhotoViewer::navigate);
    // The signals were connected after the first page was set, so the title and buttons are filled
    // in here, from the index the pager really holds.
    follow(pager_->currentIndex());
}

void CheckPhotoViewer::follow(int index)
{
    const int count = int(photos_.size());
    // An empty list is handled apart because std::clamp needs its upper bound not to be below the
    // lower one, and count - 1 would be -1.
    current_ = count > 0 ? std::clamp(index, 0, count - 1) : 0;
    setTitle(count > 0 ? QStringLiteral("%1/%2").arg(current_ + 1).arg(count) : QString());
    navigation_->setPosition(current_, count);
}

// Leaves current_ alone: it changes in follow() once the pager reports the move. On the last of 5
// photos a step of 1 gives target 5 and is ignored.
void CheckPhotoViewer::navigate(int step)
{
    const int target = current_ + step;
    if (target < 0 || target >= int(photos_.size()))
        return;
    pager_->moveTo(target, Pager::Move::Slide);
}

DraggableSheet *openCheckPhotoViewer(QWidget *context, const QStringList &photos, const QString &photo)
{
    // Callers have to expect null here, as no sheet is opened for an empty list.
    if (photos.isEmpty())
        return nullptr;
    return openViewerSheet(context, new CheckPhotoViewer(photos, photoStartIndex(photos, photo)));
}

std::vector<ExamplePhoto> examplePhotos()
{
    const S &s = S::current();
    const QString captions[] = {s.photoExampleAdvanced1(), s.photoExampleAdvanced2(), s.photoExampleAdvanced3(),
                                s.photoExampleAdvanced4(), s.photoExampleAdvanced5(), s.photoExampleAdvanced6(),
                                s.photoExampleAdvanced7()};
    // Addresses and captions are paired by position, so the setting has to list them in the order
    // of the captions. value() gives an empty string past the end, so a short list still yields
    // all seven captions.
    const QStringList &addresses = appConfig().checkExamplePhotos;
    std::vector<ExamplePhoto> examples;
    for (int i = 0; i < 7; ++i)
        examples.push_back({addresses.value(i), captions[i]});
    return examples;
}

DraggableSheet *showExamplePhotosDialog(QWidget *context)
{
    const S &s = S::current();
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("examplePhotosScroll"));
    scroll->setAccessibleName(s.photoExampleTitle());
    scroll->setFrameShape(QFrame::NoFrame);
    // Unlike the strip inside it, this area fits its content to its own width, which lets the
    // advice wrap instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto *advice = new SchemeText(s.photoExampleText(), {.alignment = Qt::AlignJustify, .wrap = true}, content);
    advice->setObjectName(QStringLiteral("examplePhotosAdvice"));
    column->addWidget(advice);
    auto *poses = new SchemeText(s.photosExampleAdvancedText(), {.bold = true}, content);
    poses->setObjectName(QStringLiteral("examplePhotosPoses"));
    column->addWidget(poses);

    auto *strip = new QScrollArea(content);
    strip->setObjectName(QStringLiteral("examplePhotosStrip"));
    // Nothing in the row takes the keys: the row itself scrolls by keyboard.
    strip->setAccessibleName(poses->text());
    strip->setFrameShape(QFrame::NoFrame);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(12);
    int place = 0;
    for (const ExamplePhoto &example : examplePhotos()) {
        auto *item = new QWidget(row);
        item->setObjectName(QStringLiteral("examplePhoto%1").arg(place++));
        // Holds the caption to the width of the picture, so a long text wraps below it rather than
        // widening the item.
        item->setFixedWidth(kExampleWidth);
        auto *itemColumn = new QVBoxLayout(item);
        itemColumn->setContentsMargins(0, 0, 0, 0);
        itemColumn->setSpacing(6);
        auto *picture = new CachedPicture(example.url, CachedPicture::Fit::Cover, QStringLiteral("error_outline"));
        // The same radius as the square PictureFrame paints, so the square's corners do not show
        // around the picture.
        picture->setCornerRadius(8);
        picture->setAccessibleName(example.caption);
        itemColumn->addWidget(new PictureFrame(picture, QSize(kExampleWidth, kExampleHeight), item));
        itemColumn->addWidget(new TwoLineCaption(example.caption, item));
        rowLayout->addWidget(item);
    }
    row->adjustSize();
    strip->setWidget(row);
    // With a line height of 16 the caption takes 34, an item 190 + 6 + 34 = 230, and the strip 246
    // with room for its scroll bar.
    strip->setFixedHeight(row->sizeHint().height() + 16);
    column->addWidget(strip);
    column->addStretch(1);
    scroll->setWidget(content);

    auto *panel = new ViewerSheetPanel(s.photoExampleTitle(), scroll);
    panel->setObjectName(QStringLiteral("examplePhotosSheet"));
    return openViewerSheet(context, panel);
}

AppDialog *showPhotoPickMessage(QWidget *context, const QString &title, const QString &message)
{
    // Title and message come ready-made from the caller; just the button's text is looked up here.
    auto *dialog = new AppDialog(context, title);
    dialog->setObjectName(QStringLiteral("photoPickMessage"));
    dialog->addMessage(message);
    dialog->addWideButton(S::current().buttonOk());
    dialog->open();
    return dialog;
}

} // namespace trevalo
