#pragma once
// While one lives, X protocol errors are passed over instead of ending the test program (Xlib's own
// handler exits). A test that looks through other programs' windows meets windows that vanish between
// being listed and being asked about; such an error is no fault of the test.

#include <X11/Xlib.h>

namespace vantarel::testing {

class XErrorsPassedOver {
public:
    XErrorsPassedOver() : previous_(XSetErrorHandler([](Display*, XErrorEvent*) { return 0; })) {}
    XErrorsPassedOver(const XErrorsPassedOver&) = delete;
    XErrorsPassedOver& operator=(const XErrorsPassedOver&) = delete;
    ~XErrorsPassedOver() { XSetErrorHandler(previous_); }

private:
    int (*previous_)(Display*, XErrorEvent*);
};

}  // namespace vantarel::testing
