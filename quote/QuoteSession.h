#pragma once

#include "quote/DelayedParser.h"
#include "quote/QuoteTable.h"
#include "quote/RtParser.h"
#include "quote/RtQuoteTable.h"

// The quote data that lives as long as the program: both tables and both parsers' positions.
struct QuoteSession {
    quote::QuoteTable QuoteTbl{};
    quote::RtQuoteTable RtQuoteTbl{};
    quote::DelayedParserState DelayedParser{};
    quote::RtParserState RtParser{};
};

// The program's session, in static storage.
QuoteSession& DefaultQuoteSession();
