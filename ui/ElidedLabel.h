#pragma once

#include <QLabel>
#include <QString>

namespace ui {

// A one-line label whose text, when wider than the label, is cut at its end with "…" at
// whatever width the label has now (after a resize too); the whole text is its tooltip. It may
// be made narrower than its text, so a long text never pushes the status text away, and never
// shows its end without its start.
class ElidedLabel : public QLabel {
    Q_OBJECT

  public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The whole text, also as the tooltip.
    void SetWholeText(const QString& text);
    // What the label shows at its present width.
    QString ShownText() const;

    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace ui
