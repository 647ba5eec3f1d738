// quillmere-remote-client: the client's windows. The program takes no
// command-line options of its own; its folders and settings come from the
// system (see ui/ClientProgram.h).
#include "ui/ClientProgram.h"

int main() { return RunClientProgram(); }
