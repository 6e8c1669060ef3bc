#pragma once

#include "translation_engine.h"
#include "translation_memory.h"

#include <QString>

namespace trevalo::server {

// Translations kept in the "translations" table of the database file, per
// target and text; each calling thread has a connection of its own.
class SqliteTranslationStore : public TranslationStore {
public:
    // At most keptPerUser translations asked by one user and keptAsked by
    // all users are kept; the oldest go first.
    SqliteTranslationStore(QString databasePath, qint64 keptPerUser, qint64 keptAsked)
        : path_(std::move(databasePath)), keptPerUser_(keptPerUser), keptAsked_(keptAsked)
    {
    }

    std::vector<std::optional<QString>> find(const QString &target, const QStringList &texts) override;
    // All in one transaction; a text kept already stays as it is.
    void keep(const QString &target, const QStringList &texts, const QStringList &translations,
              std::optional<qint64> owner) override;
    void forEach(const std::function<void(const QString &, const QString &, const QString &)> &take) override;
    // Drops the translations kept for everyone whose text `needed` no longer
    // wants (a catalogue changed, or rows from before owners were kept).
    void prune(const std::function<bool(const QString &)> &needed);

    // Writes the memory's translations for everyone, over whatever the
    // engine kept for the same texts; rows already equal stay untouched.
    void putMemory(const TranslationMemory &memory);

    // The key of a text in the table, the same in every run.
    static qint64 textHash(const QString &text);

private:
    QString path_;
    qint64 keptPerUser_;
    qint64 keptAsked_;
};

} // namespace trevalo::server
