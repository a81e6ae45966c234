#include "app/Program.h"

#include "app/AppIcon.h"
#include "app/FormMain.h"
#include "app/FunctionLib.h"
#include "app/core/ModuleStartup.h"
#include "forms/TZelRegistrySrc.h"
#include "platform/rtl/Registry.h"
#include "platform/vcl/Application.h"

#include <cstdlib>

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Platforms that draw into memory or straight onto a device, with no desktop session.
bool NeedsNoSession(const std::string& name) {
    for (const char* p : {"offscreen", "minimal", "vnc", "linuxfb", "eglfs", "vkkhrdisplay"}) {
        if (name == p) {
            return true;
        }
    }
    return false;
}

} // namespace

TDisplayEnvironment CurrentDisplayEnvironment(const std::vector<std::string>& arguments) {
    TDisplayEnvironment env{Env("QT_QPA_PLATFORM"), Env("DISPLAY"), Env("WAYLAND_DISPLAY")};
    for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "-platform" || arguments[i] == "--platform") {
            env.Platform = arguments[i + 1];
            env.PlatformArgument = true;
        }
    }
    return env;
}

TDisplayChoice ChooseDisplay(const TDisplayEnvironment& env,
                             const std::function<bool(const std::string&)>& canOpenX,
                             const std::string& program) {
    const bool xUsable = !env.Display.empty() && canOpenX(env.Display);
    // Qt takes a list of platforms separated by ";" and uses the first that works; each
    // may carry options after ":".
    std::vector<std::string> candidates;
    std::size_t from = 0;
    while (from <= env.Platform.size()) {
        const std::size_t semicolon = env.Platform.find(';', from);
        const std::string part = env.Platform.substr(from, semicolon - from);
        if (!part.empty()) {
            candidates.push_back(part.substr(0, part.find(':')));
        }
        if (semicolon == std::string::npos) {
            break;
        }
        from = semicolon + 1;
    }
    for (const std::string& c : candidates) {
        if (NeedsNoSession(c) ||
            (env.PlatformArgument && ((c == "xcb" && xUsable) || (c.rfind("wayland", 0) == 0 &&
                                                                  !env.WaylandDisplay.empty())))) {
            return {};
        }
    }
    if (xUsable) {
        return {"xcb", {}};
    }
    const std::string how = "; to run it without a desktop, start it under a virtual X server: "
                            "xvfb-run -a " +
                            program;
    const std::string x = env.Display.empty()
                              ? std::string("DISPLAY is not set")
                              : "the display \"" + env.Display + "\" does not answer";
    if (!env.WaylandDisplay.empty()) {
        return {{},
                "dormavik: needs X11, which a Wayland session gives through XWayland, and this "
                "one has none (" +
                    x + "); enable XWayland or install it (package xwayland)" + how};
    }
    if (!env.Display.empty()) {
        return {{}, "dormavik: cannot open the display \"" + env.Display + "\"" + how};
    }
    return {{},
            "dormavik: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are not "
            "set)" +
                how};
}

QString DamagedSettingsMessage(const QString& keptAs) {
    return QStringLiteral("The settings file could not be read and has been kept as \"%1\". "
                          "Dormavik starts with new settings.")
        .arg(keptAs);
}

int RunDormavik() {
    // The modules' start-ups, before any window: the locale's formats and the rule that
    // makes short dates numeric, then the one registry object the forms share.
    StartModules();
    // The per-user store the placement lives in: ~/.config/Tarnwell/Dormavik/.
    vcl::TRegistry::SetDefaultFolder(QStringLiteral("Tarnwell/Dormavik"));
    TSharedRegistryScope registry;
    // A damaged settings file is kept under another name and a fresh one starts.
    const std::string damaged = SharedRegistry->SetAsideDamagedFile();
    {
        vcl::TApplication application;
        vcl::Application->Initialize();
        vcl::Application->SetTitle(QStringLiteral("Dormavik"));
        vcl::Application->SetIcon(AppIcon());
        if (!damaged.empty()) {
            ShowInfoBox(DamagedSettingsMessage(QString::fromStdString(damaged)));
        }
        vcl::Application->CreateForm(frmMain);
        vcl::Application->Run();
        // The application object frees the forms as it goes; the main window writes its
        // placement then, while the registry is still there.
    }
    return 0;
}
