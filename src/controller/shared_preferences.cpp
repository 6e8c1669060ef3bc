#include "controller/shared_preferences.h"

#include "controller/app_config.h"
#include "controller/global_variables.h"
#include "controller/signal_waiter.h"
#include "model/json.h"
#include "model/json_bounded.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <qt6keychain/keychain.h>

#include <chrono>
#include <coroutine>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace trevalo {

namespace {

Q_LOGGING_CATEGORY(lcPreferences, "trevalo.preferences")

const QString kPreviousVersion = QStringLiteral("previousVersion");
const QString kTheme = QStringLiteral("theme");
const QString kLanguage = QStringLiteral("language");
const QString kCrono = QStringLiteral("crono");
const QString kVolume = QStringLiteral("volumesound");
const QString kExerciseList = QStringLiteral("exerciseList");
const QString kFoodList = QStringLiteral("foodList");
const QString kToken = QStringLiteral("token");
const QString kWindowGeometry = QStringLiteral("windowGeometry");

// One settings object for the whole run, so every write is seen by every
// later read. The preferences share the program's settings file; what an
// earlier version kept in a file of their own comes over first.
QSettings &settings()
{
    static const bool carried = carryOverPreferences(QSettings().fileName(), appConfigPath());
    Q_UNUSED(carried);
    static QSettings instance(appConfigPath(), QSettings::IniFormat);
    return instance;
}

// Whether both paths name one file (as two spellings do in a folder that
// ignores case).
bool sameFile(const QString &a, const QString &b)
{
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

template <typename T>
std::optional<T> readSetting(const QString &key)
{
    QSettings &store = settings();
    if (!store.contains(key))
        return std::nullopt;
    return store.value(key).value<T>();
}

void writeSetting(const QString &key, const QVariant &value)
{
    QSettings &store = settings();
    store.setValue(key, value);
    store.sync();
    if (store.status() != QSettings::NoError)
        throw std::runtime_error("The preferences could not be saved (" + key.toStdString() + ")");
}

// --- Catalogue caches: one file per catalogue, one JSON text per line. ---

QString cachePath(const QString &key)
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u'/' + key + QStringLiteral(".jsonl");
}

template <typename Entry>
void writeCache(const QString &key, const std::vector<Entry> &entries)
{
    QByteArray text;
    for (const Entry &entry : entries) {
        text += QByteArray::fromStdString(entry.toJson().dump());
        text += '\n';
    }

    const QString path = cachePath(key);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw std::runtime_error("Cannot create the folder of " + path.toStdString());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw std::runtime_error("Cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
}

template <typename Entry>
std::vector<Entry> readCache(const QString &key)
{
    std::vector<Entry> entries;
    QFile file(cachePath(key));
    if (!file.exists())
        return entries;
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read " + file.fileName().toStdString() + ": " +
                                 file.errorString().toStdString());
    const QByteArray text = file.readAll();

    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QByteArrayView line(text.constData() + start, end - start);
        try {
            entries.push_back(Entry::fromJson(wire::parseBounded<Json>(line.begin(), line.end())));
        } catch (const std::exception &e) {
            throw std::runtime_error("Cached entry " + std::to_string(entries.size()) + " of " + key.toStdString() +
                                     " cannot be read: " + e.what());
        }
        start = end + 1;
    }
    return entries;
}

void removeCache(const QString &key)
{
    QFile file(cachePath(key));
    if (file.exists() && !file.remove())
        throw std::runtime_error("Cannot remove " + file.fileName().toStdString() + ": " +
                                 file.errorString().toStdString());
}

// --- Session token: the credential store only, never a plain-text fallback. ---

using namespace std::chrono_literals;

std::chrono::milliseconds storeAnswerLimit = 20s;

// The store's backend keeps a raw pointer to the job until it answers, so a
// job is deleted only after it has finished: at once when its answer was
// awaited, on its own when it came too late.
struct JobDeleter {
    void operator()(QKeychain::Job *job) const { job->deleteLater(); }
};

// The program's name, as the credential store shows it.
QString keychainService()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("TreValo") : name;
}

template <typename JobType>
std::unique_ptr<JobType, JobDeleter> makeJob()
{
    std::unique_ptr<JobType, JobDeleter> job(new JobType(keychainService()));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(kToken);
    return job;
}

// Runs the job and waits for its answer, at most storeAnswerLimit. A store
// that does not answer (frozen, gone from the bus, waiting on an unlock
// prompt nobody answers) gets the job handed over: it deletes itself once it
// finishes, and false is returned; its late answer reaches nothing here.
template <typename JobType>
QCoro::Task<bool> run(std::unique_ptr<JobType, JobDeleter> &job)
{
    auto answer = nextSignal(job.get(), &QKeychain::Job::finished, storeAnswerLimit);
    answer.listen();
    job->start();
    const std::optional<QKeychain::Job *> answered = co_await std::move(answer);
    if (answered)
        co_return true;
    job.release()->setAutoDelete(true);
    qCInfo(lcPreferences) << "The credential store did not answer; the session is not kept";
    co_return false;
}

// No credential store on this system, or none reachable (the Secret Service
// reports an absent bus or keyring as OtherError): the session is simply not
// kept. The secret itself never appears in a message.
bool storeUnavailable(const QKeychain::Job &job)
{
    switch (job.error()) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::OtherError:
        qCInfo(lcPreferences) << "No credential store, the session is not kept:" << job.errorString();
        return true;
    default:
        return false;
    }
}

[[noreturn]] void throwKeychainError(const QKeychain::Job &job)
{
    throw std::runtime_error("Credential store: " + job.errorString().toStdString());
}

} // namespace

