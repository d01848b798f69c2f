// A box or dialog kept above the window it is about, whatever that window's
// stacking place.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWindow>

class QWidget;

// For as long as it lives: the box stands in its owner's layer (on top with
// it when the owner stays on top), and is raised again when the owner is
// mapped while the box is already open (the clock's start-up question),
// which the window manager stacks over everything older, the box included.
// Under wlroots, which raises no window on the program's asking, the box is
// mapped again whenever the compositor focuses the owner, and so stacks it
// over the box. The box must be a child of its owner's window, so that Qt
// makes it transient for that window.
class AboveItsOwner : public QObject, public QAbstractNativeEventFilter {
public:
    AboveItsOwner(QWidget& box, QWidget* owner);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& box_;
    QPointer<QWindow> owner_;  // the clock may go while the box is open
    bool ownerExposed_ = false;
    // From mapping the box again until the server has it mapped: the focus
    // the compositor meanwhile hands the owner is not the owner coming over
    // the box.
    bool mappingAgain_ = false;
};
