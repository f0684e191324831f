#pragma once

#include <QtGlobal>

// What lets the site send a page again without asking its source: a count every source moves
// whenever anything a page could show changes (a quote stored, a failure, a recovery, a rest),
// and the steady clock a page's steadiness is measured on.
namespace quotesite {

// The changes noted so far, by every source of the site's thread.
quint64 SourceChangeCount();
// Notes a change: every page sent again from memory is asked of its source anew.
void NoteSourceChange();
// Milliseconds on a steady clock shared by every source and the server.
qint64 SteadyNowMs();

}  // namespace quotesite
