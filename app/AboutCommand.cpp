#include "AboutCommand.h"

#include "Unit3.h"
#include "modal_loops.h"
#include "window_manager.h"

#include <chrono>
#include <memory>

namespace {
// Window managers answer within a few milliseconds; one that does not answer
// costs the box no more than this before it shows.
constexpr std::chrono::milliseconds kFrameAnswerWait{250};
}  // namespace

void ShowAboutBox(QWidget& clock) {
    if (ModalLoopsEnded()) return;
    // Owned by the clock window; the unique_ptr frees it whichever way it closes.
    auto box = std::make_unique<TForm3>(&clock);
    Form3 = box.get();
    struct Forget {
        ~Forget() { Form3 = nullptr; }
    } forget;
    // Centred by its outer size, frame included. Qt learns the frame only once
    // the box is mapped; the window manager tells it before, when asked.
    box->winId();
    const auto frame = AnnouncedFrameExtents(box.get(), kFrameAnswerWait);
    // Where the X server has the clock: Qt's own idea of a reparented
    // frameless window's position can lag behind, and its frame geometry was
    // seen at 1 x 1 for a moment. The clock has no frame: its size is its
    // outer size.
    const QRect where(ScreenPosition(&clock), clock.size());
    if (frame) {
        // Placed by its client area: once Qt knows the frame, a frame-inclusive
        // move would be shifted by the frame a second time by the window manager.
        const QPoint outerAt = CentredPosition(where, box->size().grownBy(*frame));
        box->setGeometry(QRect(outerAt + QPoint(frame->left(), frame->top()), box->size()));
    } else {
        box->move(CentredPosition(where, box->frameGeometry().size()));
    }
    box->exec();
}
