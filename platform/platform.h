// The program's only door to the operating system. Every OS call of the engine goes
// through the functions declared in these headers; a POSIX back end (platform/posix/)
// and a Win32 back end (platform/win32/) implement them, chosen at compile time.
//
// Each service family has its own header, so later families (processor topology,
// large pages, shared memory, ...) are added as new headers and new back-end files
// without touching the existing ones. Include this umbrella header, or only the
// family you use.
#pragma once

#include "platform/clock.h"
#include "platform/crash.h"
#include "platform/files.h"
#include "platform/pipes.h"
#include "platform/process.h"
#include "platform/threads.h"
