#include "ui/HoldingsTab.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "quote/ExactMoney.h"
#include "quote/HoldingsListing.h"
#include "ui/LineFileDialog.h"

namespace ui {

namespace {

using enum quote::HoldingsColumn;

constexpr const char* kEditCaption = "&Edit Holdings...";
constexpr const char* kFormHint =
    "one lot a line: SYMBOL QUANTITY [PRICE_PAID [CURRENCY] [YYYY-MM-DD]]";
constexpr const char* kTodayCaption = "Today";
constexpr const char* kNoLoadText =
    "No quotes of this portfolio yet: Get Quotes on the Quotes tab prices these holdings.";

bool IsChange(int column) {
    return column == kDayChange || column == kDayPercent || column == kGain ||
           column == kGainPercent;
}

QString Text(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Money with its currency: "+12.00 USD".
QString Signed(std::int64_t units, const QString& currency) {
    return Text(quote::FormatMoney(units, {true, true})) + QLatin1Char(' ') + currency;
}

QString Amount(std::int64_t units, const QString& currency) {
    return Text(quote::FormatMoney(units, {true})) + QLatin1Char(' ') + currency;
}

QString SignedPercent(const std::optional<std::int64_t>& hundredths) {
    return hundredths
               ? QStringLiteral(" (%1)").arg(Text(quote::FormatPercent(*hundredths, {true, true})))
               : QString();
}

// The rates the totals were converted at, or why there were none; the quotes taken in the
// holdings currency.
QString RatesSentence(const quote::HoldingsTotals& t) {
    QString text;
    if (!t.ratesDate.empty()) {
        text += QStringLiteral(" Converted at the rates of %1%2.")
                    .arg(Text(t.ratesDate), t.ratesSource.empty()
                                                ? QString()
                                                : QStringLiteral(" (%1)").arg(Text(t.ratesSource)));
    }
    if (!t.noRates.empty()) {
        text += QStringLiteral(" No exchange rates: %1.").arg(QString::fromStdString(t.noRates));
    }
    if (t.assumed > 0 && t.currenciesStated) {
        text += QStringLiteral(" %1 stated no currency: taken in %2.")
                    .arg(t.assumed == 1 ? QStringLiteral("1 quote")
                                        : QStringLiteral("%1 quotes").arg(t.assumed),
                         Text(t.currency));
    }
    return text;
}

QString Summary(const quote::HoldingsTotals& t) {
    const QString currency = Text(t.currency);
    if (t.counted == 0) {
        return QStringLiteral("No position has a current quote") +
               (t.noRate > 0 ? QStringLiteral(" and a rate into %1.").arg(currency)
                             : QStringLiteral(".")) +
               RatesSentence(t);
    }
    QString text = QStringLiteral("Worth %1").arg(Amount(*t.value, currency));
    if (!t.sessionDate.empty()) {
        // At the weekend or on a holiday: the last session's close and change, by its date.
        text += QStringLiteral(" at the session of %1").arg(Text(t.sessionDate));
    }
    if (t.dayChange) {
        const QString change = Signed(*t.dayChange, currency) + SignedPercent(t.dayChangePercent);
        text +=
            (t.sessionDate.empty() ? QStringLiteral(", today ") : QStringLiteral(", that day ")) +
            change;
    }
    if (t.gain && t.cost) {
        text += QStringLiteral(", since purchase %1%2 on a cost of %3")
                    .arg(Signed(*t.gain, currency), SignedPercent(t.gainPercent),
                         Amount(*t.cost, currency));
    }
    text += QLatin1Char('.');
    if (t.leftOut > 0) {
        text += QStringLiteral(" %1 of %2 positions left out of the totals (no current quote).")
                    .arg(t.leftOut)
                    .arg(t.leftOut + t.counted + t.noRate);
    }
    if (t.noRate > 0) {
        text += QStringLiteral(" %1 left out of the totals (no exchange rate into %2).")
                    .arg(t.noRate)
                    .arg(currency);
    }
    if (t.withoutCost > 0) {
        text += QStringLiteral(" %1 left out of cost and gain (no price paid, or no rate for it).")
                    .arg(t.withoutCost);
    }
    return text + RatesSentence(t);
}

}  // namespace

// ---- HoldingsModel ----

void HoldingsModel::SetReport(quote::HoldingsReport report) {
    beginResetModel();
    report_ = std::move(report);
    cells_.clear();
    for (const quote::HoldingPosition& position : report_.positions) {
        cells_.push_back(quote::PositionCells(position));
    }
    cells_.push_back(quote::TotalCells(report_.totals));
    endResetModel();
}

void HoldingsModel::SetColours(const QColor& rise, const QColor& fall) {
    rise_ = rise;
    fall_ = fall;
    if (!cells_.empty()) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::ForegroundRole});
    }
}

int HoldingsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(cells_.size());
}

int HoldingsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : quote::kHoldingsColumnCount + (today_ ? 1 : 0);
}

void HoldingsModel::SetTodayColumn(bool shown) {
    if (shown == today_) {
        return;
    }
    const int column = kTodayColumn;
    if (shown) {
        beginInsertColumns(QModelIndex(), column, column);
        today_ = true;
        endInsertColumns();
    } else {
        beginRemoveColumns(QModelIndex(), column, column);
        today_ = false;
        endRemoveColumns();
    }
}

void HoldingsModel::SetDays(std::map<std::string, TodayCell> days) {
    days_ = std::move(days);
    if (today_ && !cells_.empty()) {
        emit dataChanged(index(0, kTodayColumn), index(rowCount() - 1, kTodayColumn));
    }
}

QVariant HoldingsModel::TodayData(int row, int role) const {
    const bool total = row == static_cast<int>(report_.positions.size());
    if (role == kSortRole) {
        // By the day's move, as "Day %" sorts.
        const std::optional<std::int64_t> figure = FigureAt(row, kDayPercent);
        return figure ? QVariant::fromValue<qlonglong>(*figure) : QVariant();
    }
    if (role == kTotalRole) {
        return total;
    }
    if (total) {
        return {};
    }
    const auto day = days_.find(report_.positions[static_cast<size_t>(row)].symbol);
    if (day == days_.end()) {
        return {};
    }
    switch (role) {
        case SparklineDelegate::kSparklineRole:
            return day->second.line ? QVariant::fromValue(*day->second.line) : QVariant();
        case Qt::ForegroundRole:
            if (day->second.line) {
                return day->second.line->Rises() ? rise_ : fall_;
            }
            return {};
        case Qt::ToolTipRole:
            return day->second.tip;
        default:
            return {};
    }
}

std::optional<std::int64_t> HoldingsModel::FigureAt(int row, int column) const {
    if (row == static_cast<int>(report_.positions.size())) {
        const quote::HoldingsTotals& t = report_.totals;
        switch (column) {
            case kValue:
                return t.value;
            case kDayChange:
                return t.dayChange;
            case kDayPercent:
                return t.dayChangePercent;
            case kCost:
                return t.cost;
            case kGain:
                return t.gain;
            case kGainPercent:
                return t.gainPercent;
            default:
                return std::nullopt;
        }
    }
    const quote::HoldingPosition& p = report_.positions[static_cast<size_t>(row)];
    switch (column) {
        case kQuantity:
            return p.quantity;
        case kPrice:
            return p.price;
        case kLocalValue:
            return p.localValue;
        case kValue:
            return p.value;
        case kDayChange:
            return p.dayChange;
        case kDayPercent:
            return p.dayChangePercent;
        case kCost:
            return p.cost;
        case kGain:
            return p.gain;
        case kGainPercent:
            return p.gainPercent;
        case kWeight:
            return p.weightPercent;
        default:
            return std::nullopt;
    }
}

