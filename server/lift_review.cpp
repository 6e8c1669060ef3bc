/*
 * Runs two one-shot commands on a data folder's SQLite database: one prints unverified lifts as
 * tab-separated lines, the other sets the verified flag of one lift. Both pass their work to
 * run(), which turns an exception into a message and exit code 1, then drops the connection name
 * they share.
 */
#include "lift_review.h"

#include "database.h"

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace trevalo::server {

namespace {

const QString kConnection = QStringLiteral("trevalo-lift-review");

// The data folder's database, which must exist already.
QSqlDatabase openExisting(const QString &dataDir)
{
    // SQLite normally creates a missing file on opening, so the check keeps a mistyped folder from
    // looking like an empty database.
    const QString path = QDir(dataDir).filePath(QStringLiteral("trevalo.sqlite"));
    if (!QFile::exists(path))
        throw std::runtime_error("no database in " + dataDir.toStdString());
    return openDatabase(path, kConnection);
}

// The database handle and statements must live inside work: they are destroyed when it returns or
// throws, and Qt wants none left when removeDatabase() runs.
template <typename Work>
int run(QTextStream &err, Work work)
{
    int code = 1;
    try {
        code = work();
    } catch (const std::exception &e) {
        err << "trevalo-server: " << e.what() << '\n';
        code = 1;
    }
    QSqlDatabase::removeDatabase(kConnection);
    return code;
}

} // namespace

int listUnverifiedLifts(const QString &dataDir, QTextStream &out, QTextStream &err)
{
    return run(err, [&] {
        QSqlDatabase db = openExisting(dataDir);
        // With a verified lift of 80 kg for 5 repetitions, an unverified 80 x 5 is left out, while
        // 80 x 6 and 82.5 x 1 are listed. Without a verified lift of that exercise, each one above
        // 0 kg is listed.
        Sql sql(db, QStringLiteral(
                        "SELECT l.id, u.username, l.exercise_id, l.weight, l.repetitions, l.created "
                        "FROM lifts l JOIN users u ON u.id = l.user_id WHERE l.verified = 0 AND l.weight > 0 "
                        "AND NOT EXISTS (SELECT 1 FROM lifts v WHERE v.user_id = l.user_id "
                        "AND v.exercise_id = l.exercise_id AND v.verified = 1 AND (v.weight > l.weight "
                        "OR (v.weight = l.weight AND v.repetitions >= l.repetitions))) "
                        "ORDER BY l.created, l.id"));
        sql.exec();
        out << "id\tuser\texercise\tkg\trepetitions\tdate\n";
        while (sql.next()) {
            // Kilograms as the lift routes write them ("80.0").
            const QString kg = QString::fromStdString(nlohmann::json(sql.value(3).toDouble()).dump());
            out << sql.text(0) << '\t' << sql.text(1) << '\t' << sql.text(2) << '\t' << kg << '\t' << sql.text(4)
                << '\t' << sql.text(5) << '\n';
        }
        return 0;
    });
}

int verifyLift(const QString &dataDir, const QString &id, QTextStream &out, QTextStream &err)
{
    return run(err, [&] {
        bool ok = false;
        const qint64 number = id.toLongLong(&ok);
        // Comparing with the number written back refuses forms that toLongLong() accepts, such as
        // "+7" or "007". Bad usage gives 2, an unknown id 1.
        if (!ok || number <= 0 || id != QString::number(number)) {
            err << "trevalo-server: --verify-lift takes a lift's id\n";
            return 2;
        }
        QSqlDatabase db = openExisting(dataDir);
        Sql update(db, QStringLiteral("UPDATE lifts SET verified = 1 WHERE id = ?"), {number});
        update.exec();
        if (update.rowsAffected() != 1) {
            err << "trevalo-server: no lift with the id " << number << '\n';
            return 1;
        }
        out << "lift " << number << " verified\n";
        return 0;
    });
}

} // namespace trevalo::server
