/*
 * Decides which actions the signed-in user is offered for a post and runs the chosen one. select()
 * checks the value against the current offer, copies the menu's fields into an ActionState and
 * starts a detached coroutine, which works on that copy alone. Pinning, copying and removing take
 * the same course: a question, then a progress dialog over it while the request runs, then a
 * message or a refresh. Copying and removing both end in finishChange(), which closes the post's
 * own page before it calls the owner's callback.
 */
#include "widget/post/post_popup_menu.h"

#include "api/wordpress_connection.h"
#include "controller/app_config.h"
#include "controller/detached.h"
#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "generated/l10n.h"
#include "model/check.h"
#include "model/diet.h"
#include "model/training.h"
#include "routes/navigator.h"
#include "routes/page_opener.h"
#include "widget/kit/app_dialog.h"
#include "widget/kit/loading_dialog.h"

#include <QScopeGuard>

#include <algorithm>

namespace trevalo {

namespace {

// Absent and empty strings become the same here, so two absent names compare equal in the checks
// below.
QString text(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

// Ids are compared and sent as decimal text, since the user's current training and diet are held
// as strings: id 42 becomes "42".
QString idText(const Post &post)
{
    return QString::number(post.postId.value_or(0));
}

// Both pinning and the PDF export are offered for these two kinds alone.
bool isPlan(const Post &post)
{
    return post.kind() == PostKind::Training || post.kind() == PostKind::Diet;
}

// The section name of a post's kind, as the dialog titles use it.
QString kindLabel(const Post &post)
{
    const S &s = S::current();
    // Without a default label, compilers can warn here when a new kind has no case.
    switch (post.kind()) {
    case PostKind::Training:
        return s.trainingSectionLabel();
    case PostKind::Diet:
        return s.dietSectionLabel();
    case PostKind::Check:
        return s.checkSectionLabel();
    case PostKind::Exercise:
        break;
    }
    return s.zudaziruExerciseLabel();
}

// What an action works with, copied when it starts: the menu itself may be
// gone by the time a reply arrives.
struct ActionState {
    // Turns null once the widget is destroyed, so it has to be tested again after each co_await.
    QPointer<QWidget> context;
    // Shared ownership keeps the post readable until the action ends, even after its card is gone.
    std::shared_ptr<const Post> post;
    bool fromPostPage = false;
    std::function<void()> onUpdate;

    // The owner's refresh, only while the card or page that made the menu lives.
    void update(bool ownerAlive) const
    {
        // The caller passes the flag because finishChange() must read it before it closes a page.
        // An empty callback is skipped, as calling it would throw.
        if (ownerAlive && onUpdate)
            onUpdate();
    }
    // Where the next dialog opens: the context, else the question still open.
    QWidget *host(QWidget *fallback) const { return context ? context.data() : fallback; }
};

// Closes the post's own page through its back request, so that an editor
// with unsaved changes asks first; only while it is the navigator's top page.
QCoro::Task<void> closePostPage(QPointer<QWidget> page)
{
    if (!page)
        co_return;
    QPointer<Navigator> navigator = Navigator::of(page);
    if (!navigator)
        co_return;
    QWidget *top = navigator->currentPage();
    // The context may be the page itself or a widget inside it, so both count as being on top.
    // With another page on top, a pop would close the wrong one.
    if (!top || (top != page && !top->isAncestorOf(page)))
        co_return;
    // Whether the page agreed to close is not looked at; finishChange() goes on to the refresh
    // either way.
    QCoro::Task<bool> popping = navigator->maybePop();
    co_await std::move(popping);
}

// The state is taken by value, as in the other actions, because a coroutine keeps its parameters
// in its own frame; a reference could dangle after the first suspension.
QCoro::Task<void> openPost(ActionState state)
{
    QWidget *page = pages::postPage(*state.post);
    if (!page)
        co_return;
    Navigator *navigator = state.context ? Navigator::of(state.context) : nullptr;
    // The page has no owner yet, so it is deleted here instead of leaking.
    if (!navigator) {
        delete page;
        co_return;
    }
    QCoro::Task<QVariant> pushed = navigator->push(page);
    co_await std::move(pushed);
    // The refresh waits for the push to finish and ignores its result; the context is tested only
    // now because it may have gone in the meantime.
    state.update(!state.context.isNull());
}

QCoro::Task<void> pinPost(ActionState state)
{
    const S &s = S::current();
    const Post &post = *state.post;
    // False is taken to mean a diet, which holds because postMenuItemValues() offers pinning for
    // trainings and diets only.
    const bool training = post.kind() == PostKind::Training;
    const QString id = idText(post);
    // The item stays in the menu for a pinned post, so choosing it again ends here with a message
    // and sends no request.
    if (isPinnedPost(globalCurrentUser, post)) {
        showCustomSnackBar(training ? s.snackPinTrainingIsAlready() : s.snackPinDietIsAlready());
        co_return;
    }

    // The dialog can be destroyed along with its parent while the coroutine waits, hence the
    // QPointer and the tests of it below.
    QPointer<ConfirmDialog> question =
        new ConfirmDialog(state.context, training ? s.dialogPinTrainingTitle() : s.dialogPinDietTitle(),
                          training ? s.dialogPinTrainingContent() : s.dialogPinDietContent(), s.buttonPin());
    question->setObjectName(QStringLiteral("pinPostDialog"));
    QCoro::Task<bool> asking = question->ask();
    const bool confirmed = co_await std::move(asking);
    if (!confirmed)
        co_return;
    // The question stays under the progress until the request is over.
    auto closeQuestion = qScopeGuard([question] {
        if (question)
            question->done(QDialog::Accepted);
    });
    // Declared after closeQuestion and so destroyed before it: the progress goes first, then the
    // question beneath it.
    LoadingDialogGuard progress = loadingDialog(state.host(question));

    bool pinned = false;
    try {
        WordpressConnection client(backendBaseUrl());
        // Exactly one of the two ids is set. Training 42 gives trainingId "42" and no dietId, a
        // diet the reverse.
        const std::optional<QString> trainingId = training ? std::optional<QString>(id) : std::nullopt;
        const std::optional<QString> dietId = training ? std::nullopt : std::optional<QString>(id);
        QCoro::Task<bool> request = client.wpUpdateFixedTrainingAndDiet(trainingId, dietId);
        pinned = co_await std::move(request);
    } catch (const std::exception &e) {
        // The flag stays false, so an exception and a refused request end in the same error
        // message.
        qWarning("Pinning a post failed: %s", e.what());
    }
    if (pinned) {
        showCustomSnackBar(training ? s.snackPinTrainingChanged() : s.snackPinDietChanged());
        state.update(!state.context.isNull());
    } else {
        showCustomSnackBar(training ? s.snackPinTrainingError() : s.snackPinDietError());
    }
}

// A copy of the post for the signed-in user: author and recipient.
std::unique_ptr<Post> copyFor(const Post &post, const User &user)
{
    std::unique_ptr<Post> copy;
    // The casts rely on kind() naming the real class of the post; nothing checks that at run time.
    // An exercise has no copy and gives null, which copyPost() treats as not saved.
    switch (post.kind()) {
    case PostKind::Training:
        copy = std::make_unique<Training>(Training::copyTraining(static_cast<const Training &>(post)));
        break;
    case PostKind::Diet:
        copy = std::make_unique<Diet>(Diet::copyDiet(static_cast<const Diet &>(post)));
        break;
    case PostKind::Check:
        copy = std::make_unique<Check>(Check::copyCheck(static_cast<const Check &>(post)));
        break;
    case PostKind::Exercise:
        return nullptr;
    }
    // With the user as both author and recipient, canManagePost() holds for the copy, whoever
    // wrote the source.
    copy->authorName = text(user.userUsername);
    copy->userRecipientName = text(user.userUsername);
    copy->authorAvatar = text(user.userAvatar);
    copy->userRecipientAvatar = text(user.userAvatar);
    return copy;
}

// Expects the result of copyFor(), not the source post: its author is already the user who copied,
// and that is the name the message needs. Exercises do not get this far, so the default case means
// a check.
QString copyNotification(const Post &copy)
{
    const S &s = S::current();
    const QString who = text(copy.authorName);
    const QString title = text(copy.postTitle);
    switch (copy.kind()) {
    case PostKind::Training:
        return s.notificationCopyTraining(who, title);
    case PostKind::Diet:
        return s.notificationCopyDiet(who, title);
    default:
        return s.notificationCopyCheck(who, title);
    }
}

// Both strings are taken by value because copyPost() starts this detached and does not wait for
// it; references to its locals would dangle.
QCoro::Task<bool> sendCopyNotification(QString username, QString message)
{
    WordpressConnection client(backendBaseUrl()); // lives as long as the request
    QCoro::Task<bool> sending = client.wpAddNotification(username, S::current().notificationTitleCopy(), message);
    co_return co_await std::move(sending);
}

// After a copy or a removal, whatever its outcome: the progress and the
// question close (by the guards of the caller), the post's own page closes
// through its back request, and the owner refreshes.
QCoro::Task<void> finishChange(ActionState state)
{
    // Read before the page closes, because closing can destroy the context; a later test would
    // skip the refresh after a change made on the post's own page.
    const bool ownerAlive = !state.context.isNull();
    if (state.fromPostPage) {
        QCoro::Task<void> closing = closePostPage(state.context);
        co_await std::move(closing);
    }
    state.update(ownerAlive);
}

QCoro::Task<void> copyPost(ActionState state)
{
    const S &s = S::current();
    QPointer<ConfirmDialog> question = new ConfirmDialog(
        state.context, s.dialogCopyRecordTitle(kindLabel(*state.post)), s.dialogCopyRecordContent(), s.buttonCopy());
    question->setObjectName(QStringLiteral("copyPostDialog"));
    QCoro::Task<bool> asking = question->ask();
    const bool confirmed = co_await std::move(asking);
    if (!confirmed)
        co_return;

    {
        // The inner block ends both dialogs before finishChange() runs, so neither is still open
        // when the page is asked to close.
        auto closeQuestion = qScopeGuard([question] {
            if (question)
                question->done(QDialog::Accepted);
        });
        LoadingDialogGuard progress = loadingDialog(state.host(question));
        const std::shared_ptr<const Post> copy = copyFor(*state.post, globalCurrentUser);
        bool saved = false;
        if (copy) {
            try {
                QCoro::Task<bool> saving = savePostDB(*copy, true, QStringList());
                saved = co_await std::move(saving);
            } catch (const std::exception &e) {
                qWarning("Copying a post failed: %s", e.what());
            }
        }
        const QString source = text(state.post->authorName);
        // Testing saved first also ensures that copy is not null. If "ana" copies a post by "ben",
        // "ben" is notified; copying her own post, or one without an author, notifies nobody.
        if (saved && !source.isEmpty() && source != text(copy->authorName))
            startDetached(sendCopyNotification(source, copyNotification(*copy)), "Sending the copy notification");
    }
    QCoro::Task<void> finishing = finishChange(state);
    co_await std::move(finishing);
}

QCoro::Task<void> removePost(ActionState state)
{
    const S &s = S::current();
    QPointer<ConfirmDialog> question =
        new ConfirmDialog(state.context, s.dialogRecordDeleteTitle(kindLabel(*state.post)),
                          s.dialogRecordDeleteContent(), s.buttonConfirm(), true);
    question->setObjectName(QStringLiteral("removePostDialog"));
    QCoro::Task<bool> asking = question->ask();
    const bool confirmed = co_await std::move(asking);
    if (!confirmed)
        co_return;

    {
        // As in copyPost(), the block closes the progress and then the question before the page is
        // asked to close.
        auto closeQuestion = qScopeGuard([question] {
            if (question)
                question->done(QDialog::Accepted);
        });
        LoadingDialogGuard progress = loadingDialog(state.host(question));
        try {
            QCoro::Task<bool> removing = deletePostDB(*state.post);
            co_await std::move(removing);
        } catch (const std::exception &e) {
            qWarning("Removing a post failed: %s", e.what());
        }
    }
    QCoro::Task<void> finishing = finishChange(state);
    co_await std::move(finishing);
}

} // namespace

// Being the author is required in each case, so a trainer cannot manage a post someone else wrote.
// A trainer's own training for a client passes through isTrainer(); another author's training for
// someone else does not pass, but a check does.
bool canManagePost(const User &user, const Post &post)
{
    const QString me = text(user.userUsername);
    if (me != text(post.authorName))
        return false;
    return me == text(post.userRecipientName) || user.isTrainer() || post.kind() == PostKind::Check;
}

// With userCurrentTraining "42", training 42 is pinned and diet 42 is not. A user without a
// current plan gives an empty text, which matches no id, not even "0".
bool isPinnedPost(const User &user, const Post &post)
{
    switch (post.kind()) {
    case PostKind::Training:
        return idText(post) == text(user.userCurrentTraining);
    case PostKind::Diet:
        return idText(post) == text(user.userCurrentDiet);
    default:
        return false;
    }
}

// The order of the tests is the menu order. On a card, the user's own training gives 1, 2, 3, 4,
// 9, and a check by someone else gives 1, 3. An exercise the user cannot manage gives an empty
// list.
std::vector<int> postMenuItemValues(const User &user, const Post &post, bool fromPostPage)
{
    const bool exercise = post.kind() == PostKind::Exercise;
    const bool manage = canManagePost(user, post);
    std::vector<int> values;
    // An exercise offers nothing to open: it is only ever on its own page.
    if (!fromPostPage && !exercise)
        values.push_back(OpenPost);
    // The recipient may pin a plan that someone else wrote, although removing it is left to those
    // who manage it.
    if (isPlan(post) && (manage || text(user.userUsername) == text(post.userRecipientName)))
        values.push_back(PinPost);
    if (!exercise)
        values.push_back(CopyPost);
    if (isPlan(post))
        values.push_back(SavePostPdf);
    if (manage)
        values.push_back(RemovePost);
    return values;
}

PostPopupMenu::PostPopupMenu(QWidget *context, std::shared_ptr<const Post> post, bool fromPostPage,
                             std::function<void()> onUpdate, QWidget *parent)
    : PopupMenuButton(QStringLiteral("postMenu"), QStringLiteral("postMenu"), fromPostPage, parent),
      context_(context), post_(std::move(post)), fromPostPage_(fromPostPage), onUpdate_(std::move(onUpdate))
{
    setObjectName(QStringLiteral("postPopupMenu"));
}

std::vector<int> PostPopupMenu::itemValues() const
{
    // Worked out on each call, so a change of the signed-in user shows the next time the items are
    // asked for.
    return postMenuItemValues(globalCurrentUser, *post_, fromPostPage_);
}

PopupMenuButton::ItemLook PostPopupMenu::itemLook(int value) const
{
    const S &s = S::current();
    switch (value) {
    case OpenPost:
        return {s.buttonOpen(), QStringLiteral("open_in_new")};
    case PinPost:
        return isPinnedPost(globalCurrentUser, *post_) ? ItemLook{s.buttonPinned(), QStringLiteral("push_pin_filled")}
                                                       : ItemLook{s.buttonPin(), QStringLiteral("push_pin")};
    case CopyPost:
        return {s.buttonCopy(), QStringLiteral("content_copy")};
    case SavePostPdf:
        return {s.buttonSavePdf(), QStringLiteral("picture_as_pdf")};
    // Stands for RemovePost, the one offered value without a case of its own.
    default:
        return {s.buttonRemove(), QStringLiteral("delete")};
    }
}

void PostPopupMenu::select(int value)
{
    // Dialogs and pages open over the context, so without it there is nothing to start from.
    if (!context_)
        return;
    // The rights may have changed since the items were shown, so the offer is worked out afresh.
    const std::vector<int> offered = itemValues();
    if (std::find(offered.begin(), offered.end(), value) == offered.end())
        return;
    const ActionState state{context_, post_, fromPostPage_, onUpdate_};
    switch (value) {
    case OpenPost:
        startDetached(openPost(state), "Opening a post");
        break;
    case PinPost:
        startDetached(pinPost(state), "Pinning a post");
        break;
    case CopyPost:
        startDetached(copyPost(state), "Copying a post");
        break;
    case SavePostPdf:
        // Exporting leaves the post as it is, so the callback is not passed on.
        pages::exportPdf(context_, post_);
        break;
    case RemovePost:
        startDetached(removePost(state), "Removing a post");
        break;
    default:
        break;
    }
}

} // namespace trevalo
