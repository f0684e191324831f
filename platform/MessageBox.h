#pragma once

#include <functional>
#include <string>

namespace platform {

enum class MessageButtons { Ok, OkCancel };
enum class MessageAnswer { Ok, Cancel };

struct MessageRequest {
    std::string caption;
    std::string text;
    MessageButtons buttons = MessageButtons::Ok;
};

// Shows one box; returns what the user chose (closing the box counts as Cancel).
using MessageHandler = std::function<MessageAnswer(const MessageRequest&)>;

// The window installs a handler that shows a real box; tests install one that answers.
// Without a handler the text goes to standard error and the answer is Ok.
void SetMessageHandler(MessageHandler handler);

// The one way the program shows a message box, on the window thread (a worker posts a step that
// shows it; no worker waits for an answer).
MessageAnswer ShowMessage(const std::string& caption, const std::string& text,
                          MessageButtons buttons = MessageButtons::Ok);

}  // namespace platform
