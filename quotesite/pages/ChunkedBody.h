#pragma once

#include <QByteArray>

namespace quotesite {

// Size of the next chunk for the bytes that remain: always 0x1-0xf, 0x10-0x1f, 0x100-0x1ff or
// 0x1000-0x1fff, as large as fits. A reader that drops short non-text runs then loses each size
// line whole and joins the chunk data seamlessly.
qsizetype NextChunkSize(qsizetype remaining);

// The body in the chunked transfer coding, ending with the last chunk and an empty trailer.
QByteArray EncodeChunked(const QByteArray& body);

}  // namespace quotesite
