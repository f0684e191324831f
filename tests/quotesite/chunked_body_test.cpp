#include "quotesite/pages/ChunkedBody.h"
#include "tests/quotesite/SiteProbe.h"

#include <gtest/gtest.h>

namespace {

bool AllowedChunkSize(qsizetype size) {
    return (size >= 0x1 && size <= 0xf) || (size >= 0x10 && size <= 0x1f) ||
           (size >= 0x100 && size <= 0x1ff) || (size >= 0x1000 && size <= 0x1fff);
}

// Text full of digits and "1"s, the bytes a careless filter would confuse with size lines.
QByteArray Body(qsizetype size) {
    static const QByteArray pattern("<td>1,234.10</td>11 1f 1ff 1fff a 0\"> ");
    QByteArray body;
    while (body.size() < size) {
        body.append(pattern);
    }
    return body.left(size);
}

TEST(ChunkedBody, EveryChunkSizeIsOneTheFilterRemoves) {
    for (qsizetype remaining = 1; remaining <= 0x6000; ++remaining) {
        const qsizetype size = quotesite::NextChunkSize(remaining);
        ASSERT_TRUE(AllowedChunkSize(size)) << "remaining " << remaining << " size " << size;
        ASSERT_LE(size, remaining);
    }
}

TEST(ChunkedBody, DechunksExactlyBothStrictlyAndByTheReadersFilter) {
    for (qsizetype size : {0, 1, 15, 16, 31, 32, 255, 256, 511, 512, 4095, 4096, 8191, 8192, 8193,
                           16383, 20000, 81920}) {
        const QByteArray body = Body(size);
        const QByteArray reply = "HTTP/1.1 200 OK\r\n\r\n" + quotesite::EncodeChunked(body);
        const sitetest::HttpReply parsed = sitetest::ParseReply(reply);
        ASSERT_TRUE(parsed.chunkingValid) << size;
        EXPECT_EQ(parsed.body, body) << size;
        for (qsizetype chunk : parsed.chunkSizes) {
            EXPECT_TRUE(AllowedChunkSize(chunk)) << chunk;
        }
        // Read from the first data byte on, the filter must give the text back exactly.
        if (!parsed.chunkSizes.empty()) {
            const qsizetype dataStart =
                parsed.bodyOffset + QByteArray::number(parsed.chunkSizes.front(), 16).size() + 2;
            EXPECT_EQ(sitetest::FilterText(reply, dataStart, reply.size()), body) << size;
        }
    }
}

}  // namespace
