/*
 * Gives its callers one shared session, built on first use.
 */
#include "ui/QuoteSession.h"

namespace ui {

QuoteSession& DefaultQuoteSession() {
    static QuoteSession session;
    return session;
}

}  // namespace ui
