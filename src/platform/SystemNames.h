#pragma once

#include <QString>

namespace platform {

// The logon name of the user running the program; empty when unknown.
QString logonUserName();
// The computer's host name; empty when unknown.
QString computerName();

} // namespace platform
