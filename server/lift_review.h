#pragma once

#include <QString>
#include <QTextStream>

namespace trevalo::server {

// The service's review of lifted weights, run on a data folder from the
// command line (also while the server runs). Each returns the exit code.

// Lists the lifts that wait for verification: those heavier (or as heavy
// for more repetitions) than their user's best verified lift of the exercise.
int listUnverifiedLifts(const QString &dataDir, QTextStream &out, QTextStream &err);

// Marks one lift verified, so that it counts in the ranking.
int verifyLift(const QString &dataDir, const QString &id, QTextStream &out, QTextStream &err);

} // namespace trevalo::server
