/*
 * Keeps one process-wide closing flag and dismisses the modal windows visible when it is set. The
 * flag goes up before any window is dismissed, so code resumed by a loop that ends already sees
 * it.
 */
#include "modal_loops.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>

namespace {
bool ended = false;
}  // namespace

void EndModalLoops() {
    ended = true;
    // A snapshot: ending one dialog may close or delete others.
    QList<QPointer<QWidget>> open;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->isModal()) open << window;
    for (const QPointer<QWidget>& window : open) {
        if (!window) continue;
        if (auto* dialog = qobject_cast<QDialog*>(window.data()))
            dialog->reject();
        else
            window->close();
    }
}

bool ModalLoopsEnded() { return ended; }

void ReopenModalLoopsForTests() { ended = false; }
