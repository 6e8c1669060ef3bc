/*
 * Supplies the version history to InfoCardsPage as an ordered list of pairs, a version code and
 * its description, taken from the translated texts.
 */
#include "page/users/version_change_log_page.h"

#include "generated/l10n.h"

namespace trevalo {

namespace {

// The order of insertion is newest first, so a new version goes at the top of the list.
OrderedTexts versions()
{
    const S &s = S::current();
    OrderedTexts texts;
    texts.insert(s.appVersion201Code(), s.appVersion201Description());
    texts.insert(s.appVersion20Code(), s.appVersion20Description());
    texts.insert(s.appVersion11Code(), s.appVersion11Description());
    texts.insert(s.appVersion10Code(), s.appVersion10Description());
    texts.insert(s.appVersion9Code(), s.appVersion9Description());
    texts.insert(s.appVersion8Code(), s.appVersion8Description());
    texts.insert(s.appVersion7Code(), s.appVersion7Description());
    texts.insert(s.appVersion6Code(), s.appVersion6Description());
    texts.insert(s.appVersion5Code(), s.appVersion5Description());
    texts.insert(s.appVersion4Code(), s.appVersion4Description());
    texts.insert(s.appVersion3Code(), s.appVersion3Description());
    texts.insert(s.appVersion2Code(), s.appVersion2Description());
    texts.insert(s.appVersion1Code(), s.appVersion1Description());
    texts.insert(s.appVersion0Code(), s.appVersion0Description());
    return texts;
}

} // namespace

// The title and the list are passed as functions, so the texts are looked up when the base class
// calls them, not when the program starts.
VersionChangeLogPage::VersionChangeLogPage(QWidget *parent)
    : InfoCardsPage([] { return S::current().appVersionChangeLogTitle(); }, &versions, true, true, parent)
{
    setObjectName(QStringLiteral("VersionChangeLogPage"));
}

} // namespace trevalo
