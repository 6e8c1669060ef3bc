#pragma once

#include "routes/navigator.h"
#include "widget/kit/page_scaffold.h"

#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>

class QScrollArea;
class QToolButton;

namespace trevalo {

class AppDialog;

// What the confirm-changes question ended with: whether the user chose to
// save, and whether that save succeeded. A question closed without an
// answer (Escape, its close request, its page gone) is cancelled: nothing
// was saved or discarded, and edit mode goes on.
struct ConfirmAnswer {
    bool saved = false;
    bool success = false;
    bool cancelled = false;
};

// A page that is a view/edit editor as a whole. View mode shows an edit
// button in the title bar; edit mode a close and a confirm button. Confirm
// saves at once; close and the back action ask "Do you want to save the
// changes made?" first. A save validates, sends under the progress dialog
// and reports in a snack message; a failed one keeps edit mode and the
// entries. The page is left only after a successful save or a discard;
// closing the question goes back to editing.
//
// A subclass builds its form, hands it to setForm, implements
// submitChanges (and, as needed, the other hooks), and calls its own
// applyEditing(false) at the end of its constructor.
class EditorPage : public PageScaffold, public PopGuard {
    Q_OBJECT
public:
    // Snack texts of a save; an empty function shows nothing. The defaults
    // are those of the settings pages.
    struct Messages {
        std::function<QString()> saved;
        std::function<QString()> failed;
        std::function<QString()> invalid;
    };

    explicit EditorPage(std::function<QString()> title, QWidget *parent = nullptr);

    bool isEditing() const { return editing_; }
    bool isSaving() const { return saving_; }
    QToolButton *editButton() const { return edit_; }
    QToolButton *closeButton() const { return close_; }
    QToolButton *confirmButton() const { return confirm_; }

    // The edit button.
    void startEditing();
    // The confirm button: validates, sends, reports; true when saved. A
    // save while another runs answers false at once.
    QCoro::Task<bool> saveChanges();
    // The close button: asks, and a "No" discards the changes.
    QCoro::Task<void> closeEditing();
    // The question itself. "Yes" saves with the question still open (it
    // cannot be closed then); "No" ends edit mode and discards before this
    // returns; Escape or its close request change nothing.
    QCoro::Task<ConfirmAnswer> confirmChangesDialog();
    // The question is open.
    bool isAsking() const { return !question_.isNull(); }
    // The back action: at once in view mode; in edit mode after the
    // question, when its save succeeded or the changes were discarded.
    QCoro::Task<bool> mayPop() override;

Q_SIGNALS:
    void editingChanged(bool editing);

protected:
    // Shows the form in a vertical scroll area, centred and at most 800
    // wide, 16 from the edges, with this much space under it.
    void setForm(QWidget *form, int spaceBelow = 0);
    QScrollArea *scrollArea() const { return scroll_; }
    void setMessages(Messages messages) { messages_ = std::move(messages); }

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Checks the entries and marks the wrong ones; false stops the save.
    virtual bool validateForm() { return true; }
    // Sends the entries; true when accepted. It may throw (counted as a
    // failure). Copy what it needs before its first co_await: the page may
    // be gone when the reply comes.
    virtual QCoro::Task<bool> submitChanges() = 0;
    // After "No": puts the stored values back in the fields.
    virtual void discardChanges() {}
    // Edit mode began or ended: make the controls usable or locked.
    virtual void applyEditing(bool editing) { Q_UNUSED(editing); }

private:
    void setEditing(bool editing);

    QToolButton *edit_;
    QToolButton *close_;
    QToolButton *confirm_;
    QScrollArea *scroll_;
    Messages messages_;
    bool editing_ = false;
    bool saving_ = false;
    QPointer<AppDialog> question_;
};

} // namespace trevalo
