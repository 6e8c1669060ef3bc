#include "controller/qt_texts.h"

#include <QLibraryInfo>

#include <cstring>

namespace trevalo {

bool QtTextsTranslator::loadFor(const QLocale &locale)
{
    return load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

QString QtTextsTranslator::translate(const char *context, const char *sourceText, const char *disambiguation,
                                     int n) const
{
    QString text = QTranslator::translate(context, sourceText, disambiguation, n);
    if (text.isEmpty() && context && std::strcmp(context, "QAbstractFileIconProvider") == 0) {
        // Earlier Qt named them in the file dialog's context, without a comment.
        text = QTranslator::translate("QFileDialog", sourceText, disambiguation, n);
        if (text.isEmpty())
            text = QTranslator::translate("QFileDialog", sourceText, nullptr, n);
    }
    return text;
}

} // namespace trevalo
