// The anchor of the window's start: a minimal Qt Widgets program showing a table of 2,000 rows of
// seven short texts, the window the size of Ticklane's. It prints its row count and runs until it
// is ended.
#include <QAbstractTableModel>
#include <QApplication>
#include <QTableView>

#include <cstdio>

namespace {

constexpr int kRows = 2000;
constexpr int kColumns = 7;

class Rows : public QAbstractTableModel {
  public:
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kRows; }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : kColumns;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole) {
            return QVariant();
        }
        return QStringLiteral("S%1.%2").arg(index.row()).arg(index.column());
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    Rows rows;
    QTableView view;
    view.setModel(&rows);
    view.resize(641, 541);
    view.show();
    std::printf("rows %d\n", view.model()->rowCount());
    std::fflush(stdout);
    return QApplication::exec();
}
