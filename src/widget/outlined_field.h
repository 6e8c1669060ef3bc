#pragma once

#include <QLineEdit>
#include <QString>

namespace trevalo {

// A line edit whose label sits inside it while it is empty and unfocused,
// and floats onto its top border once it holds focus or text.
class OutlinedLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit OutlinedLineEdit(QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return label_; }
    // Without a border the floating label stays inside the field.
    void setBorderless(bool borderless);
    // Adds a themed icon in front of the text.
    void setLeadingIcon(const QString &iconName);
    bool labelFloats() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void childEvent(QChildEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString label_;
    bool borderless_ = false;
};

} // namespace trevalo
