#pragma once

// A settings page for the customer "ana" against a routed backend: the
// update address, the multipart fields a save sends, and a navigator of its
// own that collects the snacks.

#include "support/recording_server.h"
#include "ui/frame_fixture.h"
#include "widget/kit/choosers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <utility>
#include <vector>

namespace trevalo::testing {

using Fields = std::vector<std::pair<QString, QString>>;

inline const QByteArray kUpdate = "/wp-json/trevalo/v2/updateUser/ana";
inline const QByteArray kGetUser = "/wp-json/trevalo/v2/getUser/ana";

enum class FileParts { Kept, Skipped };

// The fields of a multipart body, in order; file parts too unless skipped.
inline Fields multipartFields(const RecordingServer::Recorded &request, FileParts files = FileParts::Kept)
{
    const QByteArray type = request.header("Content-Type");
    const int at = type.indexOf("boundary=");
    if (at < 0)
        return {};
    QByteArray boundary = type.mid(at + 9);
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    Fields fields;
    const QByteArray &all = request.body;
    qsizetype from = 0;
    const QByteArray marker = "--" + boundary;
    while ((from = all.indexOf(marker, from)) >= 0) {
        from += marker.size();
        if (all.mid(from, 2) == "--")
            break;
        const qsizetype headersEnd = all.indexOf("\r\n\r\n", from);
        const qsizetype next = all.indexOf(marker, headersEnd);
        if (headersEnd < 0 || next < 0)
            break;
        const QByteArray headers = all.mid(from, headersEnd - from);
        if (files == FileParts::Kept || !headers.contains("filename=")) {
            const qsizetype nameAt = headers.indexOf("name=\"") + 6;
            const QByteArray name = headers.mid(nameAt, headers.indexOf('"', nameAt) - nameAt);
            const QByteArray value = all.mid(headersEnd + 4, next - headersEnd - 4 - 2);
            fields.emplace_back(QString::fromUtf8(name), QString::fromUtf8(value));
        }
        from = next;
    }
    return fields;
}

// The fields of the first update the server received.
inline Fields firstUpdate(const RecordingServer &server)
{
    for (const auto &request : server.requests())
        if (request.target == kUpdate)
            return multipartFields(request);
    return {};
}

// Signed in as "ana" with the update answered; the page goes on nav, over a
// blank page, and the choosers a test replaces are put back afterwards.
class SettingsPageTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        savedChoosers = choosers();
        setSnackSink([this](const QString &message) { snacks.push_back(message); });
        globalToken = QStringLiteral("tok-123");
        globalCurrentUser.userUsername = QStringLiteral("ana");
        server.route(kUpdate, 200, "{}");
    }

    void TearDown() override
    {
        setSnackSink({});
        choosers() = savedChoosers;
        FrameTest::TearDown();
    }

    void showNavigator()
    {
        nav.resize(420, 900);
        nav.show();
        nav.push(new QWidget);
    }

    Navigator nav;
    std::vector<QString> snacks;
    Choosers savedChoosers;
};

} // namespace trevalo::testing
