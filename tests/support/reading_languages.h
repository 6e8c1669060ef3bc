#pragma once

// Tests that read values in English, left to right, and in Arabic, right to
// left.

#include "generated/l10n.h"

#include <QGuiApplication>

#include <optional>
#include <ostream>

namespace trevalo::testing {

struct ReadingLanguage {
    const char *language;
    Qt::LayoutDirection direction;
};

inline void PrintTo(const ReadingLanguage &language, std::ostream *os)
{
    *os << language.language;
}

inline constexpr ReadingLanguage kReadingLanguages[] = {{"en", Qt::LeftToRight}, {"ar", Qt::RightToLeft}};

// Puts a language and its direction in force; English, left to right, again
// when it goes.
class LanguageInForce {
public:
    LanguageInForce() = default;
    LanguageInForce(const LanguageInForce &) = delete;
    LanguageInForce &operator=(const LanguageInForce &) = delete;
    ~LanguageInForce()
    {
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        S::load(AppLocale{QStringLiteral("en"), std::nullopt, std::nullopt});
    }

    void use(const ReadingLanguage &language)
    {
        S::load(AppLocale{QString::fromLatin1(language.language), std::nullopt, std::nullopt});
        QGuiApplication::setLayoutDirection(language.direction);
    }
};

} // namespace trevalo::testing
