/*
 * Runs a callback whenever its owner widget receives a language change, through an event filter
 * that is a child of the owner and so ends with it.
 */
#include "widget/kit/language_follower.h"

#include <QEvent>
#include <QWidget>

namespace trevalo {

namespace {

// Watches its owner for the language change every widget receives.
class LanguageFollower : public QObject {
public:
    LanguageFollower(QWidget *owner, std::function<void()> apply) : QObject(owner), apply_(std::move(apply))
    {
        owner->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange && watched == parent())
            apply_();
        // Never consumes the event, so the owner still handles the change itself.
        return false;
    }

private:
    std::function<void()> apply_;
};

} // namespace

void followLanguage(QWidget *owner, std::function<void()> apply)
{
    if (!owner || !apply)
        return;
    // Has to run before the next line, which moves the callback away.
    apply();
    new LanguageFollower(owner, std::move(apply));
}

void whenLanguageChanges(QWidget *owner, std::function<void()> apply)
{
    if (owner && apply)
        new LanguageFollower(owner, std::move(apply));
}

} // namespace trevalo
