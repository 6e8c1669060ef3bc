#pragma once

#include "widget/kit/photo_viewer.h"

#include <QImage>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QPushButton;

namespace trevalo {

class AppDialog;
class DraggableSheet;
class Pager;

inline constexpr int kMaxCheckPhotos = 11;
inline constexpr qint64 kMaxCheckPhotoBytes = 3 * 1048576;

// What a pick of image files comes to under the limits of a check.
struct PhotoPick {
    enum class Outcome {
        Added,    // the files in `added` go to the check (maybe none skipped)
        NoRoom,   // the check is full: nothing added
        TooLarge, // a taken file is over 3 MB: nothing added
    };
    Outcome outcome = Outcome::Added;
    QStringList added;
    int skipped = 0;
};

// The files the user chose, limited to the free places of the check (11
// minus the stored photos minus those picked before), first ones first;
// any taken file over 3 MB refuses the whole pick.
PhotoPick pickCheckPhotos(int storedCount, int pickedCount, const QStringList &chosen,
                          const std::function<qint64(const QString &path)> &sizeOf);
// The size of the file on disk.
qint64 photoFileSize(const QString &path);

// A stored photo is an address; anything else is a picked file's path.
bool isStoredPhoto(const QString &photo);
// The viewer's start page for a photo of the combined list: its first
// place, 0 when it is not there.
int photoStartIndex(const QStringList &photos, const QString &photo);

// The first frame of an image file on disk, covering the widget or fitted
// whole into it, with the error icon when it cannot be read.
class FilePicture : public QWidget {
    Q_OBJECT
public:
    enum class Fit { Contain, Cover };
    FilePicture(const QString &path, Fit fit, QWidget *parent = nullptr);

    bool failed() const { return picture_.isNull(); }
    const QImage &picture() const { return picture_; }
    QSize sizeHint() const override { return {100, 100}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage picture_;
    Fit fit_;
};

// "Photos 2/5": what a photo of a check's list is read as.
QString checkPhotoName(int index, int count);

// The picture of a stored photo (from the network) or a picked file.
QWidget *checkPhotoPicture(const QString &photo, bool cover, QWidget *parent = nullptr);

// The photos of a check in a horizontal row of 100 x 100 tiles; a tap on
// a tile asks for the viewer at that photo.
class CheckPhotoStrip : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kTile = 100;

    explicit CheckPhotoStrip(const QStringList &photos, QWidget *parent = nullptr);

    const QStringList &photos() const { return photos_; }
    QWidget *tile(int index) const;

Q_SIGNALS:
    void photoTapped(const QString &photo);

private:
    QStringList photos_;
    QList<QWidget *> tiles_;
};

// The check's photos one at a time, stored and picked alike: the counter
// "i/n" as the title, a pager and the back and forward buttons.
class CheckPhotoViewer : public ViewerSheetPanel {
    Q_OBJECT
public:
    CheckPhotoViewer(QStringList photos, int index, QWidget *parent = nullptr);

    const QStringList &photos() const { return photos_; }
    int currentIndex() const { return current_; }
    Pager *pager() const { return pager_; }
    NavigationRow *navigation() const { return navigation_; }
    void navigate(int step);

private:
    void follow(int index);

    QStringList photos_;
    int current_ = 0;
    Pager *pager_;
    NavigationRow *navigation_;
};

// The viewer over context at that photo of the combined list.
DraggableSheet *openCheckPhotoViewer(QWidget *context, const QStringList &photos, const QString &photo);

// An example pose: its image address (a setting) and caption.
struct ExamplePhoto {
    QString url;
    QString caption;
};
std::vector<ExamplePhoto> examplePhotos();

// The sheet of example photos: the advice, then the seven poses.
DraggableSheet *showExamplePhotosDialog(QWidget *context);

// The error or warning of a pick: title, message and one OK button.
AppDialog *showPhotoPickMessage(QWidget *context, const QString &title, const QString &message);

} // namespace trevalo
