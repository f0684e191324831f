#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QSortFilterProxyModel>
#include <QWidget>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "quote/DayPathFetch.h"
#include "quote/Holdings.h"
#include "quote/HoldingsListing.h"
#include "ui/Sparkline.h"

class QLabel;
class QPushButton;
class QTableView;

namespace ui {

// The cells of the holdings table: one row per position, then the total row.
class HoldingsModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    static constexpr int kSortRole = Qt::UserRole;       // a number or a text; none sorts first
    static constexpr int kTotalRole = Qt::UserRole + 1;  // true on the total row

    using QAbstractTableModel::QAbstractTableModel;

    // The "Today" column after the others, with the option: each position's day as a sparkline.
    static constexpr int kTodayColumn = quote::kHoldingsColumnCount;
    // A position's day: its line, or why there is none; the tooltip says which.
    struct TodayCell {
        std::optional<Sparkline> line;
        QString tip;
    };

    void SetReport(quote::HoldingsReport report);
    const quote::HoldingsReport& Report() const { return report_; }
    void SetColours(const QColor& rise, const QColor& fall);
    void SetTodayColumn(bool shown);
    bool TodayColumn() const { return today_; }
    // The days by symbol; a position without one shows an empty cell.
    void SetDays(std::map<std::string, TodayCell> days);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    // The exact figure behind a cell; empty for the texts and the unknown figures.
    std::optional<std::int64_t> FigureAt(int row, int column) const;
    QVariant TodayData(int row, int role) const;

    quote::HoldingsReport report_;
    std::vector<quote::HoldingsCells> cells_;
    QColor rise_;
    QColor fall_;
    bool today_ = false;
    std::map<std::string, TodayCell> days_;
};

// Sorts the positions by the clicked column; the total row stays last in either order.
class HoldingsSortModel : public QSortFilterProxyModel {
    Q_OBJECT

  public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

  protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

// The "Holdings" page: what the lots of the holdings file beside the delayed portfolio are worth
// by the latest completed load of that portfolio. The window tells it the portfolio and each load.
class HoldingsTab : public QWidget {
    Q_OBJECT

  public:
    explicit HoldingsTab(QWidget* parent = nullptr);

    QLabel* FileLabel = nullptr;     // the holdings file, or how to make one
    QLabel* SummaryLabel = nullptr;  // the totals in one sentence
    QTableView* HoldingsTable = nullptr;
    QLabel* ErrorsLabel = nullptr;      // the lines of the file that could not be read
    QPushButton* EditButton = nullptr;  // "Edit Holdings..."
    HoldingsModel* Model = nullptr;
    HoldingsSortModel* Sorted = nullptr;
    SparklineDelegate* Sparklines = nullptr;  // the "Today" column's painter

    // The delayed portfolio; the figures of another portfolio's load are forgotten. The same
    // portfolio again changes nothing.
    void SetPortfolio(const std::string& portfolio);
    const std::string& Portfolio() const { return portfolio_; }
    // A completed delayed load of `portfolio`: its rows price the holdings.
    void ShowLoad(const std::string& portfolio, std::vector<quote::Quote> rows);
    // Reads the holdings file again and shows its figures.
    void Refresh();
    void SetColours(const QColor& rise, const QColor& fall);
    // The "Today" column of sparklines, shown or not.
    void SetTodayColumn(bool shown);
    // The symbols of the positions, in file order: whose days the column wants.
    std::vector<std::string> Symbols() const;
    // The days the quote site answered, each with the previous close of the latest load.
    void ShowDays(const std::vector<quote::SymbolDay>& days);
    // The holdings currency chosen (empty: the one most of the portfolio is quoted in).
    void SetCurrency(std::optional<quote::CurrencyUnit> currency);
    // The request path of the exchange rates the figures need; empty when none needs one.
    std::string RatesWanted() const;
    // The exchange rates the quote site answered, or why there are none.
    void ShowRates(const platform::Result<quote::SiteRates>& rates);

  signals:
    void EditRequested();

  protected:
    // A new window size brings a new font: the columns are measured again.
    void changeEvent(QEvent* event) override;

  private:
    // price less change of the symbol's row in the latest load.
    std::optional<std::int64_t> PreviousCloseOf(const std::string& symbol) const;
    // The days last fetched, drawn with the latest load's previous closes.
    void ShowKeptDays();

    std::string portfolio_;
    std::optional<std::vector<quote::Quote>> rows_;  // of the latest load of portfolio_
    std::vector<quote::SymbolDay> days_;             // the latest days fetched for portfolio_
    std::vector<quote::HoldingLot> lots_;            // of the file as last read
    std::optional<quote::CurrencyUnit> currency_;
    std::optional<quote::SiteRates> rates_;  // the latest the site gave for portfolio_
    std::string noRates_;                    // why the latest fetch gave none
};

}  // namespace ui
