// The menu's "About": the About box centred over the clock, shown modally,
// then freed.
#include "app/Unit1.h"
#include "dialogs/Unit3.h"
#include "platform/qt/window_shape.h"

#include <memory>

void TForm1::mnuAboutClick() {
    // Owned by the clock window; the unique_ptr frees it whichever way it closes.
    auto box = std::make_unique<TForm3>(this);
    Form3 = box.get();
    struct Forget {
        ~Forget() { Form3 = nullptr; }
    } forget;
    // The outer size counts the frame, which is known once the native window exists.
    box->winId();
    // Where the X server has the clock: Qt's own idea of a reparented
    // frameless window's position can lag behind.
    const QRect clock(ScreenPosition(this), frameGeometry().size());
    box->move(CentredPosition(clock, box->frameGeometry().size()));
    box->exec();
}
