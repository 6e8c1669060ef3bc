/*
 * Supplies translations of Qt's built-in texts from one of two sources: a loaded Qt translation
 * file, or the table below. loadFor picks the source and records it in ownColumn_, and translate
 * and isEmpty branch on that field. With a column set, translate searches the table by context and
 * source text and does not consult a file. Without one, it asks the base class, retries file type
 * names under an older context, and passes marked texts through withJoinedLetters. Call loadFor
 * before installing the translator, since an empty one does not announce a language change to the
 * application.
 */
#include "controller/qt_texts.h"

#include <QLibraryInfo>

#include <cstring>
#include <iterator>

namespace trevalo {

namespace {

// The languages Qt ships no translation for, in the order of the columns
// below.
constexpr QLocale::Language kOwnLanguages[] = {QLocale::Hindi, QLocale::Romanian, QLocale::Swedish};

// One table row. A row is found by comparing context and source byte for byte, so source must
// repeat Qt's English text exactly, with its "&", "%1" and line breaks.
struct OwnQtText {
    const char *context;
    const char *source;
    // Same order as kOwnLanguages. Write "" where a language has no text: a shorter list still
    // compiles, but leaves a null pointer that translate would dereference. A new language
    // therefore needs an entry in each row.
    const char *translations[std::size(kOwnLanguages)];
};

// Every text Qt's own file dialog shows: its labels, buttons, tool tips,
// menus, messages, the list's columns and the types of its entries, and the
// menu of its name field. "&" marks the key pressed with Alt; in Hindi a
// Latin letter after the text, as a mark inside a Devanagari word would
// split its letters apart.
constexpr OwnQtText kOwnTexts[] = {
    {"QFileDialog", "Open", {"खोलें", "Deschide", "Öppna"}},
    {"QFileDialog", "&Open", {"खोलें (&O)", "&Deschide", "&Öppna"}},
    {"QFileDialog", "&Choose", {"चुनें (&C)", "&Alege", "&Välj"}},
    {"QFileDialog", "&Save", {"सहेजें (&S)", "&Salvează", "&Spara"}},
    {"QFileDialog", "Save As", {"इस रूप में सहेजें", "Salvează ca", "Spara som"}},
    {"QFileDialog", "Find Directory", {"फ़ोल्डर चुनें", "Alege dosarul", "Välj mapp"}},
    {"QFileDialog", "Look in:", {"इसमें देखें:", "Caută în:", "Leta i:"}},
    {"QFileDialog", "File &name:", {"फ़ाइल का नाम (&N):", "&Nume fișier:", "Fil&namn:"}},
    {"QFileDialog", "Directory:", {"फ़ोल्डर:", "Dosar:", "Mapp:"}},
    {"QFileDialog", "Files of type:", {"फ़ाइल का प्रकार:", "Fișiere de tipul:", "Filer av typen:"}},
    {"QFileDialog", "Back", {"पीछे", "Înapoi", "Bakåt"}},
    {"QFileDialog", "Go back", {"पीछे जाएं", "Mergi înapoi", "Gå bakåt"}},
    {"QFileDialog", "Forward", {"आगे", "Înainte", "Framåt"}},
    {"QFileDialog", "Go forward", {"आगे जाएं", "Mergi înainte", "Gå framåt"}},
    {"QFileDialog", "Parent Directory", {"ऊपर का फ़ोल्डर", "Dosarul părinte", "Överordnad mapp"}},
    {"QFileDialog", "Go to the parent directory",
     {"ऊपर के फ़ोल्डर में जाएं", "Mergi la dosarul părinte", "Gå till överordnad mapp"}},
    {"QFileDialog", "Create New Folder", {"नया फ़ोल्डर बनाएं", "Creează un dosar nou", "Skapa ny mapp"}},
    {"QFileDialog", "Create a New Folder", {"एक नया फ़ोल्डर बनाएं", "Creează un dosar nou", "Skapa en ny mapp"}},
    {"QFileDialog", "List View", {"सूची दृश्य", "Vizualizare listă", "Listvy"}},
    {"QFileDialog", "Change to list view mode",
     {"सूची दृश्य पर जाएं", "Treci la vizualizarea listă", "Byt till listvy"}},
    {"QFileDialog", "Detail View", {"विवरण दृश्य", "Vizualizare detaliată", "Detaljvy"}},
    {"QFileDialog", "Change to detail view mode",
     {"विवरण दृश्य पर जाएं", "Treci la vizualizarea detaliată", "Byt till detaljvy"}},
    {"QFileDialog", "Sidebar", {"साइडबार", "Bară laterală", "Sidopanel"}},
    {"QFileDialog", "List of places and bookmarks",
     {"स्थानों और बुकमार्क की सूची", "Lista locurilor și a marcajelor", "Lista över platser och bokmärken"}},
    {"QFileDialog", "Recent Places", {"हाल के स्थान", "Locuri recente", "Senaste platser"}},
    {"QFileDialog", "Files", {"फ़ाइलें", "Fișiere", "Filer"}},
    {"QFileDialog", "Directories", {"फ़ोल्डर", "Dosare", "Mappar"}},
    {"QFileDialog", "All Files (*)", {"सभी फ़ाइलें (*)", "Toate fișierele (*)", "Alla filer (*)"}},
    {"QFileDialog", "All files (*)", {"सभी फ़ाइलें (*)", "Toate fișierele (*)", "Alla filer (*)"}},
    {"QFileDialog", "Show &hidden files",
     {"छिपी फ़ाइलें दिखाएं (&H)", "Afișează fișierele &ascunse", "Visa &dolda filer"}},
    {"QFileDialog", "&Rename", {"नाम बदलें (&R)", "&Redenumește", "&Byt namn"}},
    {"QFileDialog", "&Delete", {"मिटाएं (&D)", "Ș&terge", "&Radera"}},
    {"QFileDialog", "Delete", {"मिटाएं", "Șterge", "Radera"}},
    {"QFileDialog", "&New Folder", {"नया फ़ोल्डर (&N)", "Dosar &nou", "&Ny mapp"}},
    {"QFileDialog", "New Folder", {"नया फ़ोल्डर", "Dosar nou", "Ny mapp"}},
    {"QFileDialog", "Remove", {"हटाएं", "Elimină", "Ta bort"}},
    {"QFileDialog", "Are you sure you want to delete '%1'?",
     {"क्या आप वाकई '%1' को मिटाना चाहते हैं?", "Sigur vrei să ștergi „%1”?",
      "Är du säker på att du vill radera ”%1”?"}},
    {"QFileDialog", "'%1' is write protected.\nDo you want to delete it anyway?",
     {"'%1' लिखने से सुरक्षित है।\nक्या आप फिर भी इसे मिटाना चाहते हैं?",
      "„%1” este protejat la scriere.\nVrei totuși să îl ștergi?",
      "”%1” är skrivskyddad.\nVill du radera den ändå?"}},
    {"QFileDialog", "Could not delete directory.",
     {"फ़ोल्डर मिटाया नहीं जा सका।", "Dosarul nu a putut fi șters.", "Det gick inte att radera mappen."}},
    {"QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.",
     {"%1\nफ़ाइल नहीं मिली।\nकृपया जांचें कि फ़ाइल का नाम सही दिया गया है।",
      "%1\nFișierul nu a fost găsit.\nVerifică dacă numele fișierului este corect.",
      "%1\nFilen hittades inte.\nKontrollera att filnamnet är rätt."}},
    {"QFileDialog", "%1\nDirectory not found.\nPlease verify the correct directory name was given.",
     {"%1\nफ़ोल्डर नहीं मिला।\nकृपया जांचें कि फ़ोल्डर का नाम सही दिया गया है।",
      "%1\nDosarul nu a fost găsit.\nVerifică dacă numele dosarului este corect.",
      "%1\nMappen hittades inte.\nKontrollera att mappnamnet är rätt."}},
    {"QFileDialog", "%1 already exists.\nDo you want to replace it?",
     {"%1 पहले से मौजूद है।\nक्या आप इसे बदलना चाहते हैं?", "%1 există deja.\nVrei să îl înlocuiești?",
      "%1 finns redan.\nVill du ersätta den?"}},

    {"QFileSystemModel", "Name", {"नाम", "Nume", "Namn"}},
    {"QFileSystemModel", "Size", {"आकार", "Dimensiune", "Storlek"}},
    {"QFileSystemModel", "Type", {"प्रकार", "Tip", "Typ"}},
    {"QFileSystemModel", "Kind", {"प्रकार", "Tip", "Typ"}},
    {"QFileSystemModel", "Date Modified", {"बदलने की तिथि", "Data modificării", "Ändringsdatum"}},
    {"QFileSystemModel", "Computer", {"कंप्यूटर", "Computer", "Dator"}},

    {"QAbstractFileIconProvider", "Folder", {"फ़ोल्डर", "Dosar", "Mapp"}},
    {"QAbstractFileIconProvider", "File", {"फ़ाइल", "Fișier", "Fil"}},
    {"QAbstractFileIconProvider", "Drive", {"ड्राइव", "Unitate", "Enhet"}},
    {"QAbstractFileIconProvider", "Alias", {"उपनाम", "Alias", "Alias"}},
    {"QAbstractFileIconProvider", "Shortcut", {"शॉर्टकट", "Scurtătură", "Genväg"}},
    {"QAbstractFileIconProvider", "Unknown", {"अज्ञात", "Necunoscut", "Okänd"}},

    // The types of the pictures listed, where the system names them in
    // English only; keyed by their media type.
    {"QMimeType", "image/png", {"PNG छवि", "", ""}},
    {"QMimeType", "image/jpeg", {"JPEG छवि", "", ""}},
    {"QMimeType", "image/gif", {"GIF छवि", "", ""}},
    {"QMimeType", "image/webp", {"WebP छवि", "Imagine WebP", ""}},

    {"QPlatformTheme", "OK", {"ठीक है", "OK", "OK"}},
    {"QPlatformTheme", "Cancel", {"रद्द करें", "Anulează", "Avbryt"}},
    {"QPlatformTheme", "&Yes", {"हाँ (&Y)", "&Da", "&Ja"}},
    {"QPlatformTheme", "&No", {"नहीं (&N)", "&Nu", "&Nej"}},
    {"QGnomeTheme", "&OK", {"ठीक है (&O)", "&OK", "&OK"}},
    {"QGnomeTheme", "&Cancel", {"रद्द करें (&C)", "&Anulează", "&Avbryt"}},

    {"QLineEdit", "&Undo", {"पूर्ववत करें (&U)", "&Anulează", "&Ångra"}},
    {"QLineEdit", "&Redo", {"फिर से करें (&R)", "&Refă", "&Gör om"}},
    {"QLineEdit", "Cu&t", {"काटें (&T)", "&Decupează", "Klipp &ut"}},
    {"QLineEdit", "&Copy", {"कॉपी करें (&C)", "&Copiază", "&Kopiera"}},
    {"QLineEdit", "&Paste", {"चिपकाएं (&P)", "&Lipește", "Klistra &in"}},
    {"QLineEdit", "Delete", {"मिटाएं", "Șterge", "Ta bort"}},
    {"QLineEdit", "Select All", {"सभी चुनें", "Selectează tot", "Markera alla"}},
};

// Underlining a letter inside an Arabic or Devanagari word splits the word
// where the underline starts and ends. Such a text marks the Alt key after
// itself instead, with the letter the English text marks.
QString withJoinedLetters(const QString &text, const char *sourceText)
{
    // Tested on the letter right after the mark, so a text already ending in "(&O)" does not count
    // as split.
    const auto splits = [](QChar c) {
        return c.script() == QChar::Script_Arabic || c.script() == QChar::Script_Devanagari;
    };
    // Collects the text without the marks that would split a word; it is used only if at least one
    // was dropped.
    QString out;
    bool moved = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A doubled "&&" stands for a literal ampersand, not a key mark. Both characters are
        // copied and skipped together, or the second would be taken for a mark of the letter after
        // it.
        if (text[i] == u'&' && i + 1 < text.size() && text[i + 1] == u'&') {
            out += QStringLiteral("&&");
            ++i;
        } else if (text[i] == u'&' && i + 1 < text.size() && splits(text[i + 1])) {
            // The mark is dropped here and its replacement is appended after the loop.
            moved = true;
        } else {
            out += text[i];
        }
    }
    // Texts in other scripts, such as "&Öppna", leave here unchanged with the mark where the
    // translation put it.
    if (!moved)
        return text;
    // The key the English text marks, if any.
    const QString source = QString::fromUtf8(sourceText);
    // Stops one short of the end, since a mark needs a letter after it. When the English text
    // marks none, the result simply has no Alt key.
    for (qsizetype i = 0; i + 1 < source.size(); ++i) {
        if (source[i] == u'&' && source[i + 1] == u'&') {
            ++i;
        } else if (source[i] == u'&' && source[i + 1].isLetterOrNumber()) {
            // A closing colon stays last: with "File &name:" as source, a translation ending in
            // ":" loses it, gains " (&N)" and gets the colon back, ending in " (&N):".
            const bool colon = out.endsWith(u':');
            if (colon)
                out.chop(1);
            out += QStringLiteral(" (&") + source[i + 1].toUpper() + u')';
            if (colon)
                out += u':';
            // Only the first mark counts, so one suffix at most is added.
            break;
        }
    }
    return out;
}

} // namespace

