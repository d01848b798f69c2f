#include "app/ConfigExchange.h"
#include "app/ExceptionBox.h"
#include "app/Unit1.h"
#include "dialogs/Unit2.h"

#include <memory>

int main(int argc, char* argv[]) {
    VelmorinApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmorin"));
    try {
        auto clock = std::make_unique<TForm1>();
        auto settings = std::make_unique<TForm2>();  // Form2, hidden until asked for
        clock->StartupRecovery = [&window = *clock] { RecoverFromFailedStart(window); };
        clock->show();
        QApplication::exec();
        settings.reset();
        clock.reset();  // writes the settings on the way out
    } catch (const std::exception& error) {
        ShowException(error);
    }
    return 0;
}
