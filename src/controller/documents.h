#pragma once

#include <QString>

#include <memory>

namespace trevalo {

// Where exported documents go and how they are opened afterwards. Tests hand
// in a fake with setDocumentsService.
class DocumentsService {
public:
    virtual ~DocumentsService() = default;
    // The user's documents folder; "" when the desktop names none.
    virtual QString documentsFolder() const = 0;
    // Opens the file with the desktop's default program for its kind; false
    // (with the reason in *error when given) when that fails.
    virtual bool openFile(const QString &path, QString *error = nullptr) = 0;
};

// The one in force; the desktop's form (QStandardPaths, QDesktopServices)
// until replaced.
DocumentsService &documentsService();
// Replaces it; null goes back to the desktop's form.
void setDocumentsService(std::shared_ptr<DocumentsService> service);

} // namespace trevalo
