#include "Unit2.h"

#include "exception_box.h"
#include "CSpinEdit.h"
#include "FormFont.h"
#include "message_box.h"
#include "modal_loops.h"
#include "TextFit.h"
#include "ui_Unit2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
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
#include <string>
#include <type_traits>
#include <variant>

TForm2* Form2 = nullptr;

QString TForm2::Text(const char* message) { return QCoreApplication::translate("TForm2", message); }

namespace {

// A control of the layout and the field of the settings record it edits.
// Only these pairs exist: a file name in a line, a switch in a check box, a
// number in a spin edit and a colour row in a list.
template <class Control, class Value>
struct Bound {
    Control* Ui::TForm2::*control;
    Value ClockSettings::*field;
};

struct SettingControl {
    template <class Layout, class Control, class Value>
    constexpr SettingControl(Control* Layout::*control, Value ClockSettings::*field)
        : bound(Bound<Control, Value>{control, field}) {}

    std::variant<Bound<QLineEdit, std::string>, Bound<QCheckBox, bool>, Bound<TCSpinEdit, int>,
                 Bound<QComboBox, int>>
        bound;
};

// One row per setting the dialog edits, in the order FormShow fills them in;
// the file's rows are kSettingRows. Value ranges are the layout's.
constexpr SettingControl kSettingControls[] = {
    {&Ui::TForm2::edtFileName, &ClockSettings::FileName},
    {&Ui::TForm2::chktrns, &ClockSettings::TRNS},
    {&Ui::TForm2::csp_p0x, &ClockSettings::P0X},
    {&Ui::TForm2::csp_p0y, &ClockSettings::P0Y},
    {&Ui::TForm2::cbo_ndl_h_c, &ClockSettings::H_COLOR},
    {&Ui::TForm2::csp_ndl_h_l, &ClockSettings::H_LENGTH},
    {&Ui::TForm2::cbo_ndl_m_c, &ClockSettings::M_COLOR},
    {&Ui::TForm2::csp_ndl_m_l, &ClockSettings::M_LENGTH},
    {&Ui::TForm2::cbo_ndl_s_c, &ClockSettings::S_COLOR},
    {&Ui::TForm2::csp_ndl_s_l, &ClockSettings::S_LENGTH},
    {&Ui::TForm2::cbo_mk_c, &ClockSettings::MK_COLOR},
    {&Ui::TForm2::csp_mk_l, &ClockSettings::MK_LENGTH},
    {&Ui::TForm2::csp_mk_sz, &ClockSettings::MK_SIZE},
};

// Each setting of the record has one control: a new setting is a row in
// kSettingRows and a row here.
template <class Value>
constexpr bool HasOneControl(Value ClockSettings::*field) {
    int controls = 0;
    for (const SettingControl& row : kSettingControls)
        std::visit(
            [&](const auto& bound) {
                if constexpr (std::is_same_v<decltype(bound.field), Value ClockSettings::*>)
                    controls += bound.field == field;
            },
            row.bound);
    return controls == 1;
}
// The window's own settings are set by the menu and by dragging.
template <class Value>
constexpr bool HasOneControl(Value WindowSettings::*) {
    return true;
}
static_assert(std::ranges::all_of(kSettingRows,
                                  [](const SettingRow& row) {
                                      return std::visit([](auto field) { return HasOneControl(field); }, row.field);
                                  }),
              "each setting of ClockSettings needs one row in kSettingControls");

// How each kind of control shows its field.
void Show(QLineEdit* line, const std::string& text) { line->setText(QString::fromStdString(text)); }
void Show(QCheckBox* box, bool checked) { box->setChecked(checked); }
void Show(TCSpinEdit* spin, int value) { spin->SetValue(value); }
// Filled at every showing; an index outside the list leaves no item selected.
void Show(QComboBox* colours, int row) {
    TForm2::FillColorList(colours);
    colours->setCurrentIndex(row);
}

// What each kind of control gives back for its field, which held `shown` when
// the dialog showed it or last read it and holds `now`. A name that is not UTF-8 cannot
// round-trip through a line's text: while the line shows it unedited, the
// field's bytes stand.
std::string ValueIn(const QLineEdit* line, const std::string& shown, const std::string& now) {
    const QString text = line->text();
    return text == QString::fromStdString(shown) ? now : text.toStdString();
}
bool ValueIn(const QCheckBox* box, bool, bool) { return box->isChecked(); }
int ValueIn(const TCSpinEdit* spin, int, int) { return spin->Value(); }
int ValueIn(const QComboBox* colours, int, int) { return colours->currentIndex(); }

// One entry for every kind of dial. Linux names are case-sensitive, so both
// spellings of each extension are listed.
const char kBmpFilterName[] = QT_TRANSLATE_NOOP("TForm2", "BMP, PNG, SVG FILE");
const QString kBmpPatterns = QStringLiteral("*.bmp *.BMP *.png *.PNG *.svg *.SVG");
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

TForm2::TForm2(QWidget* owner) : QDialog(owner), ClockSettings(), ui_(std::make_unique<Ui::TForm2>()) {}

void TForm2::setVisible(bool visible) {
    if (visible) BuildControls();
    QDialog::setVisible(visible);
}

void TForm2::BuildControls() {
    if (built_) return;
    built_ = true;
    Q_INIT_RESOURCE(dialogs);  // the glyphs live in a static library
    ui_->setupUi(this);
    // On top is its owner's to decide.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   (windowFlags() & Qt::WindowStaysOnTopHint));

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
    // stand-in would cut off their last character. A translation makes room
    // for its texts below.
    if (ShowsSourceTexts())
        for (QLabel* label : findChildren<QLabel*>())
            label->resize(std::max(label->width(), label->sizeHint().width()), label->height());

    SetGlyph(cmd_ok, kOkGlyph);
    SetGlyph(cmd_ok2, kApplyGlyph);
    cmd_cancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    if (!ShowsSourceTexts()) {
        // Filled early so that the lists measure their longest colour name.
        for (QComboBox* colours : {cbo_ndl_h_c, cbo_ndl_m_c, cbo_ndl_s_c, cbo_mk_c}) FillColorList(colours);
        WidenForTexts(*this);
    }

    OpenDialog = new QFileDialog(this, Text(kChooseCaption));
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog->setFileMode(QFileDialog::ExistingFile);
    OpenDialog->setNameFilter(QStringLiteral("%1 (%2)").arg(Text(kBmpFilterName), kBmpPatterns));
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
        list->addItem(QCoreApplication::translate(
            "ColorTable", QByteArray(entry.name.data(), static_cast<qsizetype>(entry.name.size())).constData()));
}

void TForm2::FormShow() {
    shown_ = static_cast<const ClockSettings&>(*this);
    for (const SettingControl& row : kSettingControls)
        std::visit([this](const auto& bound) { Show((*ui_).*bound.control, this->*bound.field); }, row.bound);
    cmd_ok2->setEnabled(!StartupMode);
}

std::string TForm2::FileNameInField() const { return ValueIn(edtFileName, shown_.FileName, FileName); }

void TForm2::ReadControls() {
    for (const SettingControl& row : kSettingControls)
        std::visit(
            [this](const auto& bound) {
                this->*bound.field = ValueIn((*ui_).*bound.control, shown_.*bound.field, this->*bound.field);
            },
            row.bound);
    // The controls and the record agree again: a name typed after Apply is
    // compared with what Apply took, not with what the dialog opened with.
    shown_ = static_cast<const ClockSettings&>(*this);
}

std::string TForm2::PictureFileInField() const {
    const std::string name = FileNameInField();
    return FindPicture ? FindPicture(name) : name;
}

void TForm2::cmd_okClick() {
    if (!NamesExistingFile(PictureFileInField())) {
        MessageBox(this, Text(kFileMissing), Text(kChooseCaption), MB_ICONERROR);
        modalResult_ = mrNone;
    }
    // Also after a failed test: the dialog stays open and the next OK or
    // Apply reads the controls again before anything is used.
    ReadControls();
}

void TForm2::cmd_ok2Click() {
    if (!NamesExistingFile(PictureFileInField())) {
        MessageBox(this, Text(kFileMissing), Text(kChooseCaption), MB_ICONERROR);
        return;
    }
    ReadControls();
    if (OnApply && OnApply(*this) != 0) MessageBox(this, Text(kLoadFailed), Text(kLoadCaption), MB_ICONERROR);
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
