#pragma once

#include "controller/global_functions.h"

#include <chrono>

namespace trevalo {

// Asks a machine-translation service over HTTP: POST {"q", "source",
// "target"} as JSON to its address, answered with {"translatedText"}. One
// text goes as a text; more go in batches, "q" a list answered by a list,
// with a bounded number of batches in flight. A batch the service answers
// with a failure (another status, a reply of another shape or length) goes
// again in halves down to single texts, so that only the texts it cannot
// translate stay without a translation; when the service cannot be reached,
// times out or is busy (429, 503), the batch's texts stay without one. The
// other batches keep theirs.
class HttpTranslator final : public Translator {
public:
    struct Limits {
        int textsPerBatch = 100;
        qsizetype charactersPerBatch = 20000; // a longer text goes alone
        int batchesInFlight = 4;
        std::chrono::milliseconds replyLimit = std::chrono::seconds(30);
    };

    explicit HttpTranslator(QString serviceUrl) : HttpTranslator(std::move(serviceUrl), Limits{}) {}
    HttpTranslator(QString serviceUrl, Limits limits) : serviceUrl_(std::move(serviceUrl)), limits_(limits) {}

    QCoro::Task<Translations> translate(QStringList texts, QString from, QString to) override;

private:
    QString serviceUrl_;
    Limits limits_;
};

} // namespace trevalo
