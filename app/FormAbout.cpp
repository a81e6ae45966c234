/*
 * Builds the about dialog in code, fills in two memory figures and shows it modally. ShowAboutBox
 * makes the form; Design creates the components and hooks OnCreate to FormCreate, which reads the
 * memory status, writes both captions and has FitFigures make room for them. Design has to run
 * first, because the later steps use the components it makes. The path of the memory file is one
 * value shared by the whole process, not kept per dialog.
 */
#include "app/FormAbout.h"

#include "app/AppIcon.h"
#include "controls/TZelVerLabelSrc.h"
#include "controls/TZelWebLinkSrc.h"
#include "platform/os/MemoryStatus.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Labels.h"

#include <QLabel>
#include <algorithm>
#include <memory>

#ifndef DORMAVIK_HOME_PAGE
#error "DORMAVIK_HOME_PAGE is set by the build"
#endif

using namespace vcl;

namespace {

// The local static is set up on first use, so it doesn't depend on the start order of other
// statics. The reference is writable: SetMemInfoFile assigns through it.
std::string& MemInfoPath() {
    static std::string path = "/proc/meminfo";
    return path;
}

// A label of the design. Size and AutoSize come before the caption, so a fixed-size
// label keeps its stored size and an auto-sized one fits its text.
TLabel* MakeLabel(TAboutBox* form, TWinControl* parent, const QString& name, int left, int top,
                  int width, int height, const QString& caption, bool autoSize = true) {
    // The form is the owner and the parent is where the label sits, so the bounds count from the
    // parent's corner.
    auto* label = new TLabel(form);
    label->SetName(name);
    label->SetParent(parent);
    label->SetAutoSize(autoSize);
    label->SetBounds(left, top, width, height);
    label->SetCaption(caption);
    return label;
}

} // namespace

// The component pointers stay null until Design has run; a virtual call made in the base
// constructor would not reach this class's Design.
TAboutBox::TAboutBox(TComponent* AOwner) : TForm(AOwner) {}

TAboutBox::~TAboutBox() = default;

// QStringLiteral needs a string literal, so the build must define the macro with its quotes.
QString TAboutBox::HomePage() {
    return QStringLiteral(DORMAVIK_HOME_PAGE);
}

// The division is done in floating point and the format has no decimals, so a part of a KB is
// rounded. 8589934592 bytes give 8388608, shown with grouped thousands and " KB".
QString TAboutBox::PhysMemText(std::uint64_t totalBytes) {
    return FormatFloat(QStringLiteral("#,###\" KB\""), static_cast<long double>(totalBytes) / 1024);
}

// The doubled percent sign prints one, so a load of 37 reads "37 %".
QString TAboutBox::FreeResText(unsigned memoryLoad) {
    return QString::asprintf("%d %%", static_cast<int>(memoryLoad));
}

const std::string& TAboutBox::MemInfoFile() {
    return MemInfoPath();
}

// Takes effect for dialogs made afterwards, since FormCreate reads the path once for each.
void TAboutBox::SetMemInfoFile(const std::string& path) {
    MemInfoPath() = path;
}

