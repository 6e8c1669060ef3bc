#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace trevalo::server {

// Translations written by people for known texts (the seed catalogue), one
// file per target language: {"language": code, "translations": {text: its
// translation}}. Read once; never changes afterwards, so any thread may read.
class TranslationMemory {
public:
    // Every "*.json" under the folder (the compiled-in memory by default).
    // Throws std::runtime_error when a file is malformed.
    static TranslationMemory load(const QString &folder = QStringLiteral(":/seed/translations"));

    std::optional<QString> find(const QString &target, const QString &text) const;
    // The memory holds this text in some language.
    bool holds(const QString &text) const { return texts_.contains(text); }
    QStringList targets() const { return byTarget_.keys(); }
    // Calls back with every entry (target, text, translation).
    void forEach(const std::function<void(const QString &, const QString &, const QString &)> &take) const;
    qsizetype size() const;

private:
    QHash<QString, QHash<QString, QString>> byTarget_;
    QSet<QString> texts_; // in any target
};

} // namespace trevalo::server
