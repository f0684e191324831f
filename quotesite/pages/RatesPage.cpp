#include "quotesite/pages/RatesPage.h"

#include "quotesite/pages/SourceStatement.h"

namespace quotesite {

QByteArray RatesText(const RatesReply& reply) {
    QByteArray text;
    AppendSourceStatement(text, reply.source);
    text.append('\n');
    text.append(kRatesHeader);
    text.append('\n');
    for (const RatesDay& day : reply.days) {
        const QByteArray date = day.date.toString(Qt::ISODate).toLatin1();
        for (const EuroRate& rate : day.rates) {
            text.append(date);
            text.append(',');
            text.append(rate.codeText());
            text.append(',');
            text.append(RateText(rate.rate));
            text.append('\n');
        }
    }
    return text;
}

}  // namespace quotesite