QCoro::Task<std::optional<QString>> UserPreferences::getPreviousVersion()
{
    co_return readSetting<QString>(kPreviousVersion);
}

QCoro::Task<void> UserPreferences::setPreviousVersion(QString version)
{
    writeSetting(kPreviousVersion, version);
    co_return;
}

void UserPreferences::setStoreAnswerLimit(std::chrono::milliseconds limit)
{
    storeAnswerLimit = limit;
}

QCoro::Task<std::optional<QString>> UserPreferences::getToken()
{
    auto job = makeJob<QKeychain::ReadPasswordJob>();
    const bool ran = co_await run(job);
    if (!ran)
        co_return std::nullopt;
    const QKeychain::Error error = job->error();
    if (error == QKeychain::NoError)
        co_return job->textData();
    // A store that cannot be read (absent, locked, refused) holds no session.
    if (error != QKeychain::EntryNotFound && !storeUnavailable(*job))
        qCWarning(lcPreferences) << "The stored session cannot be read:" << job->errorString();
    co_return std::nullopt;
}

QCoro::Task<void> UserPreferences::setToken(QString token)
{
    auto job = makeJob<QKeychain::WritePasswordJob>();
    job->setTextData(token);
    const bool ran = co_await run(job);
    if (!ran)
        co_return;
    const QKeychain::Error error = job->error();
    if (error != QKeychain::NoError && !storeUnavailable(*job))
        throwKeychainError(*job);
}

QCoro::Task<void> UserPreferences::removeToken()
{
    auto job = makeJob<QKeychain::DeletePasswordJob>();
    const bool ran = co_await run(job);
    if (!ran)
        co_return;
    const QKeychain::Error error = job->error();
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound && !storeUnavailable(*job))
        throwKeychainError(*job);
}

QCoro::Task<std::optional<bool>> UserPreferences::getThemeApp()
{
    co_return readSetting<bool>(kTheme);
}

QCoro::Task<void> UserPreferences::setThemeApp(bool isDark)
{
    writeSetting(kTheme, isDark);
    co_return;
}

QCoro::Task<std::optional<QString>> UserPreferences::getLanguage()
{
    co_return readSetting<QString>(kLanguage);
}

QCoro::Task<void> UserPreferences::setLanguage(QString code)
{
    writeSetting(kLanguage, code);
    co_return;
}

QCoro::Task<std::optional<QStringList>> UserPreferences::getCronoConfig()
{
    co_return readSetting<QStringList>(kCrono);
}

QCoro::Task<void> UserPreferences::setCronoConfig(QStringList values)
{
    writeSetting(kCrono, values);
    co_return;
}

QCoro::Task<std::optional<bool>> UserPreferences::getVolumeApp()
{
    co_return readSetting<bool>(kVolume);
}

QCoro::Task<void> UserPreferences::setVolumeApp(bool isOn)
{
    writeSetting(kVolume, isOn);
    co_return;
}

bool carryOverPreferences(const QString &from, const QString &to)
{
    if (from == to || !QFileInfo::exists(from) || sameFile(from, to))
        return false;
    const QSettings old(from, QSettings::IniFormat);
    if (old.status() != QSettings::NoError) {
        qCWarning(lcPreferences) << "The preferences in" << from << "cannot be read; they stay there";
        return false;
    }
    QSettings kept(to, QSettings::IniFormat);
    for (const QString &key : old.allKeys()) {
        if (!kept.contains(key))
            kept.setValue(key, old.value(key));
    }
    kept.sync();
    if (kept.status() != QSettings::NoError) {
        qCWarning(lcPreferences) << "The preferences in" << from << "could not be written to" << to;
        return false;
    }
    // Gone only once everything it held is kept, so it comes over once.
    if (!QFile::remove(from))
        qCWarning(lcPreferences) << "Cannot remove" << from << "after carrying its preferences over";
    return true;
}

QByteArray storedWindowGeometry()
{
    return readSetting<QByteArray>(kWindowGeometry).value_or(QByteArray());
}

void storeWindowGeometry(const QByteArray &geometry)
{
    try {
        writeSetting(kWindowGeometry, geometry);
    } catch (const std::exception &e) {
        // The next run opens at its default place.
        qCWarning(lcPreferences) << e.what();
    }
}

// A cache that cannot be read is dropped: the catalogue starts empty and the
// start-up downloads it again, rather than failing at every start.
template <typename Entry>
std::vector<Entry> readCacheOrDrop(const QString &key)
{
    try {
        return readCache<Entry>(key);
    } catch (const std::exception &e) {
        qWarning("Dropping the cached %s: %s", qUtf8Printable(key), e.what());
        QFile::remove(cachePath(key));
        return {};
    }
}

QCoro::Task<void> UserPreferences::getExerciseList()
{
    globalListExercises = readCacheOrDrop<Exercise>(kExerciseList);
    catalogueReplaced();
    co_return;
}

QCoro::Task<void> UserPreferences::getFoodList()
{
    globalListFoods = readCacheOrDrop<Food>(kFoodList);
    catalogueReplaced();
    co_return;
}

QCoro::Task<void> UserPreferences::setExerciseList()
{
    writeCache(kExerciseList, globalListExercises);
    co_return;
}

QCoro::Task<void> UserPreferences::setFoodList()
{
    writeCache(kFoodList, globalListFoods);
    co_return;
}

QCoro::Task<void> UserPreferences::removeExerciseList()
{
    removeCache(kExerciseList);
    co_return;
}

QCoro::Task<void> UserPreferences::removeFoodList()
{
    removeCache(kFoodList);
    co_return;
}

} // namespace trevalo
