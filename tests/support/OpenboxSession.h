// A real window manager (openbox) on the test's X server for as long as the object lives,
// and what it and the X server say about a window.
#pragma once

#include <QProcess>
#include <QString>
#include <QWidget>

namespace test {

class TOpenboxSession {
public:
    // Starts openbox and waits until it manages the screen; Running() says whether it does.
    TOpenboxSession();
    // Stops it and waits until the screen is unmanaged again, so later tests see a bare server.
    ~TOpenboxSession();
    TOpenboxSession(const TOpenboxSession&) = delete;
    TOpenboxSession& operator=(const TOpenboxSession&) = delete;

    bool Running() const;

private:
    QProcess process_;
};

// A text property of a top-level window as the X server holds it (xprop), e.g. "WM_NAME";
// empty when the window has none.
QString WindowProperty(QWidget* window, const char* property);

} // namespace test
