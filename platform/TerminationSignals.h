#pragma once

#include <QObject>

#include <functional>
#include <initializer_list>

// The bridge from termination signals to the event loop, shared by Ticklane and quotesite: the
// handler only writes a byte to a socket pair, and the event loop runs the action.
namespace platform {

// Runs action on the thread of parent's event loop when one of signalNumbers arrives. False
// when the handlers could not be installed (nothing is left open then). The bridge lasts as long
// as parent: when parent goes, the handlers before it are back and its descriptors are closed.
// One bridge per process.
bool OnTerminationSignals(QObject* parent, std::initializer_list<int> signalNumbers,
                          std::function<void()> action);

}  // namespace platform
