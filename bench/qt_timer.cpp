// A frameless Qt widget whose only work is a one-second timer that repaints a
// small square: the floor every Qt clock pays per tick (timer event, repaint
// through the backing store, one image request to the X server), beside which
// the clock's own drawing is measured.
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

namespace {

constexpr int kTickMs = 1000;
constexpr int kSquareSide = 16;  // about what a second hand's step uncovers

class TickingWidget : public QWidget {
public:
    explicit TickingWidget(int side) : QWidget(nullptr, Qt::FramelessWindowHint) {
        resize(side, side);
        setAttribute(Qt::WA_OpaquePaintEvent);
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kTickMs);
        connect(&timer_, &QTimer::timeout, this, &TickingWidget::Tick);
        timer_.start();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // Alternating colours so that every tick really changes pixels.
        QPainter painter(this);
        painter.fillRect(event->rect(), odd_ ? Qt::black : Qt::white);
    }

private:
    void Tick() {
        odd_ = !odd_;
        update(Square());
    }
    QRect Square() const {
        return {(width() - kSquareSide) / 2, (height() - kSquareSide) / 2, kSquareSide, kSquareSide};
    }

    QTimer timer_;
    bool odd_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    // As the clock does: for a few pixels a plain request costs less than
    // the shared-memory path's round trip.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    TickingWidget window(argc > 1 ? std::atoi(argv[1]) : 200);
    window.show();
    return QApplication::exec();
}
