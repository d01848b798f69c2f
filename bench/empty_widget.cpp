// An empty frameless Qt widget of a given size that does nothing: what any
// Qt widget program costs before it draws anything.
#include <QApplication>
#include <QWidget>

#include <cstdlib>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::FramelessWindowHint);
    const int side = argc > 1 ? std::atoi(argv[1]) : 200;
    window.resize(side, side);
    window.show();
    return QApplication::exec();
}
