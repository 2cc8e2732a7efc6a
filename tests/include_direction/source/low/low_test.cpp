#include "high/high.h"
#include "low/low_fixture.h"
