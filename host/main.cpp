#include "host/entry.h"

int main(int argc, char** argv) { return velmora::host::Main(argc, argv); }
