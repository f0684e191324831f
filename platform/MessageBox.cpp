#include "platform/MessageBox.h"

#include <cstdio>
#include <mutex>

namespace platform {
namespace {

std::mutex handlerMutex;
MessageHandler& Handler() {
    static MessageHandler handler;
    return handler;
}

MessageAnswer WriteToStandardError(const MessageRequest& request) {
    std::fprintf(stderr, "%s\n", request.text.c_str());
    return MessageAnswer::Ok;
}

}  // namespace

void SetMessageHandler(MessageHandler handler) {
    std::lock_guard<std::mutex> lock(handlerMutex);
    Handler() = std::move(handler);
}

MessageAnswer ShowMessage(const std::string& caption, const std::string& text,
                          MessageButtons buttons) {
    MessageHandler handler;
    {
        std::lock_guard<std::mutex> lock(handlerMutex);
        handler = Handler();
    }
    const MessageRequest request{caption, text, buttons};
    return handler ? handler(request) : WriteToStandardError(request);
}

}  // namespace platform
