#include "app/core/ModuleStartup.h"

#include "app/core/TextRules.h"
#include "platform/rtl/SysUtils.h"

void StartModules() {
    vcl::LoadFormatSettings();
    FunctionLibStartup();
}
