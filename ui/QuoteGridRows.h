#pragma once

#include "quote/QuoteTable.h"
#include "quote/RtQuoteTable.h"
#include "ui/QuoteGridModel.h"

namespace ui {

// QT1's rows: the delayed table's row texts and quotes, through QT1's column table.
class Qt1Rows : public GridRows {
  public:
    explicit Qt1Rows(const quote::QuoteTable& table) : table_(table) {}

    QString Text(int column, int row) const override;
    quote::Move MoveOf(int column, int row) const override;
    bool Stale(int row) const override;
    QVariant SortKey(int column, int row) const override;
    const quote::GridColumns& Columns() const override { return quote::kQt1Columns; }

  private:
    const quote::QuoteTable& table_;
};

// RT1's rows: the real-time table's row texts and quotes, through RT1's column table.
class Rt1Rows : public GridRows {
  public:
    explicit Rt1Rows(const quote::RtQuoteTable& table) : table_(table) {}

    QString Text(int column, int row) const override;
    quote::Move MoveOf(int column, int row) const override;
    bool Stale(int row) const override;
    QVariant SortKey(int column, int row) const override;
    const quote::GridColumns& Columns() const override { return quote::kRt1Columns; }

  private:
    const quote::RtQuoteTable& table_;
};

}  // namespace ui
