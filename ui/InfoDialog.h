#pragma once

#include <QDialog>

class QEvent;
class QFrame;
class QRect;
class QSize;
class QTextEdit;

namespace ui {

// The window behaviour the help, about and licence dialogs have in common: a fixed-size,
// minimisable window centred on the screen that comes to the front when it is activated while
// minimised, plus the pieces they build their contents from.
class InfoDialog : public QDialog {
    Q_OBJECT

  public slots:
    void FormActivate();

  protected:
    InfoDialog(QWidget* parent, const char* caption, QSize clientSize);

    bool event(QEvent* event) override;

    // A frame over the whole client area that draws only a line along its top.
    QFrame* NewTopLine();
    // An unwrapped text box; its vertical scroll bar always shown, the horizontal one when a
    // line is wider than the box.
    QTextEdit* NewTextBox(const QRect& bounds, const QString& text);
    // All of the text in 8 points, the caret at the start, and no editing.
    static void ShowForReading(QTextEdit& box);
};

}  // namespace ui
