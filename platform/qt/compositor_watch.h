// Whether a compositing manager runs on the window's screen: the owner of the
// X selection _NET_WM_CM_S<screen>, watched through XFixes so that a
// compositor that starts or stops later is noticed at once.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <functional>

class CompositorWatch : public QObject, public QAbstractNativeEventFilter {
public:
    // changed runs whenever Running() changes. Without X (offscreen,
    // Wayland) no compositor is ever seen.
    CompositorWatch(QObject* parent, std::function<void()> changed);
    ~CompositorWatch() override;

    bool Running() const { return running_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::function<void()> changed_;
    std::uint32_t selection_ = 0;      // the _NET_WM_CM_S<screen> atom
    std::uint8_t selectionNotify_ = 0;  // XFixes' first event: its SelectionNotify
    bool watching_ = false;
    bool running_ = false;
};
