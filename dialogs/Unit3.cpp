#include "Unit3.h"

#include "FormFont.h"
#include "TextFit.h"
#include "ui_Unit3.h"
#include "Verinfo.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QPixmap>
#include <QKeyEvent>
#include <QStyle>

TForm3* Form3 = nullptr;

namespace {

// The layout is designed in pixels; a .ui file can only give fonts in points.
constexpr int kTitleFontPixels = 21;
constexpr int kIconSizes[] = {32, 64, 128};

}  // namespace

// The resources live in a static library: nothing would pull them in unless
// they are registered by name.
static void LoadAboutResources() {
    static const bool loaded = [] {
        Q_INIT_RESOURCE(about);
        return true;
    }();
    (void)loaded;
}

QIcon ApplicationIcon() {
    LoadAboutResources();
    QIcon icon;
    for (int size : kIconSizes) {
        // Read as the PNG it is: guessing the format would load and ask
        // every image plugin of the system first.
        QImageReader reader(QStringLiteral(":/velmorin/velmorin-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

QPoint CentredPosition(const QRect& ownerFrame, const QSize& boxFrame) {
    // C++ integer division truncates toward zero, as the placement wants:
    // a difference of -163 gives -81, not -82.
    return {ownerFrame.left() + (ownerFrame.width() - boxFrame.width()) / 2,
            ownerFrame.top() + (ownerFrame.height() - boxFrame.height()) / 2};
}

TForm3::TForm3(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint) {
    LoadAboutResources();
    Ui::TForm3 layout;
    layout.setupUi(this);
    Image1 = layout.Image1;
    BitBtn1 = layout.BitBtn1;
    lblTitle = layout.lblTitle;

    SetFormFont(*this);
    QFont titleFont = lblTitle->font();
    titleFont.setPixelSize(kTitleFontPixels);
    lblTitle->setFont(titleFont);
    setWindowIcon(ApplicationIcon());
    // The platform's OK button: its glyph, and the dialog's accept as result.
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    if (!ShowsSourceTexts()) WidenForTexts(*this);
}

void TForm3::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TForm3::keyPressEvent(QKeyEvent* event) {
    // The box has no Cancel button, so Escape does not close it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm3::FormShow() {
    VerInfo info;
    info.ReadFrom(QCoreApplication::applicationFilePath().toStdString());
    // Failed is not looked at: after a failed read FileVersion is empty.
    lblTitle->setText(lblTitle->text() + QStringLiteral(" ") + QString::fromStdString(info.FileVersion));
}
