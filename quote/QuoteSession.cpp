#include "quote/QuoteSession.h"

QuoteSession& DefaultQuoteSession() {
    static QuoteSession session;
    return session;
}
