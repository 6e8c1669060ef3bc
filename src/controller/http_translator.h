#pragma once

#include "controller/global_functions.h"

#include <chrono>

namespace trevalo {

// Asks a machine-translation service over HTTP: POST {"q", "source",
// "target"} as JSON to its address, answered with {"translatedText"}. One
// text goes as a text; more go in batches, "q" a list answered by a list,
// with a bounded number of batches in flight; texts given in parts fill
// batches that go while later parts are still coming. What a failed batch
// does depends on what the answer says:
// - the service refused those texts (another 4xx, a reply of another shape
//   or length): the batch goes again in halves down to single texts, so that
//   only the texts it cannot translate stay without a translation;
// - the route is not there or not allowed (401, 403, 404, 405, a redirect):
//   the whole call ends at once, every text not yet answered without one;
// - the service is busy or failing (408, 429, 5xx, no connection, no reply
//   in time): the batch goes again whole after a growing wait (longer when
//   the service asks so, but never past a bound), a few times at most, then
//   its texts stay without one.
// Texts asked into their own language come back as they are, unasked.
class HttpTranslator final : public Translator {
public:
    struct Limits {
        // Few large batches: each costs a round trip and a request's work
        // at both ends. A service that refuses one that large is asked again
        // in halves.
        int textsPerBatch = 1000;
        qsizetype charactersPerBatch = 80000; // a longer text goes alone
        int batchesInFlight = 4;
        std::chrono::milliseconds replyLimit = std::chrono::seconds(30);
        // A busy service is asked again this many times, first after this
        // wait, doubled each time, never longer than the last; one that asks
        // for a longer wait is not asked again.
        int busyRetries = 3;
        std::chrono::milliseconds firstBusyWait = std::chrono::seconds(2);
        std::chrono::milliseconds longestBusyWait = std::chrono::seconds(30);
    };

    explicit HttpTranslator(QString serviceUrl) : HttpTranslator(std::move(serviceUrl), Limits{}) {}
    HttpTranslator(QString serviceUrl, Limits limits) : serviceUrl_(std::move(serviceUrl)), limits_(limits) {}

    QCoro::Task<Translations> translate(QStringList texts, QString from, QString to) override;
    // Batches go as soon as a part fills them.
    std::shared_ptr<TranslationFeed> feed(QString from, QString to) override;

private:
    QString serviceUrl_;
    Limits limits_;
};

} // namespace trevalo
