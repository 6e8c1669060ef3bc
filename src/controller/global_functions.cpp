#include "controller/global_functions.h"

#include "generated/intl/messages_all.h"

namespace trevalo {

QCoro::Task<QString> IdentityTranslator::translate(QString text, QString from, QString to)
{
    co_return text;
}

namespace {

// Shared so that a translation already under way keeps its translator even
// when another one is installed meanwhile.
std::shared_ptr<Translator> &translatorSlot()
{
    static std::shared_ptr<Translator> instance;
    return instance;
}

std::shared_ptr<Translator> currentTranslator()
{
    std::shared_ptr<Translator> &slot = translatorSlot();
    if (!slot)
        slot = std::make_shared<IdentityTranslator>();
    return slot;
}

} // namespace

Translator &translator()
{
    return *currentTranslator();
}

void setTranslator(std::unique_ptr<Translator> translator)
{
    translatorSlot() = std::move(translator);
}

QString currentInterfaceLanguage()
{
    const QString name = intl::defaultLocaleName();
    const qsizetype underscore = name.indexOf(u'_');
    return underscore < 0 ? name : name.left(underscore);
}

QCoro::Task<QString> translateText(QString text)
{
    if (text.isEmpty())
        co_return text;
    const std::shared_ptr<Translator> service = currentTranslator();
    co_return co_await service->translate(std::move(text), QStringLiteral("es"), currentInterfaceLanguage());
}

} // namespace trevalo