// Prefers a translation file found in Qt's translations folder; the built-in table is a fallback,
// so a file that exists for one of its languages wins. May be called again for another locale, as
// each call starts by forgetting the earlier choice.
bool QtTextsTranslator::loadFor(const QLocale &locale)
{
    // Reset before loading, because translate reads the table whenever a column is set, even if a
    // file has been loaded since.
    ownColumn_ = -1;
    if (load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return true;
    // Only the language is compared, not the territory: any Swedish locale gives column 2, any
    // Romanian one column 1.
    for (int column = 0; column < int(std::size(kOwnLanguages)); ++column)
        if (kOwnLanguages[column] == locale.language())
            ownColumn_ = column;
    return ownColumn_ >= 0;
}

// Overridden because the base class knows only about loaded files.
// QCoreApplication::installTranslator asks this and, when told the translator is empty, returns
// false and sends no LanguageChange event, which would happen with the table in use.
bool QtTextsTranslator::isEmpty() const
{
    return ownColumn_ < 0 && QTranslator::isEmpty();
}

// A null result means "not found": Qt then asks the next installed translator and finally shows
// the English source. An empty but non-null string would count as a translation and show as blank.
QString QtTextsTranslator::translate(const char *context, const char *sourceText, const char *disambiguation,
                                     int n) const
{
    // Table texts skip withJoinedLetters, as the Hindi rows already carry their mark after the
    // word. The disambiguation and n play no part here.
    if (ownColumn_ >= 0) {
        // strcmp must not be given a null pointer.
        if (!context || !sourceText)
            return QString();
        // The first matching row decides. An "" entry becomes a null string, so "image/png" in
        // Swedish (column 2) falls through to whatever Qt would show otherwise.
        for (const OwnQtText &text : kOwnTexts)
            if (std::strcmp(text.context, context) == 0 && std::strcmp(text.source, sourceText) == 0)
                return *text.translations[ownColumn_] ? QString::fromUtf8(text.translations[ownColumn_]) : QString();
        return QString();
    }
    QString text = QTranslator::translate(context, sourceText, disambiguation, n);
    // Limited to this one context, so that other missing texts do not pick up a file dialog
    // wording by accident.
    if (text.isEmpty() && context && std::strcmp(context, "QAbstractFileIconProvider") == 0) {
        // Earlier Qt named them in the file dialog's context, without a comment.
        text = QTranslator::translate("QFileDialog", sourceText, disambiguation, n);
        if (text.isEmpty())
            text = QTranslator::translate("QFileDialog", sourceText, nullptr, n);
    }
    // Runs after the fallback, so a text from either context is treated alike; those without "&"
    // skip the work.
    if (text.contains(u'&'))
        text = withJoinedLetters(text, sourceText);
    return text;
}

} // namespace trevalo
