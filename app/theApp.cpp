// The module's one application object, in a file of its own.
//
// The plug-in links korvazel_core whole, so this object is part of the DLL: the C runtime
// builds theApp before the DLL entry calls its InitInstance. Executables that link the library
// (the unit tests) only pull in object files whose symbols they use, and nothing refers to
// theApp by name: every component reaches the application through AfxGetApp() / KvGetApp().
// So no test executable starts the module up behind its back; a test that needs an
// application object constructs its own.
#include "app/CKorvaZELApp.h"

CKorvaZELApp theApp;
