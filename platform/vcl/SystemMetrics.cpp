#include "platform/vcl/SystemMetrics.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <array>

namespace vcl {

namespace {

struct SysState {
    bool loaded = false;
    std::array<TColor, COLOR_ENDCOLORS> colors{};
    bool metricsAvailable = true;
};

SysState& State() {
    static SysState state;
    return state;
}

// The classic scheme, for a program without a GUI application; otherwise the theme's
// palette replaces the caption, 3D and text colours.
constexpr std::array<TColor, COLOR_ENDCOLORS> kClassic = {
    RGB(192, 192, 192), // scroll bar
    RGB(0, 128, 128),   // desktop
    RGB(0, 0, 128),     // active caption
    RGB(128, 128, 128), // inactive caption
    RGB(192, 192, 192), // menu
    RGB(255, 255, 255), // window
    RGB(0, 0, 0),       // window frame
    RGB(0, 0, 0),       // menu text
    RGB(0, 0, 0),       // window text
    RGB(255, 255, 255), // caption text
    RGB(192, 192, 192), // active border
    RGB(192, 192, 192), // inactive border
    RGB(128, 128, 128), // application workspace
    RGB(0, 0, 128),     // highlight
    RGB(255, 255, 255), // highlight text
    RGB(192, 192, 192), // button face
    RGB(128, 128, 128), // button shadow
    RGB(128, 128, 128), // grey text
    RGB(0, 0, 0),       // button text
    RGB(192, 192, 192), // inactive caption text
    RGB(255, 255, 255), // button highlight
    RGB(0, 0, 0),       // 3D dark shadow
    RGB(223, 223, 223), // 3D light
    RGB(0, 0, 0),       // tooltip text
    RGB(255, 255, 225), // tooltip background
};

void LoadFromPalette(SysState& s) {
    s.colors = kClassic;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        s.loaded = true;
        return;
    }
    const QPalette p = QGuiApplication::palette();
    auto set = [&](int index, QPalette::ColorGroup group, QPalette::ColorRole role) {
        s.colors[static_cast<size_t>(index)] = QColorToColor(p.color(group, role));
    };
    const QColor active = p.color(QPalette::Active, QPalette::Highlight);
    QColor inactive = p.color(QPalette::Inactive, QPalette::Highlight);
    if (inactive == active) {
        // Themes that keep the selection colour for inactive windows have a grey one
        // for disabled selections: the inactive caption of the theme.
        inactive = p.color(QPalette::Disabled, QPalette::Highlight);
    }
    s.colors[COLOR_ACTIVECAPTION] = QColorToColor(active);
    s.colors[COLOR_INACTIVECAPTION] = QColorToColor(inactive);
    // The 3D and text colours of the theme, so the frame matches the controls in it.
    constexpr auto A = QPalette::Active;
    for (int face :
         {COLOR_BTNFACE, COLOR_MENU, COLOR_ACTIVEBORDER, COLOR_INACTIVEBORDER, COLOR_SCROLLBAR}) {
        set(face, A, face == COLOR_MENU ? QPalette::Window : QPalette::Button);
    }
    set(COLOR_BTNSHADOW, A, QPalette::Dark);
    set(COLOR_3DDKSHADOW, A, QPalette::Shadow);
    set(COLOR_BTNHIGHLIGHT, A, QPalette::Light);
    set(COLOR_3DLIGHT, A, QPalette::Midlight);
    set(COLOR_BTNTEXT, A, QPalette::ButtonText);
    set(COLOR_MENUTEXT, A, QPalette::WindowText);
    set(COLOR_WINDOWTEXT, A, QPalette::WindowText);
    set(COLOR_WINDOW, A, QPalette::Base);
    set(COLOR_GRAYTEXT, QPalette::Disabled, QPalette::Text);
    set(COLOR_HIGHLIGHT, A, QPalette::Highlight);
    set(COLOR_HIGHLIGHTTEXT, A, QPalette::HighlightedText);
    set(COLOR_INFOTEXT, A, QPalette::ToolTipText);
    set(COLOR_INFOBK, A, QPalette::ToolTipBase);
    s.loaded = true;
}

void NotifyListener();

// Hears of palette changes of the running application (a theme change among them).
class PaletteWatcher : public QObject {
public:
    explicit PaletteWatcher(QObject* app) : QObject(app) { app->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == parent() && e->type() == QEvent::ApplicationPaletteChange) {
            State().loaded = false;
            NotifyListener();
        }
        return false;
    }
};

void WatchPalette() {
    static QPointer<QObject> watcher;
    if (watcher.isNull() && QCoreApplication::instance() != nullptr) {
        watcher = new PaletteWatcher(QCoreApplication::instance());
    }
}

SysState& Loaded() {
    WatchPalette();
    SysState& s = State();
    if (!s.loaded) {
        LoadFromPalette(s);
    }
    return s;
}

TSysColorsListener& Listener() {
    static TSysColorsListener listener;
    return listener;
}

void NotifyListener() {
    // A copy: the listener may replace itself.
    if (const TSysColorsListener listener = Listener()) {
        listener();
    }
}

// A desktop font at most maxPixels high in its pixel size, so it fits the classic bars.
QFont Capped(QFont f, int maxPixels) {
    const int px = f.pixelSize() > 0 ? f.pixelSize() : QFontMetrics(f).height() - 2;
    if (px > maxPixels || px <= 0) {
        f.setPixelSize(maxPixels);
    }
    return f;
}

} // namespace

TSysColorsListener SetSysColorsListener(TSysColorsListener listener) {
    return std::exchange(Listener(), std::move(listener));
}

TColor GetSysColor(int index) {
    if (index < 0 || index >= COLOR_ENDCOLORS) {
        return RGB(192, 192, 192);
    }
    return Loaded().colors[static_cast<size_t>(index)];
}

QColor GetSysQColor(int index) {
    return ColorToQColor(GetSysColor(index));
}

void SetSysColors(std::initializer_list<std::pair<int, TColor>> colors) {
    SysState& s = Loaded();
    for (const auto& [index, color] : colors) {
        if (index >= 0 && index < COLOR_ENDCOLORS) {
            s.colors[static_cast<size_t>(index)] = color;
        }
    }
    NotifyListener();
}

void ResetSysColors() {
    LoadFromPalette(State());
    NotifyListener();
}

void SystemColorsChanged() {
    ResetSysColors();
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        QScreen* s = QGuiApplication::primaryScreen();
        if (s == nullptr) {
            return 0;
        }
        return index == SM_CXSCREEN ? s->geometry().width() : s->geometry().height();
    }
    case SM_CYCAPTION:
        return 19;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    case SM_CYMENU:
        return 19;
    case SM_CXMIN:
        return 112;
    case SM_CYMIN:
        return 27;
    case SM_CXSIZE:
    case SM_CYSIZE:
        return 18;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXMINTRACK:
        return 112;
    case SM_CYMINTRACK:
        return 27;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CYSMCAPTION:
        return 15;
    default:
        return 0;
    }
}

bool GetNonClientMetrics(TNonClientMetrics& out) {
    if (!Loaded().metricsAvailable) {
        return false;
    }
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return false;
    }
    QFont title = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    title.setBold(true);
    // The classic caption font is 8 points (11 pixels) in an 18-pixel bar.
    out.CaptionFont = Capped(title, 11);
    out.SmCaptionFont = Capped(title, 10);
    out.MenuFont = Capped(QApplication::font("QMenu"), 12);
    return true;
}

void SetNonClientMetricsAvailable(bool available) {
    State().metricsAvailable = available;
}

} // namespace vcl
