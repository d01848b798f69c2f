#include "Unit2.h"

#include "exception_box.h"
#include "CSpinEdit.h"
#include "FormFont.h"
#include "message_box.h"
#include "modal_loops.h"
#include "ui_Unit2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>

#include <algorithm>
#include <filesystem>

TForm2* Form2 = nullptr;

const QString TForm2::kFileMissing = QStringLiteral("ファイルが存在しません。");
const QString TForm2::kChooseCaption = QStringLiteral("画像の選択");
const QString TForm2::kLoadFailed = QStringLiteral("画像の読込に失敗しました。");
const QString TForm2::kLoadCaption = QStringLiteral("画像の読込");

namespace {

// One entry for BMP files. Linux names are case-sensitive, so both spellings
// of the extension are listed.
const QString kBmpFilter = QStringLiteral("BMP FILE (*.bmp *.BMP)");
const QString kBmpSuffix = QStringLiteral("BMP");

const QString kOkGlyph = QStringLiteral(":/glyphs/ok.bmp");
const QString kApplyGlyph = QStringLiteral(":/glyphs/apply.bmp");

// The layout names the Windows Gothic faces, which fontconfig does not know
// by these names; Gothic faces found on Linux stand in for them.
const QStringList kProportionalGothics = {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP"),
                                          QStringLiteral("VL PGothic"), QStringLiteral("TakaoPGothic")};
const QStringList kFixedGothics = {QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP"),
                                   QStringLiteral("VL Gothic"), QStringLiteral("TakaoGothic")};

void SubstituteOnce(const QString& family, const QStringList& substitutes) {
    if (QFont::substitutes(family).isEmpty()) QFont::insertSubstitutions(family, substitutes);
}

// A glyph holds the enabled look and the disabled look side by side; its
// bottom-left pixel gives the ground colour, drawn transparent.
QIcon GlyphIcon(const QString& path, QSize* cell) {
    const QImage glyph(path);
    if (glyph.isNull()) return {};
    *cell = QSize(glyph.width() / 2, glyph.height());
    const QColor ground = glyph.pixelColor(0, glyph.height() - 1);
    auto look = [&](int index) {
        QPixmap pixmap = QPixmap::fromImage(glyph.copy(QRect(QPoint(index * cell->width(), 0), *cell)));
        pixmap.setMask(pixmap.createMaskFromColor(ground));
        return pixmap;
    };
    QIcon icon;
    icon.addPixmap(look(0), QIcon::Normal);
    icon.addPixmap(look(1), QIcon::Disabled);
    return icon;
}

void SetGlyph(QPushButton* button, const QString& path) {
    QSize cell;
    button->setIcon(GlyphIcon(path, &cell));
    button->setIconSize(cell);
}

// An existing path that is not a folder. Only a regular file passes: reading
// a pipe or a device would hang the clock or never end. Tested on the bytes
// the clock will open, which need not be UTF-8.
bool NamesExistingFile(const std::string& name) {
    std::error_code error;
    return !name.empty() && std::filesystem::is_regular_file(name, error);
}

}  // namespace

TForm2::TForm2(QWidget* owner) : QDialog(owner), ClockSettings(), ui_(std::make_unique<Ui::TForm2>()) {
    Form2 = this;
}

void TForm2::setVisible(bool visible) {
    if (visible) BuildControls();
    QDialog::setVisible(visible);
}

void TForm2::BuildControls() {
    if (built_) return;
    built_ = true;
    Q_INIT_RESOURCE(dialogs);  // the glyphs live in a static library
    ui_->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    edtFileName = ui_->edtFileName;
    csp_p0x = ui_->csp_p0x;
    csp_p0y = ui_->csp_p0y;
    Button1 = ui_->Button1;
    cbo_ndl_h_c = ui_->cbo_ndl_h_c;
    csp_ndl_h_l = ui_->csp_ndl_h_l;
    cbo_ndl_m_c = ui_->cbo_ndl_m_c;
    csp_ndl_m_l = ui_->csp_ndl_m_l;
    cbo_ndl_s_c = ui_->cbo_ndl_s_c;
    csp_ndl_s_l = ui_->csp_ndl_s_l;
    cbo_mk_c = ui_->cbo_mk_c;
    csp_mk_l = ui_->csp_mk_l;
    csp_mk_sz = ui_->csp_mk_sz;
    cmd_ok = ui_->cmd_ok;
    cmd_cancel = ui_->cmd_cancel;
    chktrns = ui_->chktrns;
    cmd_ok2 = ui_->cmd_ok2;

    // The layout gives the families; the height is in pixels, as the layout
    // format only knows points.
    SubstituteOnce(font().family(), kProportionalGothics);
    SubstituteOnce(edtFileName->font().family(), kFixedGothics);
    SetFormFont(*this);
    // Labels size themselves to their text, as the form library's do: the
    // layout's widths were measured with the Windows face, and a wider
    // stand-in would cut off their last character.
    for (QLabel* label : findChildren<QLabel*>())
        label->resize(std::max(label->width(), label->sizeHint().width()), label->height());

    SetGlyph(cmd_ok, kOkGlyph);
    SetGlyph(cmd_ok2, kApplyGlyph);
    cmd_cancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));

    OpenDialog = new QFileDialog(this, kChooseCaption);
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog->setFileMode(QFileDialog::ExistingFile);
    OpenDialog->setNameFilter(kBmpFilter);
    OpenDialog->setDefaultSuffix(kBmpSuffix);

    connect(cmd_ok, &QPushButton::clicked, this, [this] { Press(mrOk, &TForm2::cmd_okClick); });
    connect(cmd_ok2, &QPushButton::clicked, this, [this] { Press(mrNone, &TForm2::cmd_ok2Click); });
    connect(cmd_cancel, &QPushButton::clicked, this, [this] { Press(mrCancel, nullptr); });
    connect(Button1, &QPushButton::clicked, this, [this] { RunHandler([this] { Button1Click(); }); });
}

