/*
 * Shows a modal Qt message box and maps the button pressed to an ID value; once the program is
 * closing, or while a hook is set, it answers without building a box.
 */
#include "message_box.h"

#include "above_its_owner.h"
#include "modal_loops.h"

#include <QMessageBox>

#include <cstdio>

namespace {
MessageBoxHook& Hook() {
    static MessageBoxHook hook;
    return hook;
}
}  // namespace

// An empty hook brings the real box back.
void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

int MessageBox(QWidget* parent, const QString& text, const QString& caption, unsigned flags) {
    if (ModalLoopsEnded()) return IDCANCEL;  // closing: nobody is there to answer
    if (Hook()) return Hook()(text, caption, flags);
    QMessageBox box(parent);
    // Declared after box, so destroyed before it.
    const AboveItsOwner above(box, parent);
    box.setWindowTitle(caption);
    box.setText(text);
    // Flags are tested bit by bit: 0x14 gives both the error icon and Yes/No.
    box.setIcon((flags & MB_ICONERROR) ? QMessageBox::Critical : QMessageBox::NoIcon);
    if (flags & MB_YESNO) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    // Queued, so the line prints only once exec() runs the event loop.
    if (qEnvironmentVariableIsSet("VELMORIN_TRACE_BOXES")) {
        // Read by the tests that drive the real program: the box is open now.
        QMetaObject::invokeMethod(&box, [caption] { std::fprintf(stderr, "box: %s\n", qUtf8Printable(caption)); },
                                  Qt::QueuedConnection);
    }
    const int answer = box.exec();
    if (answer == QMessageBox::Yes) return IDYES;
    if (answer == QMessageBox::No) return IDNO;
    return IDOK;
}
