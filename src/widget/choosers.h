#pragma once

#include <QDate>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QWidget;

namespace trevalo {

// The desktop's open-file dialog for one image; nothing when cancelled.
class ImageFileChooser {
public:
    virtual ~ImageFileChooser() = default;
    virtual QCoro::Task<std::optional<QString>> chooseImage(QWidget *context) = 0;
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
