// A long action of a form, run on a worker thread while the user-interface thread keeps
// the windows alive: they repaint and follow the desktop, a timer reports progress a few
// times a second, and input is dropped, not delivered later. Escape and the form's close
// box ask the work to stop; a close asked for that way happens once the work has stopped.
#pragma once

#include <functional>

namespace vcl {

class TForm;

class TBusyState {
public:
    explicit TBusyState(TForm& form);
    ~TBusyState();
    TBusyState(const TBusyState&) = delete;
    TBusyState& operator=(const TBusyState&) = delete;

    // Called on the user-interface thread every ProgressInterval milliseconds while the
    // work runs, and once more when it has ended.
    std::function<void()> OnProgress;
    // Called on the user-interface thread when the user asks the work to stop (Escape or
    // the close box); the work is expected to notice and return soon.
    std::function<void()> OnCancel;
    int ProgressInterval = 200;

    // Runs `work` on a thread of its own and returns when it has ended; an error that
    // escapes it is raised here again. While it runs, the application's idle hook and
    // hint event are held, so the cursor the caller set stays and the hint panel shows
    // what OnProgress writes. Then, if the close box was pressed, the form is closed as
    // usual (after Run has returned, once the current event is done).
    void Run(const std::function<void()>& work);

    bool CancelRequested() const noexcept { return cancelRequested_; }
    bool CloseRequested() const noexcept { return closeRequested_; }

private:
    class TFilter;
    void RequestCancel();

    TForm& form_;
    bool running_ = false;
    bool cancelRequested_ = false;
    bool closeRequested_ = false;
};

} // namespace vcl
