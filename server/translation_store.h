#pragma once

#include "translation_engine.h"
#include "translation_memory.h"

#include <QString>

namespace trevalo::server {

// Translations kept in the "translations" table of the database file, per
// target, text and owner: "everyone", or the id of the user who asked (see
// ownerKey); each calling thread has a connection of its own.
class SqliteTranslationStore : public TranslationStore {
public:
    // At most keptPerUser translations asked by one user and keptAsked by
    // all users are kept; the oldest go first.
    SqliteTranslationStore(QString databasePath, qint64 keptPerUser, qint64 keptAsked)
        : path_(std::move(databasePath)), keptPerUser_(keptPerUser), keptAsked_(keptAsked)
    {
    }

    // Everyone's translation when there is one, else the viewer's own.
    std::vector<std::optional<Kept>> find(const QString &target, const QStringList &texts,
                                          std::optional<qint64> viewer) override;
    // All in one transaction; a text kept already for the same owner stays
    // as it is. Nothing is kept for a user whose account is gone.
    void keep(const QString &target, const QStringList &texts, const QStringList &translations,
              std::optional<qint64> owner) override;
    void forEach(const std::function<void(const QString &, const QString &, const QString &)> &take) override;
    // Drops the translations kept for everyone whose text `needed` no longer
    // wants (a catalogue changed, or rows from before owners were kept).
    void prune(const std::function<bool(const QString &)> &needed);

    // Writes the memory's translations for everyone, over whatever the
    // engine kept for the same texts, for everyone or for a user; rows
    // already equal stay untouched.
    void putMemory(const TranslationMemory &memory);

    // The key of a text in the table, the same in every run.
    static qint64 textHash(const QString &text);
    // The owner column of a translation kept for this user, or for
    // everyone.
    static QString ownerKey(std::optional<qint64> user);

private:
    QString path_;
    qint64 keptPerUser_;
    qint64 keptAsked_;
};

} // namespace trevalo::server
