/*
 * Composes the clock's face in layers and tracks what the screen still lacks. Compose caches the
 * converted picture, its scaled copy and the ground, and normally redraws only the hands on
 * frame_. ChangedRect compares frame_ with shown_, the record of what was painted, inside
 * pending_. After painting, Shown has to update that record before Settled empties pending_.
 */
#include "FaceFrame.h"

#include "AlphaPicture.h"
#include "device_pixels.h"
#include "dib_image.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies the pixels of a region from one image into another of the same size and format.
void CopyPixels(QImage& to, const QImage& from, const QRegion& region) {
    for (const QRect& r : region) {
        const QRect area = r & to.rect() & from.rect();
        if (area.isEmpty()) continue;
        const std::size_t bytes = static_cast<std::size_t>(area.width()) * 4;
        for (int y = area.top(); y <= area.bottom(); ++y)
            std::memcpy(to.scanLine(y) + area.left() * 4, from.constScanLine(y) + area.left() * 4, bytes);
    }
}

}  // namespace

QRect ChangedRect(const QImage& before, const QImage& after, const QRegion& within) {
    if (before.size() != after.size() || before.format() != after.format()) return after.rect();
    QRect changed;
    for (const QRect& r : within) {
        const QRect area = r & after.rect();
        if (area.isEmpty()) continue;
        const std::size_t rowBytes = static_cast<std::size_t>(area.width()) * 4;
        int top = -1, bottom = -1, left = area.right() + 1, right = -1;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(after.constScanLine(y));
            if (std::memcmp(a + area.left(), b + area.left(), rowBytes) == 0) continue;
            // The rows are known to differ inside the area, so neither scan needs a bounds check.
            // With an area of 10 to 19 and differences at 12 and 15, x0 stops at 12 and x1 at 15.
            int x0 = area.left();
            while (a[x0] == b[x0]) ++x0;
            int x1 = area.right();
            while (a[x1] == b[x1]) --x1;
            if (top < 0) top = y;
            bottom = y;
            left = std::min(left, x0);
            right = std::max(right, x1);
        }
        if (top >= 0) changed |= QRect(QPoint(left, top), QPoint(right, bottom));
    }
    return changed;
}

void FaceFrame::Compose(const FaceLayout& layout, int width, int height, HBITMAP picture, qreal scale,
                        const FaceView& view) {
    // Converting the DIB costs more than all the drawing: do it once per picture.
    if (picture != pictureOf_) {
        picture_ = DibToQImage(picture);
        pictureOf_ = picture;
        // The size test below would keep the old scaled copy if the new picture had the same size.
        devicePicture_ = QImage();
        ground_ = QImage();
    }
    const FaceGroundKey key = GroundKeyOf(layout, width, height, scale, view);
    if (ground_.isNull() || key != groundKey_) {
        if (alpha_) {
            const QSize device = DeviceSize(ZoomedSize(alpha_->Size(), view.scalePercent), scale);
            if (devicePicture_.size() != device) {
                devicePicture_ = alpha_->AtDeviceSize(device);
                if (alphaShow_ == AlphaShow::InsideOutline)
                    devicePicture_ = OpaqueInsideOutline(devicePicture_, qRgb(255, 255, 255));
            }
        } else {
            const QSize device = DeviceSize(ZoomedSize(picture_.size(), view.scalePercent), scale);
            if (devicePicture_.size() != device) devicePicture_ = ScaledToDevice(picture_, device);
        }
        ground_ = ComposeFaceGround(layout, width, height, devicePicture_, scale, view,
                                    alpha_ && alphaShow_ == AlphaShow::Translucent);
        groundKey_ = key;
        // A null frame_ makes the next step copy the whole ground and mark all of it pending.
        frame_ = QImage();
    }
    if (frame_.isNull()) {
        frame_ = ground_.copy();
        pending_ = QRegion(frame_.rect());
    } else {
        // Wipes the previous hands. Their area becomes pending too, or they would stay on the
        // screen where the new hands don't cover them.
        CopyPixels(frame_, ground_, handsArea_);
        pending_ |= handsArea_;
    }
    handsArea_ = DrawFaceHands(frame_, layout, view, &coverage_, coverSecondHand_);
    pending_ |= handsArea_;
}

QRect FaceFrame::ChangedRect() const { return ::ChangedRect(shown_, frame_, pending_); }

void FaceFrame::Shown(const QRegion& region) {
    ++shownCount_;
    if (shown_.size() == frame_.size() && shown_.format() == frame_.format()) {
        CopyPixels(shown_, frame_, region);
    } else if (region.contains(frame_.rect())) {
        // A record of another size is replaced only after a full paint; until then ChangedRect
        // keeps returning the whole frame.
        shown_ = frame_.copy();
    }
}

void FaceFrame::Settled() {
    if (shown_.size() == frame_.size()) pending_ = QRegion();
}

void FaceFrame::ScreenUnknown() {
    // Without a record the sizes differ, so the next ChangedRect covers the whole frame.
    shown_ = QImage();
    pending_ = QRegion(frame_.rect());
}

void FaceFrame::UseAlphaPicture(const AlphaPicture& picture, AlphaShow show) {
    // Has to come first, as it also clears alpha_. The picture is kept by pointer and must outlive
    // its use here.
    ForgetPicture();
    alpha_ = &picture;
    alphaShow_ = show;
}

void FaceFrame::ForgetPicture() {
    alpha_ = nullptr;
    picture_ = QImage();
    devicePicture_ = QImage();
    // A later bitmap could get the same handle value and would otherwise pass for the one already
    // converted.
    pictureOf_ = nullptr;
    ground_ = QImage();
}