QVariant HoldingsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) {
        return {};
    }
    const int row = index.row();
    const int column = index.column();
    if (column == kTodayColumn) {
        return TodayData(row, role);
    }
    const bool total = row == static_cast<int>(report_.positions.size());
    switch (role) {
        case Qt::DisplayRole:
            return Text(cells_[static_cast<size_t>(row)][static_cast<size_t>(column)]);
        case Qt::TextAlignmentRole:
            return column == kSymbol || column == kCurrency || column == kQuote
                       ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                       : QVariant(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::ToolTipRole:
            if (!total && column == kCurrency &&
                report_.positions[static_cast<size_t>(row)].currencyAssumed) {
                return QStringLiteral(
                           "The quote states no currency: taken in %1, the holdings "
                           "currency")
                    .arg(Text(report_.totals.currency));
            }
            if (!total && column == kQuote) {
                return Text(cells_[static_cast<size_t>(row)][static_cast<size_t>(column)]);
            }
            return {};
        case Qt::ForegroundRole: {
            if (!IsChange(column)) {
                return {};
            }
            const std::optional<std::int64_t> figure = FigureAt(row, column);
            if (!figure || *figure == 0) {
                return {};
            }
            return *figure > 0 ? rise_ : fall_;
        }
        case Qt::FontRole:
            if (total) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        case kSortRole:
            if (column == kSymbol || column == kCurrency || column == kQuote) {
                return Text(cells_[static_cast<size_t>(row)][static_cast<size_t>(column)]);
            }
            if (const std::optional<std::int64_t> figure = FigureAt(row, column)) {
                return QVariant::fromValue<qlonglong>(*figure);
            }
            return {};
        case kTotalRole:
            return total;
        default:
            return {};
    }
}

QVariant HoldingsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section == kTodayColumn && today_ &&
        role == Qt::DisplayRole) {
        return QString::fromLatin1(kTodayCaption);
    }
    if (orientation != Qt::Horizontal || section < 0 || section >= quote::kHoldingsColumnCount) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (role == Qt::InitialSortOrderRole) {
        // The first click on a header sorts upwards, the second downwards, the third not at all.
        return static_cast<int>(Qt::AscendingOrder);
    }
    if (role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    const QString caption = Text(quote::HoldingsHeader(section, report_.totals));
    const std::string& session = report_.totals.sessionDate;
    if ((section == quote::kDayChange || section == quote::kDayPercent) && !session.empty()) {
        return caption + QStringLiteral(" (%1)").arg(QString::fromStdString(session));
    }
    return caption;
}

// ---- HoldingsSortModel ----

bool HoldingsSortModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const bool leftTotal = left.data(HoldingsModel::kTotalRole).toBool();
    const bool rightTotal = right.data(HoldingsModel::kTotalRole).toBool();
    if (leftTotal || rightTotal) {
        // A descending sort places a row first when it is not less than the other.
        if (leftTotal == rightTotal) {
            return false;
        }
        return sortOrder() == Qt::AscendingOrder ? rightTotal : leftTotal;
    }
    const QVariant a = left.data(HoldingsModel::kSortRole);
    const QVariant b = right.data(HoldingsModel::kSortRole);
    if (!a.isValid() || !b.isValid()) {
        return !a.isValid() && b.isValid();
    }
    if (a.typeId() == QMetaType::QString) {
        return a.toString() < b.toString();
    }
    return a.toLongLong() < b.toLongLong();
}

// ---- HoldingsTab ----

