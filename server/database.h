#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <initializer_list>

namespace trevalo::server {

// One SQL statement with positional "?" values, bound, never spliced in.
// Every failure throws std::runtime_error (the request answers 500 and its
// transaction rolls back).
class Sql {
public:
    Sql(const QSqlDatabase &db, const QString &statement, std::initializer_list<QVariant> values = {});

    Sql &bind(const QVariant &value);
    Sql &exec();

    bool next() { return query_.next(); }
    QVariant value(int column) const { return query_.value(column); }
    QString text(int column) const { return query_.value(column).toString(); }
    qint64 integer(int column) const { return query_.value(column).toLongLong(); }
    bool isNull(int column) const { return query_.value(column).isNull(); }
    qint64 lastId() const { return query_.lastInsertId().toLongLong(); }
    int rowsAffected() const { return query_.numRowsAffected(); }

private:
    QSqlQuery query_;
    QString statement_;
};

// Runs a statement and returns the first column of its first row, or a null
// QVariant when there is no row.
QVariant scalar(const QSqlDatabase &db, const QString &statement, std::initializer_list<QVariant> values = {});

// Begin on construction, roll back on destruction unless committed.
class Transaction {
public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();

private:
    QSqlDatabase db_;
    bool done_ = false;
};

// Opens (creating when new) the database file and brings its schema up to
// date. Throws std::runtime_error when that fails.
QSqlDatabase openDatabase(const QString &path, const QString &connectionName);

// A connection of the calling thread to the database file (opened by
// openDatabase before), read-only or writable, opened on first use and
// removed when the thread ends. Throws std::runtime_error when it cannot open.
QSqlDatabase threadConnection(const QString &path, bool writable);

} // namespace trevalo::server
