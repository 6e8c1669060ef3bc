#pragma once

#include <QIcon>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>

namespace trevalo {

// A line edit whose label sits inside it while it is empty and unfocused,
// and floats onto its top border once it holds focus, text or a placeholder;
// the outline stays open where the floated label stands.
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
    // A short unit ("kg") inside the field at its trailing end, shown while
    // the label floats; the text keeps out of it, in either direction.
    void setSuffix(const QString &suffix);
    QString suffix() const { return suffix_; }
    // Where the suffix stands, clear of the border; empty without one.
    QRect suffixRect() const;
    bool labelFloats() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void childEvent(QChildEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void makeSuffixRoom();

    QString label_;
    QString suffix_;
    bool borderless_ = false;
};

// A plain-text field in the same look, one line high when empty, growing
// with its text up to a number of lines and scrolling beyond them. Its
// limit is on what the user types or pastes (as with InputLimit): a longer
// text the program sets stays whole. It shows how many characters it holds.
class OutlinedTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit OutlinedTextEdit(QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return label_; }
    void setLeadingIcon(const QString &iconName);
    void setMaxLength(int maxLength);
    int maxLength() const { return maxLength_; }
    void setMaxLines(int lines);
    bool labelFloats() const;

    QString text() const { return toPlainText(); }
    void setText(const QString &text);
    // The lines the field is high at present.
    int shownLines() const { return shownLines_; }

Q_SIGNALS:
    void plainTextChanged(const QString &text);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;

private:
    int room() const;
    void trimToLimit();
    void updateHeight();
    void updateMargins();
    void updateTextDirection();
    void alignParagraphs();
    struct TextExtent {
        int lines = 0;
        // Of the lines up to the limit.
        qreal height = 0;
    };
    TextExtent textExtent() const;
    void paintDecorations();

    QString label_;
    QIcon icon_;
    int maxLength_ = -1;
    int maxLines_ = 5;
    int shownLines_ = 1;
    // The length after the last change.
    int length_ = 0;
    bool trimming_ = false;
};

} // namespace trevalo
