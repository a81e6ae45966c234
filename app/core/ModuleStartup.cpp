#include "app/core/ModuleStartup.h"

#include "app/core/TextRules.h"
#include "platform/os/Descriptors.h"
#include "platform/rtl/SysUtils.h"

void StartModules() {
    // A wide walk holds many folders open at once; read ahead is sized by what is left.
    os::RaiseDescriptorLimit();
    vcl::LoadFormatSettings();
    FunctionLibStartup();
}
