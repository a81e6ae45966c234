// The screen object: one application-wide cursor override, the cursor table, the screen size.
#pragma once

#include "platform/rtl/Classes.h"
#include "platform/vcl/Cursors.h"

#include <QCursor>
#include <map>

namespace vcl {

class TScreen : public TComponent {
public:
    explicit TScreen(TComponent* AOwner = nullptr);
    ~TScreen() override;

    // crDefault means no override: each window shows its own cursor. Any other value
    // is shown over every window of the program until it is set back.
    TCursor Cursor() const noexcept { return cursor_; }
    void SetCursor(TCursor value);

    // The cursor registered under a number; unknown numbers give the arrow.
    QCursor Cursors(TCursor index) const;
    void SetCursors(TCursor index, const QCursor& cursor);

    // Size of the primary screen in pixels.
    int Width() const;
    int Height() const;

private:
    TCursor cursor_ = crDefault;
    bool overridden_ = false;
    std::map<TCursor, QCursor> custom_;
};

// The one screen object; created with the application object.
extern TScreen* Screen;

} // namespace vcl
