#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>

class QDialog;
class QEvent;
class QPlainTextEdit;
class QStatusBar;

namespace ui {

// The price alerts of a load that no desktop notification said, in a tab's status bar: the text
// "N price alerts: " and the first of them, every one of them in the tooltip, and all of them in
// a box (a list that scrolls) when the text is clicked. The next status text of the tab takes
// their place.
class AlertStatus : public QObject {
    Q_OBJECT

  public:
    // The alert status of the bar, made on first use; it lives as long as the bar.
    static AlertStatus& Of(QStatusBar& bar);

    // Shows the alerts in the bar (nothing when there are none).
    void Show(const QStringList& alerts);
    // The alerts the bar shows now; empty once another text took their place.
    const QStringList& Shown() const { return alerts_; }
    // Opens the box with every alert shown; nothing when none is shown.
    void OpenList();
    // The box of the whole list, once it has been opened.
    QDialog* ListBox() const { return box_; }
    QPlainTextEdit* ListText() const { return list_; }

    // The status text of the alerts: "1 price alert: " or "N price alerts: ", then the first.
    static QString SummaryOf(const QStringList& alerts);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    explicit AlertStatus(QStatusBar& bar);
    void MessageChanged(const QString& text);
    // True when the point of the bar lies on its status text, not on a field of its own.
    bool OnText(const QPoint& point) const;

    QStatusBar& bar_;
    QStringList alerts_;
    QDialog* box_ = nullptr;
    QPlainTextEdit* list_ = nullptr;
};

}  // namespace ui
