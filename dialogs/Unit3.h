// The About box: the application icon, the product name with the file
// version of the running executable, and OK. Created for one showing.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QPoint>
#include <QRect>
#include <QSize>

class QLabel;
class QPushButton;

class TForm3 : public QDialog {
public:
    explicit TForm3(QWidget* owner);

    // Components of the layout (dialogs/Unit3.ui), owned by the box.
    QLabel* Image1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QLabel* lblTitle = nullptr;

    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The box while it is open; null otherwise.
extern TForm3* Form3;

// The application icon in every size the resources hold: the window icon of
// the program and of its dialogs.
QIcon ApplicationIcon();

// Where the box's outer top-left goes to sit centred on the owner's outer
// rectangle: halves truncated toward zero, and nothing keeps it on a screen.
QPoint CentredPosition(const QRect& ownerFrame, const QSize& boxFrame);
