#pragma once

#include <QObject>

#include <functional>
#include <initializer_list>

// The bridge from termination signals to the event loop, shared by Ticklane and quotesite: the
// handler only writes a byte to a socket pair, and the event loop runs the action.
namespace platform {

// Runs action on the thread of parent's event loop when one of signalNumbers arrives. False
// when the handlers could not be installed. One bridge per process.
bool OnTerminationSignals(QObject* parent, std::initializer_list<int> signalNumbers,
                          std::function<void()> action);

}  // namespace platform
