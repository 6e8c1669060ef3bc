/*
 * Swaps process-wide state (documents service, export date, snack sink, limits, user, token,
 * configuration) for test values in SetUp and resets it in TearDown, so that a test can run a real
 * export and look at the file it leaves. A test builds its post with the helpers at the end,
 * passes it to exportAndWait, then reads the result through pathOf and pagesOf. The expected file
 * name comes from the title and the same date the export is given, which is how both sides meet at
 * one path. Tests fill the catalogue lists themselves; TearDown empties them.
 */
#pragma once

// What the export tests share: a documents folder of their own behind a fake
// documents service, a fixed export date, a signed-in user, the snack messages,
// a window for the dialogs and a backend that takes notices.

#include "controller/app_config.h"
#include "controller/documents.h"
#include "controller/global_variables.h"
#include "controller/pdf/pdf_controller.h"
#include "controller/post_services.h"
#include "generated/intl/messages_all.h"
#include "model/diet.h"
#include "model/training.h"
#include "pdf/pdf_tools.h"
#include "support/run_task.h"
#include "ui/frame_support.h"
#include "widget/post/pdf_export.h"
#include "widget/kit/app_dialog.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace trevalo::testing {

class FakeDocuments final : public DocumentsService {
public:
    QString folder;
    bool openSucceeds = true;
    std::vector<QString> opened;

    QString documentsFolder() const override { return folder; }
    bool openFile(const QString &path, QString *error) override
    {
        // Recorded before the outcome is decided, so a refused open still shows up in opened.
        opened.push_back(path);
        if (!openSucceeds && error)
            *error = QStringLiteral("no viewer");
        return openSucceeds;
    }
};

inline constexpr char kNoticePath[] = "/wp-json/trevalo/v2/add_notification";

class PdfExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        intl::resetMessagesForTests();
        ASSERT_TRUE(temp.isValid());
        documents = std::make_shared<FakeDocuments>();
        // Only the path is set, the folder is not created here. QDir lists nothing for a folder
        // that does not exist, so savedFiles() is empty until something creates it.
        documents->folder = temp.filePath(QStringLiteral("Documents"));
        setDocumentsService(documents);
        // Reads today at each call, so a test that changes the date later moves both the export
        // and pathOf with it.
        setPdfExportDateSource([this] { return today; });
        setSnackSink([this](const QString &message) { snacks.push_back(message); });
        savedLimits = pictureFetchLimits();

        // A fresh User first, so that no field set by an earlier test survives. With the date
        // format below, 5 March 2026 reads 05/03/2026, the text the page tests expect at the foot
        // of a page.
        globalCurrentUser = User();
        globalCurrentUser.userUsername = QStringLiteral("ana");
        globalCurrentUser.userDateFormat = QStringLiteral("dd/MM/yyyy");
        globalToken = QStringLiteral("secret-token");

        backend.route(kNoticePath, 200, R"({"success":true,"id":"1"})");
        // One copy is kept whole for TearDown; a second one gets the test server's address and
        // leaves every other setting alone.
        savedConfig = appConfig();
        AppConfig config = *savedConfig;
        config.backendBaseUrl = backend.baseUrl();
        setAppConfig(config);

        window.resize(600, 800);
        window.show();
    }

    void TearDown() override
    {
        // Dialogs left open belong to this window; close them with it.
        for (AppDialog *dialog : window.findChildren<AppDialog *>())
            dialog->done(QDialog::Rejected);
        // Closing a dialog does not remove it from the window's children at once, so this waits
        // until none is left before the state below is reset.
        EXPECT_TRUE(waitUntil([this] { return window.findChildren<AppDialog *>().isEmpty(); }));
        setAppConfig(*savedConfig);
        setPictureFetchLimits(savedLimits);
        // This sink and the date source below capture the fixture, so they must be dropped before
        // it is destroyed.
        setSnackSink({});
        setPdfExportDateSource({});
        setDocumentsService(nullptr);
        globalCurrentUser = User();
        globalToken.clear();
        globalListExercises.clear();
        globalListFoods.clear();
    }

    QString folder() const { return documents->folder; }
    QString pathOf(const QString &title) const { return QDir(folder()).filePath(pdfFileName(title, today)); }
    QStringList savedFiles() const { return QDir(folder()).entryList(QDir::Files); }
    int notices() const { return backend.count(kNoticePath); }

    // The dialog of that name on the window, while it is open.
    AppDialog *openDialog(const char *name) const
    {
        // A closed dialog stays a child until it is deleted, so visibility decides, not mere
        // presence.
        for (AppDialog *dialog : window.findChildren<AppDialog *>(QString::fromLatin1(name)))
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }
    int openDialogs(const char *name) const
    {
        int count = 0;
        for (AppDialog *dialog : window.findChildren<AppDialog *>(QString::fromLatin1(name)))
            count += dialog->isVisible();
        return count;
    }
    QPushButton *button(AppDialog *dialog, const char *name) const
    {
        // Accepts null, so the result of openDialog can be passed straight in.
        return dialog ? dialog->findChild<QPushButton *>(QString::fromLatin1(name)) : nullptr;
    }

    // Runs one export to its end and waits for the saver's message.
    bool exportAndWait(std::shared_ptr<const Post> post)
    {
        // Counted before the export starts, so a message that arrives while the task still runs is
        // not missed. True means that some message came, of success or of failure; whether a file
        // was written has to be checked apart.
        const std::size_t before = snacks.size();
        runTask(runPdfExport(&window, std::move(post)));
        return waitUntil([&] { return snacks.size() > before; });
    }
    // The exported file's text, one entry per page.
    QStringList pagesOf(const QString &title) const { return pdftools::pageTexts(pathOf(title)); }

    // Declared first and therefore destroyed last, after the window and the server.
    QTemporaryDir temp;
    std::shared_ptr<FakeDocuments> documents;
    QDate today{2026, 3, 5};
    std::vector<QString> snacks;
    RoutedServer backend;
    std::optional<AppConfig> savedConfig;
    PictureFetchLimits savedLimits;
    QWidget window;
};

