#pragma once

#include <QDialog>
#include <QPointer>

#include <utility>

/// Owns a modal dialog for one scope, unless the dialog's parent is destroyed first. A dialog on
/// the stack would be deleted twice then, and the stick can be pulled while any question is open.
///
///     ScopedDialog<NmDialog> question(this, NmDialog::Warning, NmDialog::WithCancel);
///     question->setContentText(text);
///     if (!question.execAccepted())
///         return;   // declined, or `this` is gone
template <typename Dialog>
class ScopedDialog {
public:
    template <typename... Args>
    explicit ScopedDialog(Args&&... args)
        : m_dialog(new Dialog(std::forward<Args>(args)...))
    {
    }

    ~ScopedDialog() { delete m_dialog.data(); }

    ScopedDialog(const ScopedDialog&) = delete;
    ScopedDialog& operator=(const ScopedDialog&) = delete;

    /// Runs the dialog. True only if it was accepted and it, and hence its parent, still exists.
    [[nodiscard]] bool execAccepted() { return m_dialog->exec() == QDialog::Accepted && m_dialog; }

    /// False once the dialog has been destroyed with its parent.
    explicit operator bool() const { return !m_dialog.isNull(); }

    Dialog* get() const { return m_dialog.data(); }
    Dialog* operator->() const { return m_dialog.data(); }

private:
    QPointer<Dialog> m_dialog;
};
