#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace trevalo::testing {

// Qt's warnings while the catcher lives.
class WarningCatcher {
public:
    WarningCatcher()
    {
        previous_ = qInstallMessageHandler(&WarningCatcher::handle);
        caught().clear();
    }
    ~WarningCatcher() { qInstallMessageHandler(previous_); }
    WarningCatcher(const WarningCatcher &) = delete;
    WarningCatcher &operator=(const WarningCatcher &) = delete;

    static QStringList &caught()
    {
        static QStringList list;
        return list;
    }
    // The caught warnings without the offscreen platform's notice that it
    // cannot pass size hints on: what the program itself said.
    static QStringList programs()
    {
        QStringList list = caught();
        list.removeIf([](const QString &w) { return w.contains(u"propagateSizeHints"); });
        return list;
    }
    // Whether a caught warning holds this text.
    static bool saw(const QString &part) { return caught().join(u'\n').contains(part); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (type >= QtWarningMsg)
            caught() << text;
    }
    QtMessageHandler previous_;
};

} // namespace trevalo::testing
