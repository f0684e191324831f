#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>

namespace ui {

// The application object of a program's window: an exception that escapes an event handler is
// shown in a message box and the program goes on; one that escapes start-up or the event loop
// is shown the same way and the program then ends with status 0.
class GuardedApplication : public QApplication {
  public:
    // Shows the text of an exception that was caught; the window thread calls it.
    using ExceptionReporter = std::function<void(const QString& text)>;

    GuardedApplication(int& argc, char** argv);
    ~GuardedApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // The default shows the toolkit's critical message box, captioned with the program name;
    // tests replace it.
    static void SetExceptionReporter(ExceptionReporter reporter);

  private:
    void Report(const QString& text);

    std::terminate_handler previousTerminate_ = nullptr;
};

}  // namespace ui
