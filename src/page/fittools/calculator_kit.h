#pragma once

#include "widget/kit/display_support.h"
#include "widget/kit/outlined_field.h"

#include <QWidget>

#include <functional>
#include <vector>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace trevalo {

class S;

// Scheme-coloured text that can change: the text widget is made again for
// every new text.
class SectionText : public QWidget {
public:
    explicit SectionText(SchemeText::Style style, QWidget *parent = nullptr);

    void setText(const QString &text);
    const QString &text() const { return text_; }

private:
    SchemeText::Style style_;
    SchemeText *label_ = nullptr;
    QString text_;
};

// An outlined field that shows the user's height or weight unit at its end.
class CalculatorField : public OutlinedLineEdit {
public:
    enum class Unit { None, Height, Weight };

    explicit CalculatorField(Unit unit, QWidget *parent = nullptr);

    // "cm"/"in" or "kg"/"lb" for the user's unit system; "" when it is
    // neither or the field has no unit.
    QString suffix() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateMargins();

    Unit unit_;
};

// What the calculators share: one scrolling column under a heading and a
// justified explanation, with fields, a Calculate button and a result
// line. Above kWideBody of width the column is kColumnWidth wide and
// centred. A click beside the fields takes the focus from them. Every text
// is read again when the interface language changes.
class CalculatorSection : public QWidget {
    Q_OBJECT
public:
    using Text = QString (S::*)() const;

    static constexpr int kWideBody = 1000;
    static constexpr int kColumnWidth = 800;

    QWidget *column() const { return column_; }
    QScrollArea *scrollArea() const { return scroll_; }
    QPushButton *calculateButton() const { return calculate_; }
    // The result line as shown; "" while there is none.
    QString resultLine() const;

protected:
    CalculatorSection(Text heading, Text description, QWidget *parent);

    QVBoxLayout *columnLayout() const { return layout_; }
    // Runs now and whenever the language changes.
    void onTranslate(std::function<void()> apply);
    CalculatorField *addField(Text label, CalculatorField::Unit unit, const char *objectName);
    // The Calculate button and, under it, the result line.
    void addCalculateRow(std::function<void()> calculate, Qt::Alignment resultAlignment = Qt::AlignLeft);
    // Shows the text as the result line ("" hides it); with prefixed,
    // "Result: " stands before it.
    void showResult(const QString &text, bool prefixed = true);

    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    class ColumnHost;

    QScrollArea *scroll_;
    QWidget *column_;
    QVBoxLayout *layout_;
    QPushButton *calculate_ = nullptr;
    SectionText *result_ = nullptr;
    std::vector<std::function<void()>> translations_;
};

} // namespace trevalo