// Builds the food through fromJson. Amounts are per 100 g: 52 kcal here and a portion of 150 g
// give the 78 kcal that the energy test expects.
inline Food catalogueFood(qint64 id, const QString &title, qint64 kcal, double proteins = 0, double carbs = 0,
                          double sugars = 0, double fats = 0, double saturated = 0, const QString &picture = {})
{
    return Food::fromJson(Json{{"id", id},
                               {"title", title.toStdString()},
                               {"content", "Description of " + title.toStdString()},
                               {"featured_image", picture.toStdString()},
                               {"alimento_calorias", kcal},
                               {"alimento_proteinas", proteins},
                               {"alimento_hidratos_de_carbono", carbs},
                               {"alimento_azucares", sugars},
                               {"alimento_grasas_totales", fats},
                               {"alimento_grasas_saturadas", saturated}});
}

// Author and recipient differ unless a test passes the same name for both. The diet type is the
// stored key, which the exported page shows as "Definition / Lose Weight".
inline std::shared_ptr<const Diet> dietOf(const QString &title, std::vector<DietMeal> meals,
                                          const QString &author = QStringLiteral("marta"),
                                          const QString &recipient = QStringLiteral("ana"))
{
    return std::make_shared<Diet>(Diet::Args{
        .post = {.postTitle = title, .authorName = author, .userRecipientName = recipient},
        .dietType = QStringLiteral("Definición"),
        .dietMeals = std::move(meals),
    });
}

inline std::shared_ptr<const Training> trainingOf(const QString &title, std::vector<TrainingDay> days,
                                                  const QString &author = QStringLiteral("marta"),
                                                  const QString &recipient = QStringLiteral("ana"))
{
    return std::make_shared<Training>(Training::Args{
        .post = {.postTitle = title, .authorName = author, .userRecipientName = recipient},
        .trainingType = QStringLiteral("Definición"),
        .trainingDays = std::move(days),
    });
}

// A meal of one option with these foods (id, grams).
inline DietMeal mealOf(const QString &name, std::vector<DietFood> foods)
{
    // An empty list still makes one option without foods, which is not the same as a meal without
    // options.
    return DietMeal(name, {DietMealOption(std::move(foods))});
}

} // namespace trevalo::testing
