#pragma once

#include "controller/global_functions.h"

namespace trevalo {

// Asks a machine-translation service over HTTP: POST {"q", "source",
// "target"} as JSON to its address, answered with {"translatedText"}.
// Throws ApiError or NetworkError when the service fails.
class HttpTranslator final : public Translator {
public:
    explicit HttpTranslator(QString serviceUrl) : serviceUrl_(std::move(serviceUrl)) {}

    QCoro::Task<QString> translate(QString text, QString from, QString to) override;

private:
    QString serviceUrl_;
};

} // namespace trevalo