void TAboutBox::Design() {
    SetName(QStringLiteral("AboutBox"));
    SetBorderStyle(bsDialog);
    SetCaption(QStringLiteral("About Dormavik"));
    SetClientWidth(294);
    SetClientHeight(312);
    SetFont(DesignFont(QStringLiteral("MS Sans Serif"), -11));
    SetPosition(poScreenCenter);
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };

    // Made before the labels, the image and the link, which take it as their parent.
    Panel1 = new TPanel(this);
    Panel1->SetName(QStringLiteral("Panel1"));
    Panel1->SetParent(this);
    Panel1->SetBounds(8, 8, 281, 265);
    Panel1->SetBevelInner(TPanelBevel::bvRaised);
    Panel1->SetBevelOuter(TPanelBevel::bvLowered);
    Panel1->SetTabOrder(0);

    ProgramIcon = new TImage(this);
    ProgramIcon->SetName(QStringLiteral("ProgramIcon"));
    ProgramIcon->SetParent(Panel1);
    ProgramIcon->SetBounds(8, 8, 32, 32);
    ProgramIcon->SetAutoSize(true);
    ProgramIcon->SetPicture(AppIcon());

    ProductName = MakeLabel(this, Panel1, QStringLiteral("ProductName"), 88, 16, 177, 13,
                            QStringLiteral("Dormavik for Windows NT Only"), false);
    Copyright = MakeLabel(this, Panel1, QStringLiteral("Copyright"), 8, 104, 257, 13,
                          QStringLiteral("Copyright \u00A9 Tarnwell. All rights reserved."), false);
    // Built without MakeLabel because this text wraps: wrapping is switched on before the caption
    // is set.
    Comments = new TLabel(this);
    Comments->SetName(QStringLiteral("Comments"));
    Comments->SetParent(Panel1);
    Comments->SetBounds(8, 120, 242, 26);
    Comments->SetWordWrap(true);
    Comments->SetCaption(QStringLiteral(
        "Provided as it is, without warranty of any kind. Use it at your own risk."));
    Label4 = MakeLabel(this, Panel1, QStringLiteral("Label4"), 9, 191, 73, 13,
                       QStringLiteral("Memory in Use:"));
    Label3 = MakeLabel(this, Panel1, QStringLiteral("Label3"), 9, 169, 187, 13,
                       QStringLiteral("Physical Memory Available to Windows:"));

    Bevel1 = new TBevel(this);
    Bevel1->SetName(QStringLiteral("Bevel1"));
    Bevel1->SetParent(Panel1);
    Bevel1->SetBounds(5, 158, 260, 2);
    Bevel1->SetShape(TBevelShape::bsTopLine);

    // Both figures have a fixed width and end at 203 + 62 = 265, which leaves 16 pixels to the
    // panel's edge at 281. FitFigures takes its margin from these bounds.
    PhysMem = MakeLabel(this, Panel1, QStringLiteral("PhysMem"), 203, 169, 62, 13,
                        QStringLiteral("0"), false);
    FreeRes = MakeLabel(this, Panel1, QStringLiteral("FreeRes"), 203, 191, 62, 13,
                        QStringLiteral("0"), false);

    ZelWebLink2 = new TZelWebLink(this);
    ZelWebLink2->SetName(QStringLiteral("ZelWebLink2"));
    ZelWebLink2->SetParent(Panel1);
    // Auto-sizing is off so the link keeps its 257 pixels, the room in which its caption is
    // centred.
    ZelWebLink2->SetAutoSize(false);
    ZelWebLink2->SetBounds(16, 236, 257, 13);
    ZelWebLink2->SetCursor(TZelWebLink::LinkCursor);
    ZelWebLink2->SetCaption(QStringLiteral("Tarnwell Home Page On The Internet"));
    QFont linkFont = DesignFont(QStringLiteral("MS Sans Serif"), -11);
    linkFont.setUnderline(true);
    ZelWebLink2->SetFont(linkFont);
    ZelWebLink2->SetFontColor(ColorToQColor(clBlue));
    ZelWebLink2->SetAlignment(TAlignment::taCenter);
    ZelWebLink2->SetLinkTo(HomePage());

    // The stored values in published order; the label reads the block as they change.
    VersionLabel2 = new TVersionLabel(this);
    VersionLabel2->SetName(QStringLiteral("VersionLabel2"));
    VersionLabel2->SetParent(Panel1);
    VersionLabel2->SetBounds(88, 32, 146, 13);
    VersionLabel2->SetVersionResource(vrFileVersion);
    VersionLabel2->SetVersionResourceKey(QStringLiteral("FileVersion"));
    VersionLabel2->SetInfoPrefix(QStringLiteral("File Version:"));
    VersionLabel2->SetShowInfoPrefix(true);
    VersionLabel2->SetLangCharset(QStringLiteral("-1"));

    OKButton = new TBitBtn(this);
    OKButton->SetName(QStringLiteral("OKButton"));
    // A child of the form, not of the panel, so widening the panel does not move it.
    OKButton->SetParent(this);
    OKButton->SetBounds(212, 280, 77, 27);
    OKButton->SetKind(TBitBtnKind::bkOK);
    OKButton->SetFont(DesignFont(QStringLiteral("MS Sans Serif"), -11, true));
    OKButton->SetMargin(2);
    OKButton->SetSpacing(-1);
    OKButton->SetTabOrder(1);

    SetActiveControl(OKButton);
}

void TAboutBox::FormCreate(TObject* /*Sender*/) {
    const std::optional<os::TMemoryStatus> status = os::GlobalMemoryStatus(MemInfoPath());
    if (!status) {
        // The figures keep their design text and nothing is moved or widened.
        return;
    }
    // The whole 64-bit total: machines have long had more than 4 GB.
    PhysMem->SetCaption(PhysMemText(status->TotalPhys));
    FreeRes->SetCaption(FreeResText(status->MemoryLoad));
    // Comes after both captions are set, because it measures them.
    FitFigures();
}

void TAboutBox::FitFigures() {
    // The figures end where the design has them end, or further right: they start at their
    // design place, or just right of the wider label when the desktop's font makes the
    // labels longer, and a figure wider than the room grows to the right. So a figure is
    // never cut and never covers its label. When they outgrow the panel, the panel and the
    // dialog widen by as much, and the OK button keeps its place at the right.
    constexpr int kGap = 6;
    const int labelsRight =
        std::max(Label3->Left() + Label3->Width(), Label4->Left() + Label4->Width());
    const int left = std::max(PhysMem->Left(), labelsRight + kGap);
    // Read before the loop, which moves and resizes PhysMem itself.
    const int designRight = PhysMem->Left() + PhysMem->Width();
    const int panelMargin = Panel1->Width() - designRight;
    int right = designRight;
    for (TLabel* figure : {PhysMem, FreeRes}) {
        const int needed =
            figure->LabelWidget()->fontMetrics().horizontalAdvance(figure->Caption()) + 1;
        // With a left of 235 and a design right of 265, a text needing 70 pixels gets 70 and ends
        // at 305, while one needing 20 gets 30 and ends at 265. When the labels reach past the
        // design right the difference is negative and the needed width wins.
        const int width = std::max(needed, designRight - left);
        figure->SetBounds(left, figure->Top(), width, figure->Height());
        right = std::max(right, left + width);
    }
    // Zero when no figure passes the design right, as the margin is the panel's width less that
    // edge. With a right of 305 it is 305 + 16 - 281 = 40, so the panel becomes 321 wide and the
    // client area 334.
    const int grow = right + panelMargin - Panel1->Width();
    if (grow <= 0) {
        return;
    }
    Panel1->SetWidth(Panel1->Width() + grow);
    SetClientWidth(ClientWidth() + grow);
    OKButton->SetLeft(OKButton->Left() + grow);
}

void ShowAboutBox() {
    const std::unique_ptr<TAboutBox> box(CreateForm<TAboutBox>(Application));
    box->ShowModal();
}
