// Shows the about box as the program does, with its memory figures read from the file
// named on the command line, until it is closed. Real-window tests read it from outside.
//   about_box_host MEMINFO
#include "app/FormAbout.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Application.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    if (argc != 2) {
        return 2;
    }
    vcl::LoadFormatSettings();
    TAboutBox::SetMemInfoFile(argv[1]);
    vcl::TApplication application;
    vcl::Application->SetTitle(QStringLiteral("Dormavik"));
    ShowAboutBox();
    return 0;
}
