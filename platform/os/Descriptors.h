// How many files and folders this process may hold open.
#pragma once

namespace os {

// Raises the process's own limit on open descriptors to the most the system allows it,
// so that a wide walk and its extent looks do not run short. Once, at start.
void RaiseDescriptorLimit();

// Descriptors the process may still open (a large number where nothing limits it).
int DescriptorsLeft();

// Whether the last open that failed on this thread failed for want of descriptors (of
// the process or of the system), not because of what it tried to open.
bool LastOpenShortOfDescriptors();
// Resets what LastOpenShortOfDescriptors answers, before an open.
void ForgetLastOpenFailure();

} // namespace os
