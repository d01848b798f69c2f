#include "app/ExceptionBox.h"
#include "app/Unit1.h"

#include <memory>

int main(int argc, char* argv[]) {
    VelmorinApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmorin"));
    try {
        auto clock = std::make_unique<TForm1>();
        clock->show();
        QApplication::exec();
        clock.reset();  // writes the settings on the way out
    } catch (const std::exception& error) {
        ShowException(error);
    }
    return 0;
}
