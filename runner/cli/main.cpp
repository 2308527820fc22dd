#include "cli_program.h"

// vexila-cli: subtitles from the command line, over the same data folder as the application.
int main(int argc, char **argv) { return vexila::runCliProgram(argc, argv, vexila::modelCatalogue()); }
