// The leak checker's suppressions for the fuzz targets over the widget
// layers: fontconfig and freetype keep what they allocate for each new
// font pattern out of the checker's sight; those are the system
// libraries', not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\nleak:libfreetype\n"; }
