/*
 * Catches exceptions at two levels: notify handles those that leave an event handler, and a
 * terminate handler takes those that nothing caught. Both turn the exception into text and pass it
 * to the one reporter, or to a message box when none is set.
 */
#include "ui/GuardedApplication.h"

#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/ExitStatus.h"

namespace ui {

namespace {

constexpr const char* kUnknownException = "An unknown exception occurred.";

GuardedApplication::ExceptionReporter& Reporter() {
    static GuardedApplication::ExceptionReporter reporter;
    return reporter;
}

void ShowExceptionBox(const QString& text) {
    QMessageBox::critical(nullptr, QApplication::applicationName(), text);
}

// The text of the exception being handled.
QString CurrentExceptionText() {
    try {
        // Rethrows the exception in hand, so this may only be called from within a catch block;
        // elsewhere it would terminate the program.
        throw;
    } catch (const std::exception& exception) {
        return QString::fromLocal8Bit(exception.what());
    } catch (...) {
        return QString::fromLatin1(kUnknownException);
    }
}

bool OnWindowThread() {
    return QCoreApplication::instance() != nullptr &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

// An exception escaped start-up or the event loop: show it, then end with status 0.
[[noreturn]] void EndAfterUncaughtException() {
    // Without an exception, or off the window thread, no box can be shown and the program aborts
    // below.
    if (std::exception_ptr escaped = std::current_exception(); escaped && OnWindowThread()) {
        QString text;
        try {
            std::rethrow_exception(escaped);
        } catch (...) {
            text = CurrentExceptionText();
        }
        const GuardedApplication::ExceptionReporter& reporter = Reporter();
        reporter ? reporter(text) : ShowExceptionBox(text);
        // _Exit runs no destructors and need not flush streams, so buffered output is written out
        // first.
        std::fflush(nullptr);
        std::_Exit(platform::ToInt(platform::ExitStatus::Success));
    }
    std::abort();
}

}  // namespace

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {
    previousTerminate_ = std::set_terminate(EndAfterUncaughtException);
}

GuardedApplication::~GuardedApplication() {
    std::set_terminate(previousTerminate_);
}

void GuardedApplication::SetExceptionReporter(ExceptionReporter reporter) {
    Reporter() = std::move(reporter);
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        Report(CurrentExceptionText());
        return false;
    }
}

void GuardedApplication::Report(const QString& text) {
    // A box can only be shown on the window thread; an event of a worker thread hands it over.
    auto show = [text] {
        const ExceptionReporter& reporter = Reporter();
        reporter ? reporter(text) : ShowExceptionBox(text);
    };
    if (OnWindowThread()) {
        show();
    } else {
        QMetaObject::invokeMethod(this, show, Qt::QueuedConnection);
    }
}

}  // namespace ui