TForm2::~TForm2() {
    if (Form2 == this) Form2 = nullptr;
}

int TForm2::ShowModal(bool startupMode) {
    if (ModalLoopsEnded()) return mrCancel;  // closing: nobody is there to answer
    StartupMode = startupMode;
    modalResult_ = mrNone;
    exec();
    return modalResult_;
}

void TForm2::Press(int buttonResult, void (TForm2::*handler)()) {
    // The button's result comes first; its handler may set it back to none
    // to keep the dialog open.
    modalResult_ = buttonResult;
    if (handler) RunHandler([this, handler] { (this->*handler)(); });
    if (modalResult_ != mrNone) done(modalResult_);
}

void TForm2::done(int result) {
    modalResult_ = result;
    RunHandler([this] { FormClose(); });
    QDialog::done(result);
}

// Esc and the close box cancel.
void TForm2::reject() { done(mrCancel); }

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) RunHandler([this] { FormShow(); });
}

void TForm2::FillColorList(QComboBox* list) {
    list->clear();
    for (const ColorEntry& entry : ColorTable)
        list->addItem(QString::fromUtf8(entry.name.data(), static_cast<qsizetype>(entry.name.size())));
}

void TForm2::FormShow() {
    shownFileName_ = QString::fromStdString(FileName);
    edtFileName->setText(shownFileName_);
    chktrns->setChecked(TRNS);
    csp_p0x->SetValue(P0X);
    csp_p0y->SetValue(P0Y);
    // An index outside the list leaves no item selected.
    FillColorList(cbo_ndl_h_c);
    cbo_ndl_h_c->setCurrentIndex(H_COLOR);
    csp_ndl_h_l->SetValue(H_LENGTH);
    FillColorList(cbo_ndl_m_c);
    cbo_ndl_m_c->setCurrentIndex(M_COLOR);
    csp_ndl_m_l->SetValue(M_LENGTH);
    FillColorList(cbo_ndl_s_c);
    cbo_ndl_s_c->setCurrentIndex(S_COLOR);
    csp_ndl_s_l->SetValue(S_LENGTH);
    FillColorList(cbo_mk_c);
    cbo_mk_c->setCurrentIndex(MK_COLOR);
    csp_mk_l->SetValue(MK_LENGTH);
    csp_mk_sz->SetValue(MK_SIZE);
    cmd_ok2->setEnabled(!StartupMode);
}

std::string TForm2::FileNameInField() const {
    const QString text = edtFileName->text();
    return text == shownFileName_ ? FileName : text.toStdString();
}

void TForm2::ReadControls() {
    FileName = FileNameInField();
    TRNS = chktrns->isChecked();
    P0X = csp_p0x->Value();
    P0Y = csp_p0y->Value();
    H_COLOR = cbo_ndl_h_c->currentIndex();
    H_LENGTH = csp_ndl_h_l->Value();
    M_COLOR = cbo_ndl_m_c->currentIndex();
    M_LENGTH = csp_ndl_m_l->Value();
    S_COLOR = cbo_ndl_s_c->currentIndex();
    S_LENGTH = csp_ndl_s_l->Value();
    MK_COLOR = cbo_mk_c->currentIndex();
    MK_LENGTH = csp_mk_l->Value();
    MK_SIZE = csp_mk_sz->Value();
}

std::string TForm2::PictureFileInField() const {
    const std::string name = FileNameInField();
    return FindPicture ? FindPicture(name) : name;
}

void TForm2::cmd_okClick() {
    if (!NamesExistingFile(PictureFileInField())) {
        MessageBox(this, kFileMissing, kChooseCaption, MB_ICONERROR);
        modalResult_ = mrNone;
    }
    // Also after a failed test: the dialog stays open and the next OK or
    // Apply reads the controls again before anything is used.
    ReadControls();
}

void TForm2::cmd_ok2Click() {
    if (!NamesExistingFile(PictureFileInField())) {
        MessageBox(this, kFileMissing, kChooseCaption, MB_ICONERROR);
        return;
    }
    ReadControls();
    if (OnApply && OnApply() != 0) MessageBox(this, kLoadFailed, kLoadCaption, MB_ICONERROR);
}

void TForm2::Button1Click() {
    // Opens in the folder of the present picture, with its name filled in;
    // a relative name is looked for as the clock looks for it.
    const QFileInfo present(QString::fromStdString(PictureFileInField()));
    const QDir folder = present.absoluteDir();
    OpenDialog->setDirectory(folder.exists() ? folder : QDir::current());
    OpenDialog->selectFile(edtFileName->text().isEmpty() ? QString() : present.fileName());
    if (ModalLoopsEnded() || OpenDialog->exec() != QDialog::Accepted) return;
    const QStringList chosen = OpenDialog->selectedFiles();
    if (!chosen.isEmpty()) edtFileName->setText(QDir::toNativeSeparators(chosen.first()));
}

void TForm2::FormClose() { StartupMode = false; }
