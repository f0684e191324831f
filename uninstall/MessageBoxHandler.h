#pragma once

#include "platform/MessageBox.h"

class QWidget;

namespace uninstall {

// A handler that shows each box as a real QMessageBox without an icon, owned by the given
// window; closing an OK/Cancel box without choosing counts as Cancel.
platform::MessageHandler MakeMessageBoxHandler(QWidget* owner);

}  // namespace uninstall
