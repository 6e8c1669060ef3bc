#include "translation_store.h"

#include "database.h"

#include <QCryptographicHash>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QtEndian>

#include <stdexcept>

namespace trevalo::server {

namespace {

void check(bool ok, const QSqlQuery &query)
{
    if (!ok)
        throw std::runtime_error(("SQL failed: " + query.lastError().text()).toStdString());
}

} // namespace

qint64 SqliteTranslationStore::textHash(const QString &text)
{
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    return qFromBigEndian<qint64>(digest.constData());
}

std::vector<std::optional<QString>> SqliteTranslationStore::find(const QString &target, const QStringList &texts)
{
    std::vector<std::optional<QString>> out(std::size_t(texts.size()));
    const QSqlDatabase db = threadConnection(path_, true);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    check(query.prepare(QStringLiteral("SELECT source, translation FROM translations WHERE target = ? AND hash = ?")),
          query);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        query.bindValue(0, target);
        query.bindValue(1, textHash(texts[i]));
        check(query.exec(), query);
        // The text itself rules out another with the same hash.
        if (query.next() && query.value(0).toString() == texts[i])
            out[std::size_t(i)] = query.value(1).toString();
        query.finish();
    }
    return out;
}

void SqliteTranslationStore::keep(const QString &target, const QStringList &texts, const QStringList &translations,
                                  std::optional<qint64> owner)
{
    if (texts.isEmpty())
        return;
    QSqlDatabase db = threadConnection(path_, true);
    // The write lock at once: no other writer can come in between.
    Sql(db, QStringLiteral("BEGIN IMMEDIATE")).exec();
    auto rollback = qScopeGuard([&db] { QSqlQuery(QStringLiteral("ROLLBACK"), db); });
    {
        QSqlQuery insert(db);
        check(insert.prepare(QStringLiteral("INSERT OR IGNORE INTO translations (target, hash, source, translation, "
                                            "user_id) VALUES (?, ?, ?, ?, ?)")),
              insert);
        for (qsizetype i = 0; i < texts.size(); ++i) {
            insert.bindValue(0, target);
            insert.bindValue(1, textHash(texts[i]));
            insert.bindValue(2, texts[i]);
            insert.bindValue(3, translations[i].isNull() ? QStringLiteral("") : translations[i]);
            insert.bindValue(4, owner ? QVariant(*owner) : QVariant(QMetaType(QMetaType::LongLong)));
            check(insert.exec(), insert);
        }
    }
    if (owner) {
        // The oldest asked translations beyond the bounds go.
        Sql(db,
            QStringLiteral("DELETE FROM translations WHERE user_id = ? AND rowid NOT IN "
                           "(SELECT rowid FROM translations WHERE user_id = ? ORDER BY rowid DESC LIMIT ?)"),
            {*owner, *owner, keptPerUser_})
            .exec();
        Sql(db,
            QStringLiteral("DELETE FROM translations WHERE user_id IS NOT NULL AND rowid NOT IN "
                           "(SELECT rowid FROM translations WHERE user_id IS NOT NULL ORDER BY rowid DESC LIMIT ?)"),
            {keptAsked_})
            .exec();
    }
    Sql(db, QStringLiteral("COMMIT")).exec();
    rollback.dismiss();
}

void SqliteTranslationStore::putMemory(const TranslationMemory &memory)
{
    QSqlDatabase db = threadConnection(path_, true);
    Sql(db, QStringLiteral("BEGIN IMMEDIATE")).exec();
    auto rollback = qScopeGuard([&db] { QSqlQuery(QStringLiteral("ROLLBACK"), db); });
    QSqlQuery upsert(db);
    check(upsert.prepare(QStringLiteral(
              "INSERT INTO translations (target, hash, source, translation, user_id) VALUES (?, ?, ?, ?, NULL) "
              "ON CONFLICT (target, hash) DO UPDATE SET source = excluded.source, "
              "translation = excluded.translation, user_id = NULL "
              "WHERE source IS NOT excluded.source OR translation IS NOT excluded.translation "
              "OR user_id IS NOT NULL")),
          upsert);
    memory.forEach([&upsert](const QString &target, const QString &text, const QString &translation) {
        upsert.bindValue(0, target);
        upsert.bindValue(1, textHash(text));
        upsert.bindValue(2, text);
        upsert.bindValue(3, translation);
        check(upsert.exec(), upsert);
    });
    Sql(db, QStringLiteral("COMMIT")).exec();
    rollback.dismiss();
}

void SqliteTranslationStore::forEach(
    const std::function<void(const QString &, const QString &, const QString &)> &take)
{
    const QSqlDatabase db = threadConnection(path_, false);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    check(query.exec(QStringLiteral("SELECT target, source, translation FROM translations")), query);
    while (query.next())
        take(query.value(0).toString(), query.value(1).toString(), query.value(2).toString());
}

void SqliteTranslationStore::prune(const std::function<bool(const QString &)> &needed)
{
    QSqlDatabase db = threadConnection(path_, true);
    QList<qint64> gone;
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        check(query.exec(QStringLiteral("SELECT rowid, source FROM translations WHERE user_id IS NULL")), query);
        while (query.next()) {
            if (!needed(query.value(1).toString()))
                gone.append(query.value(0).toLongLong());
        }
    }
    if (gone.isEmpty())
        return;
    Sql(db, QStringLiteral("BEGIN IMMEDIATE")).exec();
    auto rollback = qScopeGuard([&db] { QSqlQuery(QStringLiteral("ROLLBACK"), db); });
    QSqlQuery remove(db);
    check(remove.prepare(QStringLiteral("DELETE FROM translations WHERE rowid = ?")), remove);
    for (const qint64 row : gone) {
        remove.bindValue(0, row);
        check(remove.exec(), remove);
    }
    Sql(db, QStringLiteral("COMMIT")).exec();
    rollback.dismiss();
}

} // namespace trevalo::server
