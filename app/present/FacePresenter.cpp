/*
 * Tries the X11 presenter first, giving it a copy of composeNow because the fallback to Qt's paint
 * may still need it.
 */
#include "FacePresenter.h"

#include "QtPaintPresenter.h"
#include "X11FacePresenter.h"

std::unique_ptr<FacePresenter> MakeFacePresenter(QWidget& window, FaceFrame& face, std::function<void()> composeNow) {
    if (std::unique_ptr<FacePresenter> x11 = X11FacePresenter::For(window, face, composeNow)) return x11;
    return std::make_unique<QtPaintPresenter>(window, face, std::move(composeNow));
}
