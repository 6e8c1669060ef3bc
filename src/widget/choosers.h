#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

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

// A date picker limited to [first, last]; nothing when cancelled.
class DateChooser {
public:
    virtual ~DateChooser() = default;
    virtual QCoro::Task<std::optional<QDate>> chooseDate(QWidget *context, QDate initial, QDate first, QDate last) = 0;
};

struct Choosers {
    std::shared_ptr<ImageFileChooser> imageFile;
    std::shared_ptr<DateChooser> date;
};

// The real forms (QFileDialog with an image filter, a calendar dialog) until
// a test replaces them.
Choosers &choosers();

} // namespace trevalo
