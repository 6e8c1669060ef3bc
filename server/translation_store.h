#pragma once

#include "translation_engine.h"

#include <QString>

namespace trevalo::server {

// Translations kept in the "translations" table of the database file, per
// target and text; each calling thread has a connection of its own.
class SqliteTranslationStore : public TranslationStore {
public:
    explicit SqliteTranslationStore(QString databasePath) : path_(std::move(databasePath)) {}

    std::vector<std::optional<QString>> find(const QString &target, const QStringList &texts) override;
    // All in one transaction; a text kept already stays as it is.
    void keep(const QString &target, const QStringList &texts, const QStringList &translations) override;

    // The key of a text in the table, the same in every run.
    static qint64 textHash(const QString &text);

private:
    QString path_;
};

} // namespace trevalo::server
