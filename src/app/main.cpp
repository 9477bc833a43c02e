#include "app/render_command.h"

int main(int argc, char** argv) { return tavora::RunCommandLine(argc, argv); }
