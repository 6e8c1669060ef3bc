#pragma once

#include "page/crono/crono_plan.h"
#include "widget/kit/language_follower.h"

#include <QWidget>

#include <array>

class QLabel;
class QPushButton;

namespace trevalo {

class OutlinedLineEdit;

// The stopwatch's settings form: the seven lengths in seconds and the
// "Start training" button. Each edit sets its length at once.
class CronoForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 800;
    static constexpr int kFieldCount = 7;

    explicit CronoForm(QWidget *parent = nullptr);

    // Puts each length into its field.
    void setLengths(const CronoLengths &lengths);
    const CronoLengths &lengths() const { return lengths_; }
    // The field texts in the stored order, an empty one as "0".
    QStringList storedTexts() const;
    // Marks the fields whose text is no number; true when none is.
    bool validate();

    // In the stored order: warm-up, stretching, preparation, execution,
    // rest, low intensity, high intensity.
    OutlinedLineEdit *field(int index) const { return fields_[std::size_t(index)]; }
    QPushButton *startButton() const { return start_; }

Q_SIGNALS:
    void startRequested();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QWidget *lengthField(int index, Message label, QWidget *parent);
    void textChanged(int index, const QString &text);

    CronoLengths lengths_;
    std::array<OutlinedLineEdit *, kFieldCount> fields_{};
    std::array<QLabel *, kFieldCount> errors_{};
    QPushButton *start_;
};

} // namespace trevalo
