#pragma once

#include <QRegularExpression>
#include <QString>
#include <QValidator>

#include <functional>

class QLineEdit;

namespace trevalo {

// How many characters an insertion may add to a text of `length`
// characters, `replaced` of which it takes the place of, under a limit of
// `maxLength` (negative: none). The text grows past neither the limit nor,
// when it is longer already (a stored value), its present length.
int insertionRoom(int maxLength, int length, int replaced);

// A limit on what the user types or pastes into a line edit, never on what
// the program puts there: QLineEdit::setMaxLength cuts the text setText
// gives too, and a plain validator leaves a stored text that breaks it
// beyond editing. So:
// - text the program sets stays whole, however long, whatever it holds,
//   and so does what undo and redo bring back;
// - an edit that only takes characters away is kept as it is;
// - of an edit that adds some, the added ones are cut to the room that
//   insertionRoom() leaves (a key at the limit adds nothing, a paste is
//   cut), and then the field's own rule applies to the whole result: a
//   pattern it must match (else the edit is refused) or a filter that
//   rewrites it.
class InputLimit : public QValidator {
    Q_OBJECT
public:
    using Filter = std::function<QString(const QString &)>;

    // Puts a limit on the edit in place of its validator, or sets the
    // length of the one it has. maxLength < 0: no length limit.
    static InputLimit *install(QLineEdit *edit, int maxLength);
    // The limit on the edit, or null.
    static InputLimit *of(const QLineEdit *edit);

    // The text an edit leaves must match the pattern as a whole.
    InputLimit *allowOnly(const QString &pattern);
    // The text an edit leaves is replaced by what the filter makes of it.
    InputLimit *filter(Filter filter);

    int maxLength() const { return maxLength_; }

    State validate(QString &input, int &pos) const override;

private:
    InputLimit(QLineEdit *edit, int maxLength);

    QLineEdit *edit_;
    int maxLength_;
    QRegularExpression pattern_;
    Filter filter_;
    // What the field held before the edit being judged.
    QString current_;
};

} // namespace trevalo
