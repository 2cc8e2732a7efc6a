// A file of the mathematics folder that includes a header of a folder above it: the build
// must refuse it, as the layers test checks.
#include "optics/lens/lens_formula.h"

int main() { return 0; }
