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

void SqliteTranslationStore::keep(const QString &target, const QStringList &texts, const QStringList &translations)
{
    if (texts.isEmpty())
        return;
    QSqlDatabase db = threadConnection(path_, true);
    // The write lock at once: no other writer can come in between.
    Sql(db, QStringLiteral("BEGIN IMMEDIATE")).exec();
    auto rollback = qScopeGuard([&db] { QSqlQuery(QStringLiteral("ROLLBACK"), db); });
    {
        QSqlQuery insert(db);
        check(insert.prepare(QStringLiteral("INSERT OR IGNORE INTO translations (target, hash, source, translation) "
                                            "VALUES (?, ?, ?, ?)")),
              insert);
        for (qsizetype i = 0; i < texts.size(); ++i) {
            insert.bindValue(0, target);
            insert.bindValue(1, textHash(texts[i]));
            insert.bindValue(2, texts[i]);
            insert.bindValue(3, translations[i].isNull() ? QStringLiteral("") : translations[i]);
            check(insert.exec(), insert);
        }
    }
    Sql(db, QStringLiteral("COMMIT")).exec();
    rollback.dismiss();
}

} // namespace trevalo::server
