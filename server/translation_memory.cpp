/*
 * Reads a folder of JSON catalogues into a hash from target language to source text to
 * translation, and answers lookups from it. load fills the containers; find, forEach and size read
 * them without changing anything. A malformed file makes load throw, so a half-read memory never
 * reaches the caller.
 */
#include "translation_memory.h"

#include "source_file.h"

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace trevalo::server {

namespace {

// The value must be a string, as get_ref throws a JSON type error otherwise; load checks is_string
// before each call.
QString fromJson(const nlohmann::ordered_json &value)
{
    const std::string &utf8 = value.get_ref<const std::string &>();
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

} // namespace

TranslationMemory TranslationMemory::load(const QString &folder)
{
    TranslationMemory memory;
    // A folder that does not exist lists no files, which gives an empty memory and no error.
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        const std::string where = "translation memory " + name.toStdString() + ": ";
        const nlohmann::ordered_json doc = readJsonFile(QDir(folder).filePath(name));
        const auto language = doc.find("language");
        const auto translations = doc.find("translations");
        if (!doc.is_object() || language == doc.end() || !language->is_string() || translations == doc.end() ||
            !translations->is_object())
            throw std::runtime_error(where + "needs \"language\" and \"translations\"");
        const QString target = fromJson(*language);
        // Ties each target to one file: "pt-BR" can come from pt-BR.json alone.
        if (name != target + QStringLiteral(".json"))
            throw std::runtime_error(where + "is not named after its language");
        // Creates the entry even when the file has no translations, so targets() lists that
        // language too.
        QHash<QString, QString> &entries = memory.byTarget_[target];
        for (const auto &[text, translation] : translations->items()) {
            if (!translation.is_string() || translation.get_ref<const std::string &>().empty())
                throw std::runtime_error(where + "no translation for \"" + text + '"');
            const QString source = QString::fromStdString(text);
            memory.texts_.insert(source);
            entries.insert(source, fromJson(translation));
        }
    }
    return memory;
}

std::optional<QString> TranslationMemory::find(const QString &target, const QString &text) const
{
    const auto entries = byTarget_.constFind(target);
    if (entries == byTarget_.constEnd())
        return std::nullopt;
    const auto found = entries->constFind(text);
    if (found == entries->constEnd())
        return std::nullopt;
    return *found;
}

void TranslationMemory::forEach(
    const std::function<void(const QString &, const QString &, const QString &)> &take) const
{
    for (auto target = byTarget_.cbegin(); target != byTarget_.cend(); ++target) {
        for (auto entry = target->cbegin(); entry != target->cend(); ++entry)
            take(target.key(), entry.key(), entry.value());
    }
}

// Counts pairs, not texts: one text translated into two languages counts twice.
qsizetype TranslationMemory::size() const
{
    qsizetype n = 0;
    for (const auto &entries : byTarget_)
        n += entries.size();
    return n;
}

} // namespace trevalo::server