HoldingsTab::HoldingsTab(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    FileLabel = new QLabel(this);
    FileLabel->setObjectName(QStringLiteral("HoldingsFileLabel"));
    FileLabel->setWordWrap(true);
    FileLabel->setTextFormat(Qt::PlainText);
    top->addWidget(FileLabel, 1);
    EditButton = new QPushButton(QString::fromLatin1(kEditCaption), this);
    EditButton->setObjectName(QStringLiteral("EditHoldings"));
    top->addWidget(EditButton, 0, Qt::AlignTop);
    layout->addLayout(top);
    SummaryLabel = new QLabel(this);
    SummaryLabel->setObjectName(QStringLiteral("HoldingsSummary"));
    SummaryLabel->setWordWrap(true);
    SummaryLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(SummaryLabel);

    Model = new HoldingsModel(this);
    Sparklines = new SparklineDelegate(this);
    Sorted = new HoldingsSortModel(this);
    Sorted->setSourceModel(Model);
    HoldingsTable = new QTableView(this);
    HoldingsTable->setObjectName(QStringLiteral("HoldingsTable"));
    HoldingsTable->setModel(Sorted);
    HoldingsTable->verticalHeader()->hide();
    // Rows as high as their text, in whatever size the window's font has.
    HoldingsTable->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    HoldingsTable->setAlternatingRowColors(true);
    HoldingsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    HoldingsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    HoldingsTable->setWordWrap(false);
    // File order until a header is clicked.
    HoldingsTable->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    HoldingsTable->setSortingEnabled(true);
    HoldingsTable->horizontalHeader()->setSortIndicatorClearable(true);
    layout->addWidget(HoldingsTable, 1);

    ErrorsLabel = new QLabel(this);
    ErrorsLabel->setObjectName(QStringLiteral("HoldingsErrors"));
    ErrorsLabel->setWordWrap(true);
    ErrorsLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(ErrorsLabel);

    connect(EditButton, &QPushButton::clicked, this, &HoldingsTab::EditRequested);
}

void HoldingsTab::SetPortfolio(const std::string& portfolio) {
    if (portfolio != portfolio_ || Model->rowCount() == 0) {
        portfolio_ = portfolio;
        rows_.reset();
        days_.clear();
        rates_.reset();
        noRates_.clear();
        Model->SetDays({});
        Refresh();
    }
}

void HoldingsTab::ShowLoad(const std::string& portfolio, std::vector<quote::Quote> rows) {
    portfolio_ = portfolio;
    rows_ = std::move(rows);
    Refresh();
    // The days shown so far, against the previous closes of this load until newer ones come.
    ShowKeptDays();
}

void HoldingsTab::Refresh() {
    const std::string path = quote::HoldingsFileName(portfolio_);
    const QString shownPath = QFileInfo(QFile::decodeName(path.c_str())).absoluteFilePath();
    platform::Result<quote::HoldingsFile> read = quote::ReadHoldingsFile(path);
    quote::HoldingsFile file;
    if (read) {
        file = std::move(read.value());
        FileLabel->setText(QStringLiteral("Holdings of %1").arg(shownPath));
    } else {
        FileLabel->setText(
            QStringLiteral("No holdings file %1 (%2). Edit Holdings... makes one, %3.")
                .arg(shownPath, QString::fromLocal8Bit(read.error()),
                     QString::fromLatin1(kFormHint)));
    }
    quote::HoldingsMoney money;
    money.currency = currency_;
    money.noRates = noRates_;
    if (rates_) {
        money.ratesSource = rates_->source.name;
        if (rates_->book.Empty()) {
            money.noRates = rates_->source.trouble.empty() ? "the quote site gave none"
                                                           : rates_->source.trouble;
        } else {
            money.rates = &rates_->book;
        }
    }
    quote::HoldingsReport report =
        quote::ComputeHoldings(file.lots, rows_ ? &*rows_ : nullptr, money);
    lots_ = file.lots;
    SummaryLabel->setText(file.lots.empty() ? QString()
                          : rows_           ? Summary(report.totals)
                                            : QString::fromLatin1(kNoLoadText));
    // Holdings in one currency throughout: the local figures are the converted ones, and their
    // columns would only push the day's columns out of sight.
    const bool oneCurrency = std::all_of(report.positions.begin(), report.positions.end(),
                                         [&report](const quote::HoldingPosition& position) {
                                             return position.currency == report.totals.currency;
                                         });
    for (const int column : {quote::kCurrency, quote::kLocalValue}) {
        HoldingsTable->setColumnHidden(column, oneCurrency);
    }
    Model->SetReport(std::move(report));
    HoldingsTable->resizeColumnsToContents();
    ErrorsLabel->setText(SkippedLinesText(LineProblemsOf(file.errors)));
    ErrorsLabel->setVisible(!file.errors.empty());
}

void HoldingsTab::SetCurrency(std::optional<quote::CurrencyUnit> currency) {
    currency_ = std::move(currency);
    Refresh();
}

