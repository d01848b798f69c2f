// The window region of a top-level widget, standing for SetWindowRgn: the
// widget takes over the region and shows only its pixels, for drawing and for
// the pointer alike. The region is in the picture's pixels; on a scaled
// screen, or zoomed over a window of another size than the picture's, it is
// sent in device pixels, scaled as the picture is drawn.
#pragma once

#include "gdi.h"

#include <QObject>
#include <QRegion>
#include <QSize>

class QWidget;

class WindowShape : public QObject {
public:
    explicit WindowShape(QWidget* window);
    ~WindowShape() override;

    // Takes ownership of region (null takes any region off: the window is
    // rectangular again). An empty region leaves nothing of the window. The
    // region is in the pixels of a picture of pictureSize spread over the
    // whole window; empty: of the window's own logical size.
    void SetWindowRgn(HRGN region, QSize pictureSize = {});
    bool HasRegion() const { return region_ != nullptr; }
    const RegionData* region() const { return region_.get(); }

    // X limits one shape request to fewer than 32,766 rectangles; bigger
    // regions are sent as a first piece and then unions of further pieces.
    static constexpr int kRectanglesPerRequest = 32765;
    // Beyond this, mapping the shaped window takes the X server many seconds,
    // and a quarter of a million rectangles (dense noise) overflow its stack
    // in its clip computation and end the whole session. Such an outline is
    // no outline a person can see anyway: the window stays rectangular.
    static constexpr std::size_t kMostRectanglesForX = 100000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Apply();
    bool ApplyX11();

    QWidget* window_;
    QSize SourceSize() const;

    platform::GdiPtr<RegionData> region_;
    QSize pictureSize_;
    QSize appliedFor_;  // the window's device size when the region was last sent
};
