#include "styles/app_fonts.h"

#include <QFont>
#include <QGuiApplication>

namespace trevalo {

QStringList languageFontFamilies(const QString &languageCode)
{
    if (languageCode == u"zh")
        return {QStringLiteral("Noto Sans CJK SC")};
    if (languageCode == u"ja")
        return {QStringLiteral("Noto Sans CJK JP")};
    if (languageCode == u"ko")
        return {QStringLiteral("Noto Sans CJK KR")};
    return {};
}

void applyLanguageFonts(const QString &languageCode)
{
    // The font the program started with, kept so that switching languages
    // never stacks families.
    static const QFont original = QGuiApplication::font();
    QFont font = original;
    const QStringList own = languageFontFamilies(languageCode);
    if (!own.isEmpty())
        font.setFamilies(own + original.families());
    // Setting the font repolishes every widget: only when it changes.
    if (font != QGuiApplication::font())
        QGuiApplication::setFont(font);
}

} // namespace trevalo
