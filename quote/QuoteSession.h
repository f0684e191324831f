#pragma once

#include "quote/DelayedParser.h"
#include "quote/QuoteTable.h"
#include "quote/RtParser.h"
#include "quote/RtQuoteTable.h"

// The quote data that lives as long as the program: both tables and both parsers' positions.
// The tables' arrays have no initialisers of their own: a session is made in static storage
// (DefaultQuoteSession) or value-initialised (`QuoteSession session{};`, std::make_unique), and
// either way starts zeroed, without a pass over its half megabyte at the program's start.
struct QuoteSession {
    quote::QuoteTable QuoteTbl;
    quote::RtQuoteTable RtQuoteTbl;
    quote::DelayedParserState DelayedParser{};
    quote::RtParserState RtParser{};
};

// The program's session, in static storage.
QuoteSession& DefaultQuoteSession();
