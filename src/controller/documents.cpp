/*
 * Holds one replaceable documents service; the default asks Qt for the documents folder and hands
 * files to the desktop to open.
 */
#include "controller/documents.h"

#include <QDesktopServices>
#include <QStandardPaths>
#include <QUrl>

namespace trevalo {

namespace {

class DesktopDocuments final : public DocumentsService {
public:
    QString documentsFolder() const override
    {
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }

    bool openFile(const QString &path, QString *error) override
    {
        // fromLocalFile treats the path as plain text, so a "#" or "?" in a file name is not read
        // as the start of a fragment or query.
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            return true;
        if (error)
            *error = QStringLiteral("No program opened %1").arg(path);
        return false;
    }
};

std::shared_ptr<DocumentsService> &current()
{
    static std::shared_ptr<DocumentsService> service = std::make_shared<DesktopDocuments>();
    return service;
}

} // namespace

DocumentsService &documentsService()
{
    return *current();
}

void setDocumentsService(std::shared_ptr<DocumentsService> service)
{
    current() = service ? std::move(service) : std::make_shared<DesktopDocuments>();
}

} // namespace trevalo
