// The about dialog: the program's icon and name, its file version, the maker's notices,
// the machine's memory figures and a link to the maker's home page.
#pragma once

#include "platform/vcl/Forms.h"

#include <QString>
#include <cstdint>
#include <string>

namespace vcl {
class TBevel;
class TBitBtn;
class TImage;
class TLabel;
class TPanel;
} // namespace vcl
class TVersionLabel;
class TZelWebLink;

class TAboutBox : public vcl::TForm {
public:
    explicit TAboutBox(vcl::TComponent* AOwner);
    ~TAboutBox() override;

    // The address the home-page link opens: a setting of the program's build.
    static QString HomePage();

    // The figures' texts: the total in KB (`#,###" KB"`) and the load ("%d %%").
    static QString PhysMemText(std::uint64_t totalBytes);
    static QString FreeResText(unsigned memoryLoad);

    // Where FormCreate reads the memory figures; the kernel's file unless changed.
    static const std::string& MemInfoFile();
    static void SetMemInfoFile(const std::string& path);

    // The components of the stored design, owned by the form.
    vcl::TPanel* Panel1 = nullptr;
    vcl::TImage* ProgramIcon = nullptr;
    vcl::TLabel* ProductName = nullptr;
    vcl::TLabel* Copyright = nullptr;
    vcl::TLabel* Comments = nullptr;
    vcl::TLabel* Label4 = nullptr;
    vcl::TLabel* Label3 = nullptr;
    vcl::TBevel* Bevel1 = nullptr;
    vcl::TLabel* PhysMem = nullptr;
    vcl::TLabel* FreeRes = nullptr;
    TZelWebLink* ZelWebLink2 = nullptr;
    TVersionLabel* VersionLabel2 = nullptr;
    vcl::TBitBtn* OKButton = nullptr;

    // Fills PhysMem and FreeRes, once, as the dialog is made. Where the figures cannot
    // be read they keep their design text "0".
    void FormCreate(vcl::TObject* Sender);

protected:
    void Design() override;

private:
    void FitFigures();
};

// Help, About...: a fresh dialog owned by the application, shown modally and freed when
// it closes, also when showing it fails.
void ShowAboutBox();
