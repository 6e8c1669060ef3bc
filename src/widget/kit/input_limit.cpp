/*
 * Judges each user edit of a line edit by comparing the new text with the text held before it.
 * validate() finds the stretch that was replaced, cuts what was added to the room insertionRoom()
 * gives, then applies the pattern and the filter. The old text in current_ is refreshed from
 * textChanged, which comes after validation, so it still holds the earlier text while an edit is
 * judged.
 */
#include "widget/kit/input_limit.h"

#include <QLineEdit>

#include <algorithm>
#include <limits>

namespace trevalo {

// With a limit of 10, a full text of 10 with 3 selected leaves 10 - 7 = 3; a stored text of 15
// with 2 selected leaves 15 - 13 = 2.
int insertionRoom(int maxLength, int length, int replaced)
{
    if (maxLength < 0)
        return std::numeric_limits<int>::max();
    return std::max(0, std::max(maxLength, length) - (length - replaced));
}

InputLimit::InputLimit(QLineEdit *edit, int maxLength)
    : QValidator(edit), edit_(edit), maxLength_(maxLength), current_(edit->text())
{
    connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) { current_ = text; });
}

InputLimit *InputLimit::install(QLineEdit *edit, int maxLength)
{
    // Reusing the limit keeps its pattern, filter and current_; only the length changes.
    if (InputLimit *limit = of(edit)) {
        limit->maxLength_ = maxLength;
        return limit;
    }
    auto *limit = new InputLimit(edit, maxLength);
    edit->setValidator(limit);
    return limit;
}

InputLimit *InputLimit::of(const QLineEdit *edit)
{
    return qobject_cast<InputLimit *>(const_cast<QValidator *>(edit->validator()));
}

InputLimit *InputLimit::allowOnly(const QString &pattern)
{
    pattern_ = QRegularExpression(QRegularExpression::anchoredPattern(pattern));
    return this;
}

InputLimit *InputLimit::filter(Filter filter)
{
    filter_ = std::move(filter);
    return this;
}

QValidator::State InputLimit::validate(QString &input, int &pos) const
{
    // Unchanged; set by the program, which leaves the field unmodified; or
    // brought back by undo or redo, which leave a step to redo.
    if (input == current_ || !edit_->isModified() || edit_->isRedoAvailable())
        return Acceptable;

    // Where the edit is: what it left alone of the old text at either end.
    // An insertion ends at the cursor, which tells it from a repeat of the
    // characters around it.
    const int before = int(current_.size());
    const int after = int(input.size());
    const int shorter = std::min(before, after);
    const int tail = after - pos;
    int prefix = 0;
    int suffix = 0;
    if (pos >= 0 && tail >= 0 && tail <= shorter && QStringView(input).mid(pos) == QStringView(current_).right(tail)) {
        suffix = tail;
        while (prefix < shorter - suffix && input.at(prefix) == current_.at(prefix))
            ++prefix;
    } else {
        // Without a cursor that fits, the common start is taken first, and the end may not overlap
        // it.
        while (prefix < shorter && input.at(prefix) == current_.at(prefix))
            ++prefix;
        while (suffix < shorter - prefix && input.at(after - 1 - suffix) == current_.at(before - 1 - suffix))
            ++suffix;
    }
    const int removed = before - prefix - suffix;
    const int added = after - prefix - suffix;
    if (added == 0)
        return Acceptable;

    QString result = input;
    int cursor = pos;
    const int room = insertionRoom(maxLength_, before, removed);
    if (added > room) {
        if (room == 0 && removed == 0)
            return Invalid;
        // Limit 5, "abcd" with "XYZ" pasted at 2: prefix 2, room 1, so two characters go from
        // index 3, giving "abXcd" with the cursor at 3.
        result.remove(prefix + room, added - room);
        cursor = prefix + room;
    }
    if (!pattern_.pattern().isEmpty() && !pattern_.match(result).hasMatch())
        return Invalid;
    if (filter_) {
        result = filter_(result);
        // The filter may shorten the text, and the cursor must not lie past its end.
        cursor = std::min(cursor, int(result.size()));
    }
    // Nothing is left of the edit, so refusing it keeps the old text and cursor.
    if (result == current_)
        return Invalid;
    input = result;
    pos = cursor;
    return Acceptable;
}

} // namespace trevalo
