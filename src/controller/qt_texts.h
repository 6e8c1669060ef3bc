#pragma once

#include <QLocale>
#include <QTranslator>

namespace trevalo {

// Qt's own texts (the file dialog, standard buttons) from the system's
// translations. Qt 6 asks for the file type names ("Folder", "Drive") under
// the icon provider, while most of the system's files still hold them under
// the file dialog: those are found there too. For the languages Qt has no
// file for, the file dialog's texts come from the program's own table.
class QtTextsTranslator : public QTranslator {
    Q_OBJECT
public:
    using QTranslator::QTranslator;

    // The system's file for the locale's language, else the program's own
    // texts for it; false when there is neither.
    bool loadFor(const QLocale &locale);

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override;

private:
    // Which column of the program's own table, or -1.
    int ownColumn_ = -1;
};

} // namespace trevalo
