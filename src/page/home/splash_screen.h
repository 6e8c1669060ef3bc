#pragma once

#include "routes/navigator.h"

#include <QEasingCurve>
#include <QPixmap>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <stdexcept>

class QMovie;

namespace trevalo {

class AppDialog;

// A version text without any digit.
class VersionFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The page of the initial route. While its opening animation plays it runs
// the start-up sequence: version and cached catalogues, network, the
// backend's status (catalogue downloads where the cache is out of date, an
// outdated program or a closed server ends the start), the change log after
// an update, and the stored session, ending on "/menu" or "/login". A failed
// start shows a dialog whose only button ends the program with exit code 0.
class SplashScreen : public QWidget, public PopGuard {
    Q_OBJECT
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
public:
    static constexpr int kAnimationMs = 3000;
    static constexpr int kStartWithoutFrameMs = 250;

    explicit SplashScreen(QWidget *parent = nullptr);

    // The notice at the foot of the page; empty at first.
    QString statusText() const { return statusText_; }

    // Negative, zero or positive as version a is lower than, equal to or
    // higher than version b. Versions compare by their runs of digits, as
    // numbers, from the left ("1.10.0" is higher than "1.9.2"); a missing
    // part counts as 0. Throws VersionFormatError for a text without digits.
    static int compareVersions(const QString &a, const QString &b);

    // The back action never closes this page.
    QCoro::Task<bool> mayPop() override;

Q_SIGNALS:
    void statusTextChanged(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void animationStart();
    void startSequence();
    const QPixmap &logo();
    QCoro::Task<void> startApp();
    QCoro::Task<void> startOnlineVersion();
    QCoro::Task<void> checkServerVersionAndUpdateApp();
    void checkAndDownloadData();
    QCoro::Task<void> showChangeLog();
    QCoro::Task<void> login();
    void replaceWith(const QString &route);
    void showErrorStartDialog(const QString &title, const QString &message);
    void setStatusText(const QString &text);

    QVariantAnimation controller_;
    QEasingCurve curve_;
    QMovie *loading_;
    QPixmap logo_;
    QString statusText_;
    bool logoLoaded_ = false;
    bool sequenceQueued_ = false;
    bool started_ = false;
};

} // namespace trevalo
