/*
 * Runs handlers against one reporter slot shared by the whole process: an escaping error is
 * reduced to its message text and handed to the reporter, and with the slot empty the error
 * travels on.
 */
#include "platform/vcl/HandlerGuard.h"

#include "platform/rtl/Classes.h"

#include <exception>
#include <utility>

namespace vcl {

namespace {

// Built on first use, so a call from another file's static initialiser finds it ready.
TErrorReporter& Reporter() {
    static TErrorReporter reporter;
    return reporter;
}

} // namespace

TErrorReporter SetErrorReporter(TErrorReporter reporter) {
    return std::exchange(Reporter(), std::move(reporter));
}

bool HandlersGuarded() noexcept {
    return static_cast<bool>(Reporter());
}

// Exceptions of other types, and those report itself throws, pass to the caller.
void RunGuardedWith(const std::function<void()>& handler, const TErrorReporter& report) {
    try {
        handler();
    } catch (const Exception& e) {
        report(e.Message());
    } catch (const std::exception& e) {
        report(QString::fromUtf8(e.what()));
    }
}

void RunGuarded(TObject* Sender, const std::function<void()>& handler) {
    (void)Sender;
    // A copy: the report may show a box whose handlers replace the reporter.
    const TErrorReporter report = Reporter();
    if (!report) {
        handler();
        return;
    }
    RunGuardedWith(handler, report);
}

} // namespace vcl
