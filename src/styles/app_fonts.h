#pragma once

#include <QString>
#include <QStringList>

namespace trevalo {

// The font families that come before the system's own for a language's texts:
// the Chinese, Japanese and Korean forms of the shared Han characters differ,
// so each of these languages names its own variant. Empty for the languages
// the system's fallback serves as it is.
QStringList languageFontFamilies(const QString &languageCode);

// Sets the application font for the language: the language's own families
// first, then the families the program started with.
void applyLanguageFonts(const QString &languageCode);

} // namespace trevalo
