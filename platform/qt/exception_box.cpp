#include "exception_box.h"

#include "modal_loops.h"
#include "profile.h"

#include <QMessageBox>

#include <cstdio>

namespace {
ExceptionSink& Sink() {
    static ExceptionSink sink;
    return sink;
}
}  // namespace

VelmorinApplication::VelmorinApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool VelmorinApplication::notify(QObject* receiver, QEvent* event) {
    // Handlers of ours catch their own exceptions; this is the backstop for
    // any that escape through Qt's dispatch.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(error);
    }
    return false;
}

QString ExceptionBoxText(const char* message) {
    QString text = QString::fromUtf8(message);
    if (!text.isEmpty() && !text.endsWith(u'.') && !text.endsWith(u'。')) text += u'.';
    return text;
}

QString ExceptionBoxText(const std::exception& error) {
    // The settings' write error is the one message of the layers below Qt.
    if (const auto* unwritable = dynamic_cast<const platform::EIniFileException*>(&error)) {
        const QString path = QString::fromStdString(unwritable->Path());
        return ExceptionBoxText(
            QCoreApplication::translate("EIniFileException", platform::kCannotWriteText).arg(path).toUtf8().constData());
    }
    return ExceptionBoxText(error.what());
}

void ShowException(const std::exception& error) {
    const QString title = QApplication::applicationName();
    const QString text = ExceptionBoxText(error);
    if (Sink()) {
        Sink()(title, text);
        return;
    }
    if (ModalLoopsEnded()) {
        // Closing on a signal: a box would hold the program with nobody to
        // press OK. The message still reaches the session's log.
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(title), qUtf8Printable(text));
        return;
    }
    QMessageBox::critical(nullptr, title, text);
}

void RunHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowException(error);
    }
}

void SetExceptionSink(ExceptionSink sink) { Sink() = std::move(sink); }
