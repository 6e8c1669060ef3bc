/*
 * Keeps translations in one SQLite table, where target, text hash and owner identify a row and the
 * full source text is stored beside the hash to tell colliding texts apart. Lookups prefer the row
 * owned by "everyone" to the viewer's own. keep, putMemory and prune each make their changes
 * inside a BEGIN IMMEDIATE transaction, with a scope guard that rolls back on an exception or
 * early return until it is dismissed after COMMIT.
 */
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

// QSqlQuery reports failure by returning false; this turns it into an exception, which inside a
// transaction also sets off the rollback.
void check(bool ok, const QSqlQuery &query)
{
    if (!ok)
        throw std::runtime_error(("SQL failed: " + query.lastError().text()).toStdString());
}

} // namespace

qint64 SqliteTranslationStore::textHash(const QString &text)
{
    // The first eight of the digest's 32 bytes, read in a fixed byte order so that stored hashes
    // match on any machine; the result may be negative. Two texts can share a hash, so find
    // compares the source as well.
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    return qFromBigEndian<qint64>(digest.constData());
}

QString SqliteTranslationStore::ownerKey(std::optional<qint64> user)
{
    return user ? QString::number(*user) : QStringLiteral("everyone");
}

std::vector<std::optional<TranslationStore::Kept>> SqliteTranslationStore::find(const QString &target,
                                                                                const QStringList &texts,
                                                                                std::optional<qint64> viewer)
{
    std::vector<std::optional<Kept>> out(std::size_t(texts.size()));
    const QString everyone = ownerKey(std::nullopt);
    // Without a viewer this is "everyone" too, and the IN list names the same owner twice.
    const QString own = ownerKey(viewer);
    const QSqlDatabase db = threadConnection(path_, true);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    check(query.prepare(QStringLiteral("SELECT owner, source, translation FROM translations "
                                       "WHERE target = ? AND hash = ? AND owner IN (?, ?)")),
          query);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        query.bindValue(0, target);
        query.bindValue(1, textHash(texts[i]));
        query.bindValue(2, everyone);
        query.bindValue(3, own);
        check(query.exec(), query);
        std::optional<Kept> &found = out[std::size_t(i)];
        while (query.next()) {
            // The text itself rules out another with the same hash.
            if (query.value(1).toString() != texts[i])
                continue;
            const bool shared = query.value(0).toString() == everyone;
            // The query sets no row order. If the viewer's own row is read first, everyone's
            // replaces it; if everyone's comes first, the own row meets a set `found` with
            // `shared` false and is skipped.
            if (!found || shared)
                found = Kept{query.value(2).toString(), shared};
        }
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
    // The write lock at once: no other writer can come in between, nor an
    // account's deletion between the check below and the rows.
    Sql(db, QStringLiteral("BEGIN IMMEDIATE")).exec();
    auto rollback = qScopeGuard([&db] { QSqlQuery(QStringLiteral("ROLLBACK"), db); });
    // Returning here lets the guard roll back the transaction, which has written nothing yet.
    if (owner && !scalar(db, QStringLiteral("SELECT 1 FROM users WHERE id = ?"), {*owner}).isValid())
        return;
    const QString key = ownerKey(owner);
    {
        QSqlQuery insert(db);
        // OR IGNORE leaves a row already there as it is, including one putMemory wrote for
        // everyone. It also passes over a different text with the same hash, which then stays
        // unkept for this owner.
        check(insert.prepare(QStringLiteral("INSERT OR IGNORE INTO translations (target, hash, owner, source, "
                                            "translation) VALUES (?, ?, ?, ?, ?)")),
              insert);
        for (qsizetype i = 0; i < texts.size(); ++i) {
            insert.bindValue(0, target);
            insert.bindValue(1, textHash(texts[i]));
            insert.bindValue(2, key);
            insert.bindValue(3, texts[i]);
            // A null QString would be bound as SQL NULL; this stores an empty text.
            insert.bindValue(4, translations[i].isNull() ? QStringLiteral("") : translations[i]);
            check(insert.exec(), insert);
        }
    }
    // Higher rowids are newer. With keptPerUser_ at 3 and a user's rows 4, 7, 9 and 12, the inner
    // SELECT picks 12, 9 and 7, and row 4 goes. Asking again does not renew a row, as the ignored
    // insert leaves its rowid alone.
    if (owner) {
        // The oldest asked translations beyond the bounds go.
        Sql(db,
            QStringLiteral("DELETE FROM translations WHERE owner = ? AND rowid NOT IN "
                           "(SELECT rowid FROM translations WHERE owner = ? ORDER BY rowid DESC LIMIT ?)"),
            {key, key, keptPerUser_})
            .exec();
        // This bound spans all users, so one user's new rows can push out another's older ones.
        Sql(db,
            QStringLiteral("DELETE FROM translations WHERE owner <> 'everyone' AND rowid NOT IN "
                           "(SELECT rowid FROM translations WHERE owner <> 'everyone' ORDER BY rowid DESC LIMIT ?)"),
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
    // The final WHERE skips the update for equal rows. IS NOT also handles NULL, where <> would
    // yield NULL and leave the row unchanged.
    check(upsert.prepare(QStringLiteral(
              "INSERT INTO translations (target, hash, owner, source, translation) VALUES (?, ?, 'everyone', ?, ?) "
              "ON CONFLICT (target, hash, owner) DO UPDATE SET source = excluded.source, "
              "translation = excluded.translation "
              "WHERE source IS NOT excluded.source OR translation IS NOT excluded.translation")),
          upsert);
    // What the engine kept for a user is not needed beside everyone's.
    QSqlQuery drop(db);
    // Matching the source too spares a user's different text that shares the hash.
    check(drop.prepare(QStringLiteral(
              "DELETE FROM translations WHERE target = ? AND hash = ? AND owner <> 'everyone' AND source = ?")),
          drop);
    memory.forEach([&upsert, &drop](const QString &target, const QString &text, const QString &translation) {
        const qint64 hash = textHash(text);
        upsert.bindValue(0, target);
        upsert.bindValue(1, hash);
        upsert.bindValue(2, text);
        upsert.bindValue(3, translation);
        check(upsert.exec(), upsert);
        drop.bindValue(0, target);
        drop.bindValue(1, hash);
        drop.bindValue(2, text);
        check(drop.exec(), drop);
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
    check(query.exec(QStringLiteral("SELECT target, source, translation FROM translations WHERE owner = 'everyone'")),
          query);
    while (query.next())
        take(query.value(0).toString(), query.value(1).toString(), query.value(2).toString());
}

void SqliteTranslationStore::prune(const std::function<bool(const QString &)> &needed)
{
    QSqlDatabase db = threadConnection(path_, true);
    // Rowids are collected first, so `needed` runs without the write lock and no row is deleted
    // under an open read of the same table.
    QList<qint64> gone;
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        check(query.exec(QStringLiteral("SELECT rowid, source FROM translations WHERE owner = 'everyone'")), query);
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
