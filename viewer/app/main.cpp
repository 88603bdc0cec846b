// The viewer's executable: everything happens in ProgramMain.
#include "viewer/app/program_main.h"

int main(int argc, char** argv) { return tabulon::viewer::ProgramMain(argc, argv); }
