// A box or dialog kept above the window it is about, whatever that window's
// stacking place.
#pragma once

#include <QObject>

class QWidget;
class QWindow;

// For as long as it lives: the box stands in its owner's layer (on top with
// it when the owner stays on top), and is raised again when the owner is
// mapped while the box is already open (the clock's start-up question),
// which the window manager stacks over everything older, the box included.
// The box must be a child of its owner's window, so that Qt makes it
// transient for that window.
class AboveItsOwner : public QObject {
public:
    AboveItsOwner(QWidget& box, QWidget* owner);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& box_;
    QWindow* owner_ = nullptr;
    bool ownerExposed_ = false;
};
