// The plotting library loads its cairo driver through libltdl, and the fonts
// come through fontconfig; both keep their allocations (a driver handle, the
// font cache) until the process ends. The leak checker of the sanitizer build
// is told so; any leak of our own code is still reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libltdl.so\n"; }
