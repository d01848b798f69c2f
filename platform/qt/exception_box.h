// The application's standard exception box: an exception that escapes an
// event handler is shown with the application title and the program goes on.
#pragma once

#include <QApplication>

#include <exception>
#include <functional>

class VelmorinApplication : public QApplication {
public:
    VelmorinApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The text the box shows: the message with a full stop added when it has none.
QString ExceptionBoxText(const char* message);
// The box's text for an exception, translated where it is one of ours.
QString ExceptionBoxText(const std::exception& error);

// Shows the box for the exception being handled (call from a catch block).
void ShowException(const std::exception& error);

// Runs one event handler; an exception it raises goes to the box.
void RunHandler(const std::function<void()>& handler);

// Tests replace the box (a modal dialog) with a recorder.
using ExceptionSink = std::function<void(const QString& title, const QString& text)>;
void SetExceptionSink(ExceptionSink sink);
