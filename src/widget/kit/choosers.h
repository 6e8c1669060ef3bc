#pragma once

#include <QDate>
#include <QStyledItemDelegate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QWidget;

namespace trevalo {

// The desktop's open-file dialog for images; nothing when cancelled.
class ImageFileChooser {
public:
    virtual ~ImageFileChooser() = default;
    // One image.
    virtual QCoro::Task<std::optional<QString>> chooseImage(QWidget *context) = 0;
    // Several images, in the order the dialog gives them; empty when
    // cancelled. Without its own form it offers the one-image dialog.
    virtual QCoro::Task<QStringList> chooseImages(QWidget *context);
};

// How the image file dialog's file list shows its entries: sizes and dates
// in the interface language's format, picture types named in it, and every
// text whole in either direction.
// What the model holds, and what the dialog copies into its name field,
// stays bare.
class FileListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString shownText(const QModelIndex &index) const;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

// A date picker limited to [first, last]; nothing when cancelled.
class DateChooser {
public:
    virtual ~DateChooser() = default;
    // The weeks of the calendar start on firstDayOfWeek.
    virtual QCoro::Task<std::optional<QDate>> chooseDate(QWidget *context, QDate initial, QDate first, QDate last,
                                                         Qt::DayOfWeek firstDayOfWeek) = 0;
};

// The first day of the week a stored "user_start_day_week" names: Monday
// unless Sunday ("Domingo").
Qt::DayOfWeek firstDayOfWeek(const QString &stored);
// The one the signed-in user chose.
Qt::DayOfWeek userFirstDayOfWeek();

// A time picker in the 24-hour form, whatever the system's setting;
// nothing when cancelled.
class TimeChooser {
public:
    virtual ~TimeChooser() = default;
    virtual QCoro::Task<std::optional<QTime>> chooseTime(QWidget *context, QTime initial) = 0;
};

struct Choosers {
    std::shared_ptr<ImageFileChooser> imageFile;
    std::shared_ptr<DateChooser> date;
    std::shared_ptr<TimeChooser> time;
};

// The real forms (QFileDialog with an image filter, a calendar dialog, a
// time dialog) until
// a test replaces them.
Choosers &choosers();

} // namespace trevalo
