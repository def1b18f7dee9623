// SPDX-License-Identifier: MIT
// What the program says where it cannot start: no display to show its window on.
#pragma once

namespace StartFailure {

// From here until platformStarted(), what Qt says is held back. Where the platform cannot start
// (no display could be opened, or a Wayland session's compositor is gone), Qt would end the
// program by abort(), after its own lines and the advice to reinstall, which does not help: the
// program says instead, in one line, which display it could not open, and ends with status 1.
void holdPlatformMessages();

// The platform is up: what was held back is said after all, as it would have been.
void platformStarted();

} // namespace StartFailure