std::string HoldingsTab::RatesWanted() const {
    if (!rows_) {
        return {};
    }
    const quote::RatesWanted wanted = quote::RatesNeeded(lots_, &*rows_, currency_);
    return quote::RatesRequest(wanted.currencies, wanted.dates);
}

void HoldingsTab::ShowRates(const platform::Result<quote::SiteRates>& rates) {
    if (rates) {
        rates_ = rates.value();
        noRates_.clear();
    } else {
        rates_.reset();
        noRates_ = rates.error();
    }
    Refresh();
}

void HoldingsTab::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        HoldingsTable->resizeColumnsToContents();
    }
}

void HoldingsTab::SetColours(const QColor& rise, const QColor& fall) {
    Model->SetColours(rise, fall);
}

void HoldingsTab::SetTodayColumn(bool shown) {
    Model->SetTodayColumn(shown);
    if (shown) {
        HoldingsTable->setItemDelegateForColumn(HoldingsModel::kTodayColumn, Sparklines);
        // Shown beside the day's change, where it is read with it; the model keeps it last.
        QHeaderView* header = HoldingsTable->horizontalHeader();
        header->moveSection(header->visualIndex(HoldingsModel::kTodayColumn),
                            header->visualIndex(quote::kDayPercent) + 1);
    }
    HoldingsTable->resizeColumnsToContents();
}

std::vector<std::string> HoldingsTab::Symbols() const {
    std::vector<std::string> symbols;
    for (const quote::HoldingPosition& position : Model->Report().positions) {
        symbols.push_back(position.symbol);
    }
    return symbols;
}

void HoldingsTab::ShowDays(const std::vector<quote::SymbolDay>& days) {
    days_ = days;
    ShowKeptDays();
}

void HoldingsTab::ShowKeptDays() {
    std::map<std::string, HoldingsModel::TodayCell> cells;
    for (const quote::SymbolDay& day : days_) {
        HoldingsModel::TodayCell& cell = cells[day.symbol];
        if (!day.path) {
            cell.tip =
                QStringLiteral("No day's path: %1").arg(QString::fromStdString(day.path.error()));
            continue;
        }
        const std::vector<quote::DayPoint>& points = day.path.value().points;
        if (points.empty()) {
            cell.tip = QStringLiteral("The quote site has kept no point of %1 today")
                           .arg(QString::fromStdString(day.symbol));
            continue;
        }
        const std::optional<std::int64_t> previous = PreviousCloseOf(day.symbol);
        cell.line = Sparkline::Of(day.path.value(), previous);
        cell.tip = QStringLiteral("%1 %2 to %3 ET, %4 points, last %5")
                       .arg(Text(points.front().date),
                            Text(quote::ClockTimeText(points.front().minuteOfDay)),
                            Text(quote::ClockTimeText(points.back().minuteOfDay)))
                       .arg(points.size())
                       .arg(Text(quote::FormatPrice(points.back().price)));
        if (previous) {
            cell.tip += QStringLiteral("; previous close %1 (dashed)")
                            .arg(Text(quote::FormatPrice(*previous)));
        }
    }
    Model->SetDays(std::move(cells));
    HoldingsTable->resizeColumnToContents(HoldingsModel::kTodayColumn);
}

std::optional<std::int64_t> HoldingsTab::PreviousCloseOf(const std::string& symbol) const {
    if (!rows_) {
        return std::nullopt;
    }
    for (const quote::Quote& row : *rows_) {
        if (QString::fromStdString(row.symbol)
                    .compare(QString::fromStdString(symbol), Qt::CaseInsensitive) != 0 ||
            !row.HasFigures() || !row.price.value || !row.change.value) {
            continue;
        }
        const std::optional<std::int64_t> price = row.price.value->Scaled(quote::kMoneyDigits);
        const std::optional<std::int64_t> change = row.change.value->Scaled(quote::kMoneyDigits);
        if (price && change) {
            return *price - *change;
        }
    }
    return std::nullopt;
}

}  // namespace ui
