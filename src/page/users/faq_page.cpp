/*
 * Fills a card page with three question and answer pairs, which questions() takes from the current
 * language each time the base class builds its cards.
 */
#include "page/users/faq_page.h"

#include "generated/l10n.h"

namespace trevalo {

namespace {

OrderedTexts questions()
{
    const S &s = S::current();
    OrderedTexts texts;
    texts.insert(s.FAQ1question(), s.FAQ1answer());
    texts.insert(s.FAQ2question(), s.FAQ2answer());
    texts.insert(s.FAQ5question(), s.FAQ5answer());
    return texts;
}

} // namespace

FAQPage::FAQPage(QWidget *parent)
    : InfoCardsPage([] { return S::current().userSectionFAQs(); }, &questions, false, false, parent)
{
    setObjectName(QStringLiteral("FAQPage"));
}

} // namespace trevalo
