#include "message_box.h"

#include "modal_loops.h"
#include "window_manager.h"

#include <QEvent>
#include <QMessageBox>
#include <QWindow>

#include <cstdio>

namespace {
MessageBoxHook& Hook() {
    static MessageBoxHook hook;
    return hook;
}
// Keeps a box above the window it is about, whatever that window's stacking
// place: in its layer when it stays on top, and raised again when the window
// is mapped while the box is already open (the clock's start-up question),
// which the window manager stacks over everything older, the box included.
// Qt makes the box transient for the window.
class AboveItsOwner : public QObject {
public:
    AboveItsOwner(QWidget& box, QWidget* owner) : box_(box) {
        if (!owner) return;
        QWidget* window = owner->window();
        if (window->windowFlags() & Qt::WindowStaysOnTopHint) box.setWindowFlag(Qt::WindowStaysOnTopHint);
        owner_ = window->windowHandle();
        if (!owner_) return;
        ownerExposed_ = owner_->isExposed();
        owner_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == owner_ && event->type() == QEvent::Expose) {
            const bool exposed = owner_->isExposed();
            if (exposed && !ownerExposed_ && box_.isVisible()) BringForward(&box_);
            ownerExposed_ = exposed;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& box_;
    QWindow* owner_ = nullptr;
    bool ownerExposed_ = false;
};

}  // namespace

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

int MessageBox(QWidget* parent, const QString& text, const QString& caption, unsigned flags) {
    if (ModalLoopsEnded()) return IDCANCEL;  // closing: nobody is there to answer
    if (Hook()) return Hook()(text, caption, flags);
    QMessageBox box(parent);
    const AboveItsOwner above(box, parent);
    box.setWindowTitle(caption);
    box.setText(text);
    box.setIcon((flags & MB_ICONERROR) ? QMessageBox::Critical : QMessageBox::NoIcon);
    if (flags & MB_YESNO) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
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
